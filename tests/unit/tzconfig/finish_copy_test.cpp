// Finishing a copy: the original's owner and bits, the sync, and a read of
// the original that gave the size seen at the open.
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

TEST(FinishCopy, TheCopyGetsTheOriginalsOwnerAndBitsAfterItsData) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n", 02640);
  platform.files.names["CONFIG.SYS"]->owner = 12;
  platform.files.names["CONFIG.SYS"]->group = 34;
  EXPECT_EQ(rewrite(platform), "");
  const testing::FakeFile* copy = platform.files.file("CONFIG.SYS");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->data, "SET TZ=PST\r\n");
  EXPECT_EQ(copy->permissions, 02640U);
  EXPECT_EQ(copy->owner, 12U);
  EXPECT_EQ(copy->group, 34U);
  const std::vector<std::string>& log = platform.log.calls;
  const auto owner = std::find(log.begin(), log.end(), "set_owner CONFIG.tp1");
  ASSERT_NE(owner, log.end());
  ASSERT_NE(owner, log.begin());
  ASSERT_NE(owner + 1, log.end());
  EXPECT_EQ(*(owner - 1), "write CONFIG.tp1");
  EXPECT_EQ(*(owner + 1), "set_permissions CONFIG.tp1");
}

// Where the owner could not be given, the copies carry no set-id bits: they
// would be set-id files of the run's own user.
TEST(FinishCopy, ARefusedOwnerTakesTheSetIdBitsOffBothCopies) {
  FakePlatform platform;
  platform.files.hard_links = false;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n", 06755);
  platform.files.names["CONFIG.SYS"]->owner = 12;
  platform.files.faults = {{"set_owner", 1, EPERM}, {"set_owner", 2, EPERM}};
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), "SET TZ=PST\r\n");
  EXPECT_EQ(platform.files.data("CONFIG.snt"), "SET TZ=OLD\r\n");
  for (const char* name : {"CONFIG.SYS", "CONFIG.snt"}) {
    const testing::FakeFile* copy = platform.files.file(name);
    ASSERT_NE(copy, nullptr) << name;
    EXPECT_EQ(copy->permissions, 0755U) << name;
  }
}

// A file system whose reads give fewer or more bytes than the size it told
// at the open (FAT through FUSE, after an append): the copy is not
// installed.
TEST(FinishCopy, AReadThatEndsAtAnotherCountThanTheSizeIsAChange) {
  for (const long skew : {-19L, -1L, 1L, 5L}) {
    for (const bool hard_links : {true, false}) {
      FakePlatform platform;
      platform.files.hard_links = hard_links;
      platform.files.put("CONFIG.SYS", ORIGINAL);
      platform.files.read_skew_name = "CONFIG.SYS";
      platform.files.read_skew = skew;
      EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Changed during the rewrite\n") << skew;
      EXPECT_EQ(platform.files.listing(), "CONFIG.SYS") << skew;
      EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << skew;
      EXPECT_TRUE(platform.log.starting("link").empty()) << "checked before the backup step";
    }
  }
}

TEST(FinishCopy, ABackupCopyThatReadsAnotherCountIsAChangeAndGoesAgain) {
  for (const long skew : {-19L, 5L}) {
    FakePlatform platform;
    make_fat(platform.files);
    platform.files.put("CONFIG.SYS", ORIGINAL, 0700);
    platform.files.intrusions = {{"rewind CONFIG.SYS", 1, [skew](FakeFiles& f) {
                                    f.read_skew_name = "CONFIG.SYS";
                                    f.read_skew = skew;
                                  }}};
    EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Changed during the rewrite\n") << skew;
    EXPECT_EQ(platform.files.listing(), "CONFIG.SYS") << skew;
    EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << skew;
  }
}

// A Ctrl-Z first in a piece ends the copy before the end is read: what lies
// behind it is not counted.
TEST(FinishCopy, ACopyEndedByCtrlZDoesNotCountTheRest) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n\x1a" + std::string(100, 'x'));
  platform.files.read_block = 16;
  platform.files.read_skew_name = "CONFIG.SYS";
  platform.files.read_skew = -50;
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), "SET TZ=PST\r\n");
}

}  // namespace
}  // namespace tarnvale
