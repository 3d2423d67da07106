// The install: the check for another program's save, then the rename.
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

// Another program saves CONFIG.SYS while the run copies it.
struct ChangeCase {
  const char* name;
  std::function<void(FakeFiles&)> save;
  std::string config;  // what CONFIG.SYS holds afterwards
};

class AnotherProgramsSave
    : public ::testing::TestWithParam<std::tuple<ChangeCase, bool /* hard links */>> {};

TEST_P(AnotherProgramsSave, IsNeverLostAndIsReported) {
  const auto& [change, hard_links] = GetParam();
  FakePlatform platform;
  platform.files.hard_links = hard_links;
  platform.files.put("real.sys", ORIGINAL);
  platform.files.put_link("CONFIG.SYS", "real.sys");
  platform.files.intrusions = {{"sync CONFIG.tp1", 1, change.save}};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Changed during the rewrite\n");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), change.config);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS real.sys");
}

INSTANTIATE_TEST_SUITE_P(
    InstallCopy, AnotherProgramsSave,
    ::testing::Combine(
        ::testing::Values(
            ChangeCase{"ANewFileRenamedOverTheName",
                       [](FakeFiles& f) { f.save_by_rename("CONFIG.SYS", EDITED); }, EDITED},
            ChangeCase{"ANewFileRenamedOverTheLinksTarget",
                       [](FakeFiles& f) { f.save_by_rename("real.sys", EDITED); }, EDITED},
            ChangeCase{"WrittenInPlaceToAnotherSize",
                       [](FakeFiles& f) { f.write_in_place("real.sys", EDITED); }, EDITED},
            ChangeCase{"WrittenInPlaceToTheSameSize",
                       [](FakeFiles& f) {
                         f.write_in_place("real.sys", std::string(ORIGINAL.size(), 'e'));
                       },
                       std::string(ORIGINAL.size(), 'e')}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "WithHardLinks" : "WithoutHardLinks");
    });

// Each call of the change check, failing in its turn: no rename, nothing of
// this run left, and the change message. Also with CONFIG.SYS a link, where
// the name and the file it reads are two different looks.
TEST(InstallCopy, AFailedCallOfTheChangeCheckAllowsNoRename) {
  struct Arrangement {
    const char* name;
    void (*arrange)(FakeFiles&);
    const char* listing;
  };
  const Arrangement arrangements[] = {
      {"file", [](FakeFiles& f) { f.put("CONFIG.SYS", ORIGINAL); }, "CONFIG.SYS"},
      {"link",
       [](FakeFiles& f) {
         f.put("real.sys", ORIGINAL);
         f.put_link("CONFIG.SYS", "real.sys");
       },
       "CONFIG.SYS real.sys"}};
  for (const Arrangement& arrangement : arrangements) {
    FakePlatform uncrashed;
    arrangement.arrange(uncrashed.files);
    rewrite(uncrashed);
    const int synced = uncrashed.files.operation_number("sync_directory");
    const int renamed = uncrashed.files.operation_number("replace");
    ASSERT_EQ(renamed, synced + 4) << arrangement.name;  // three looks between them
    const std::vector<std::string> operations = operations_of(uncrashed);
    for (auto k = static_cast<std::size_t>(synced + 1); k < static_cast<std::size_t>(renamed);
         ++k) {
      const testing::Fault fault = fault_at(operations, k, EIO);
      const std::string context = std::string(arrangement.name) + ": " + fault.call;
      FakePlatform platform;
      arrangement.arrange(platform.files);
      platform.files.faults = {fault};
      EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Changed during the rewrite\n") << context;
      EXPECT_TRUE(platform.log.starting("replace").empty()) << context;
      EXPECT_EQ(platform.files.listing(), arrangement.listing) << context;
      EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << context;
    }
  }
}

// Another program's save that only one field of a status can tell from the
// file seen at the open, made after the copy read it all: the change check
// sees each, so no field of it can go unnoticed.
struct FieldCase {
  const char* name;
  testing::SaveKind kind;
  bool same_size;  // the save keeps the size: only the time or the inode tells it
};

class EachFieldOfTheChangeCheck : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EachFieldOfTheChangeCheck, SeesASaveOnlyItShows) {
  const FieldCase& c = GetParam();
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  std::string saved = ORIGINAL;
  saved[3] = 'X';
  if (!c.same_size) {
    saved += "REM one more line\r\n";
  }
  platform.files.intrusions = {
      {"sync CONFIG.tp1", 1, [&](FakeFiles& f) { f.save("CONFIG.SYS", saved, c.kind); }}};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Changed during the rewrite\n");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), saved);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS");
}

INSTANTIATE_TEST_SUITE_P(
    InstallCopy, EachFieldOfTheChangeCheck,
    ::testing::Values(FieldCase{"TheTimeAlone", testing::SaveKind::new_time, true},
                      FieldCase{"TheSizeAlone", testing::SaveKind::time_kept, false},
                      FieldCase{"TheNanosecondsAlone", testing::SaveKind::same_second, true},
                      FieldCase{"TheInodeAlone", testing::SaveKind::new_inode, true}),
    [](const auto& info) { return std::string(info.param.name); });

// On a file system of coarser times the check sees what the grain keeps: a
// save in place of the same size within FAT's 2 seconds goes unseen.
TEST(InstallCopy, ASaveWithinTheTimeGrainOfTheSameSizeGoesUnseen) {
  FakePlatform platform;
  platform.files.time_grain = 2000000000;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  std::string saved = ORIGINAL;
  saved[3] = 'X';
  platform.files.intrusions = {{"sync CONFIG.tp1", 1, [&](FakeFiles& f) {
                                  f.save("CONFIG.SYS", saved, testing::SaveKind::time_kept);
                                }}};
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.snt"), saved);
}

}  // namespace
}  // namespace tarnvale
