// What stands at the temporary name, judged by what it is, and the copy
// made there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/tzconfig/rewrite_fixture.h"

namespace tarnvale {
namespace {

using namespace testing;  // the doubles and the rewrite's fixture

// Another program's `mv CONFIG.SYS CONFIG.tp1` right after the run looked at
// CONFIG.SYS: the open file is never removed at the temporary name, however
// CONFIG.SYS looked.
TEST(TemporaryCopy, TheOpenFileIsNeverRemovedAtTheTemporaryName) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.intrusions = {{"status_of_name CONFIG.tp1", 1, [](FakeFiles& f) {
                                  f.names["CONFIG.tp1"] = f.names.at("CONFIG.SYS");
                                  f.names.erase("CONFIG.SYS");
                                }}};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.tp1: File exists\n");
  EXPECT_EQ(platform.files.listing(), "CONFIG.tp1");
  EXPECT_EQ(platform.files.data("CONFIG.tp1"), ORIGINAL);
}

// The empty copy stays, since it is not known to be the run's own; the next
// run removes it as a leftover.
TEST(TemporaryCopy, AFailedLookAtTheNewCopyLeavesItForTheNextRun) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.faults = {{"status_of_file CONFIG.tp1", 1, EIO}};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.tp1: Input/output error\n");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.tp1");
  EXPECT_EQ(platform.files.data("CONFIG.tp1"), "");
  platform.restart();
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), REWRITTEN);
}

// What stands at the temporary name is judged by what it is, never by where
// a link leads: a symbolic link, or a name of the data CONFIG.SYS reads
// through a link, is never removed, whatever a link along the way does
// meanwhile; a failed look removes nothing either.
struct TemporaryNameCase {
  const char* name;
  void (*arrange)(FakeFiles&);
  std::vector<testing::Fault> faults;
  std::string message;
  Refusal refusal;
  std::string listing;
};

class TheTemporaryName : public ::testing::TestWithParam<TemporaryNameCase> {};

TEST_P(TheTemporaryName, IsKeptUnlessItIsALeftover) {
  const TemporaryNameCase& c = GetParam();
  FakePlatform platform;
  c.arrange(platform.files);
  const std::string config = platform.files.data("CONFIG.SYS");
  const std::string temporary = platform.files.data("CONFIG.tp1");
  platform.files.faults = c.faults;
  const RewriteOutcome outcome = rewrite_outcome(platform);
  EXPECT_EQ(outcome.stop.refusal, c.refusal);
  EXPECT_EQ(rewrite_text(outcome), c.message);
  EXPECT_EQ(platform.files.listing(), c.listing);
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), config);
  EXPECT_EQ(platform.files.data("CONFIG.tp1"), temporary);
  EXPECT_TRUE(platform.log.starting("DosDelete").empty());
}

// CONFIG.SYS -> A -> CONFIG.tp1, the data only at CONFIG.tp1; A goes
// missing for an instant, as `ln -sf` re-points a link, from the look at
// the temporary name to the next call that could remove it.
void arrange_vanishing_link(FakeFiles& f) {
  f.put("CONFIG.tp1", ORIGINAL);
  f.put_link("A", "CONFIG.tp1");
  f.put_link("CONFIG.SYS", "A");
  const auto restore = [](FakeFiles& files) {
    if (!files.exists("A")) {
      files.put_link("A", "CONFIG.tp1");
    }
  };
  f.intrusions = {
      {"status_of_name CONFIG.tp1", 1, [](FakeFiles& files) { files.names.erase("A"); }},
      {"DosDelete", 1, restore},
      {"close CONFIG.SYS", 1, restore}};
}

INSTANTIATE_TEST_SUITE_P(
    TemporaryCopy, TheTemporaryName,
    ::testing::Values(TemporaryNameCase{"ALinkToTheFileCONFIGSYSLeadsTo",
                                        [](FakeFiles& f) {
                                          f.put("real.sys", ORIGINAL);
                                          f.put_link("CONFIG.SYS", "real.sys");
                                          f.put_link("CONFIG.tp1", "real.sys");
                                        },
                                        {},
                                        ".\\CONFIG.tp1: File exists\n",
                                        Refusal::temporary_name_kept,
                                        "CONFIG.SYS CONFIG.tp1 real.sys"},
                      TemporaryNameCase{"TheOnlyNameOfTheDataWhileALinkToItVanishes",
                                        arrange_vanishing_link,
                                        {},
                                        ".\\CONFIG.tp1: File exists\n",
                                        Refusal::temporary_name_kept,
                                        "A CONFIG.SYS CONFIG.tp1"},
                      TemporaryNameCase{"ALookAtItThatFails",
                                        [](FakeFiles& f) {
                                          f.put("CONFIG.SYS", ORIGINAL);
                                          f.put("CONFIG.tp1", "half a copy");
                                        },
                                        {{"status_of_name CONFIG.tp1", 1, EIO}},
                                        ".\\CONFIG.tp1: Input/output error\n",
                                        Refusal::none,
                                        "CONFIG.SYS CONFIG.tp1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvale
