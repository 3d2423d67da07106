// What the run made, and the undo that removes only what is still its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/tzconfig/rewrite_fixture.h"
#include "tzconfig/made_names.h"

namespace tarnvale {
namespace {

using namespace testing;  // the doubles and the rewrite's fixture

// Another program puts files of its own at the temporary and backup names
// after the run made them there; the run then stops: the undo removes
// neither, and says nothing of them.
TEST(MadeNames, TheUndoLeavesNamesThatNoLongerHoldWhatTheRunMade) {
  for (const bool hard_links : {true, false}) {
    for (const char* stop : {"sync_directory", "replace"}) {
      const std::string context = std::string(stop) + (hard_links ? " with links" : " on FAT");
      FakePlatform platform;
      platform.files.hard_links = hard_links;
      platform.files.put("CONFIG.SYS", ORIGINAL);
      platform.files.intrusions = {{stop, 1, [](FakeFiles& f) {
                                      f.save_by_rename("CONFIG.tp1", "their copy\r\n");
                                      f.save_by_rename("CONFIG.snt", "their backup\r\n");
                                    }}};
      platform.files.faults = {{stop, 1, EIO}};
      EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Input/output error\n") << context;
      EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt CONFIG.tp1") << context;
      EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << context;
      EXPECT_EQ(platform.files.data("CONFIG.tp1"), "their copy\r\n") << context;
      EXPECT_EQ(platform.files.data("CONFIG.snt"), "their backup\r\n") << context;
      EXPECT_TRUE(platform.log.starting("DosDelete").empty()) << context;
    }
  }
}

// The undo's rule, through its own entry: a name is removed only while it
// is the very file the run made there; a name gone or another file's is no
// failure, and a failed look removes nothing and says why.
TEST(MadeNames, ANameIsRemovedOnlyWhileItIsTheFileTheRunMade) {
  const struct {
    const char* name;
    bool made;
    bool replaced;  // another program's file under the name now
    bool removed_meanwhile;
    ErrorCode look_error;
    ErrorCode result;
    bool stays;
  } cases[] = {
      {"made and still there", true, false, false, 0, 0, false},
      {"never made", false, false, false, 0, 0, true},
      {"replaced by another file", true, true, false, 0, 0, true},
      {"gone already", true, false, true, 0, 0, false},
      {"a look that fails", true, false, false, EIO, EIO, true},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.files.put("CONFIG.snt", ORIGINAL);
    MadeName made;
    if (c.made) {
      FileStatus there;
      const FileHandle directory = platform.files.open_working_directory();
      ASSERT_EQ(platform.files.status_of_name(directory, "CONFIG.snt", there), 0);
      note_made(made, there);
    }
    if (c.replaced) {
      platform.files.save_by_rename("CONFIG.snt", "theirs\r\n");
    }
    if (c.removed_meanwhile) {
      platform.files.names.erase("CONFIG.snt");
    }
    if (c.look_error != 0) {
      platform.files.faults = {{"status_of_name", 2, c.look_error}};
    }
    platform.log.calls.clear();
    const FileHandle directory = platform.files.open_working_directory();
    EXPECT_EQ(remove_if_still_made(platform.files, directory, "CONFIG.snt", made), c.result)
        << c.name;
    EXPECT_EQ(platform.files.exists("CONFIG.snt"), c.stays && !c.removed_meanwhile) << c.name;
    EXPECT_EQ(platform.log.starting("DosDelete").size(), c.stays               ? 0U
                                                         : c.removed_meanwhile ? 0U
                                                                               : 1U)
        << c.name;
  }
}

// The install hands both names over: the copy is CONFIG.SYS, the backup the
// old file, and neither is the run's to take away.
TEST(MadeNames, TheInstallLeavesNothingForTheUndo) {
  MadeNames made;
  FileStatus there;
  there.inode = 7;
  note_made(made.temporary, there);
  note_made(made.backup, there);
  note_installed(made);
  EXPECT_FALSE(made.temporary.made);
  EXPECT_FALSE(made.backup.made);
}

}  // namespace
}  // namespace tarnvale
