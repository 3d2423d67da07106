#include "tzconfig/config_tz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "tests/support.h"
#include "dostext/block_io.h"

namespace tarnvale {
namespace {

using testing::FakeDisk;
using testing::FakeFiles;
using testing::FakePlatform;
using testing::MemoryStream;

// Runs the rewrite with CONFIG.SYS in the working directory; returns stderr.
std::string rewrite(FakePlatform& platform, const char* tz = "PST") {
  if (platform.process.environment_entries.empty()) {
    platform.process.environment_entries = {"SYSTEM_INI=."};
  }
  MemoryStream err;
  update_config_tz(platform.files, platform.process, tz, err.file());
  return err.text();
}

// The messages of an outcome, as its one reporter writes them.
std::string rewrite_text(const RewriteOutcome& outcome) {
  MemoryStream err;
  report_rewrite(err.file(), outcome);
  return err.text();
}

// The same run, with what the rewrite came to; what it wrote is what the
// reporter makes of that.
RewriteOutcome rewrite_outcome(FakePlatform& platform, const char* tz = "PST") {
  platform.process.environment_entries = {"SYSTEM_INI=."};
  MemoryStream err;
  const RewriteOutcome outcome = update_config_tz(platform.files, platform.process, tz, err.file());
  EXPECT_EQ(err.text(), rewrite_text(outcome));
  return outcome;
}

// A FAT file system: no hard links, no Unix modes, every file 0700.
void make_fat(FakeFiles& files) {
  files.hard_links = false;
  files.unix_modes = false;
  files.created_permissions = 0700;
}

const std::string ORIGINAL = "REM keep\r\nSET TZ=OLD\r\n" + std::string(600000, 'r') + "\r\n";
const std::string REWRITTEN = "REM keep\r\nSET TZ=PST\r\n" + std::string(600000, 'r') + "\r\n";
const std::string EDITED = "REM another program's save\r\nSET TZ=EST\r\n";

TEST(ConfigTz, TheCopyFollowsTheTextRulesAndTheOldFileIsTheBackup) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", "REM x\nset tz=EST5EDT\r\n\x1aREM gone\r\n");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), "REM x\r\nSET TZ=PST\r\n");
  EXPECT_EQ(platform.files.data("CONFIG.snt"), "REM x\nset tz=EST5EDT\r\n\x1aREM gone\r\n");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
}

// The log without the reads and writes of the copies.
std::vector<std::string> steps(const FakePlatform& platform) {
  std::vector<std::string> kept;
  for (const std::string& call : platform.log.calls) {
    if (call.rfind("read ", 0) != 0 && call.rfind("write ", 0) != 0) {
      kept.push_back(call);
    }
  }
  return kept;
}

TEST(ConfigTz, TheCompleteCopyComesFirstThenTheBackupThenTheCheckAndTheRenameInOneStep) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  rewrite(platform);
  EXPECT_EQ(steps(platform), (std::vector<std::string>{"open_directory_of .",
                                                       "lock .",
                                                       "hold_signals",
                                                       "open_for_reading CONFIG.SYS",
                                                       "status_of_file CONFIG.SYS",
                                                       "status_of_name CONFIG.SYS",
                                                       "status_of_name CONFIG.tp1",
                                                       "create_exclusive CONFIG.tp1",
                                                       "status_of_file CONFIG.tp1",
                                                       "set_owner CONFIG.tp1",
                                                       "set_permissions CONFIG.tp1",
                                                       "sync CONFIG.tp1",
                                                       "close CONFIG.tp1",
                                                       "link CONFIG.SYS CONFIG.snt",
                                                       "status_of_name CONFIG.snt",
                                                       "sync_directory .",
                                                       "status_of_name CONFIG.SYS",
                                                       "status_of_target CONFIG.SYS",
                                                       "status_of_file CONFIG.SYS",
                                                       "replace CONFIG.tp1 CONFIG.SYS",
                                                       "sync_directory .",
                                                       "close CONFIG.SYS",
                                                       "release_signals",
                                                       "close ."}));
  EXPECT_FALSE(platform.process.signals_held);
  EXPECT_EQ(platform.files.last_lock_wait, 30);
}

TEST(ConfigTz, ABackupAlreadyPresentLeavesEverythingAsItWasInSilence) {
  for (const bool hard_links : {true, false}) {
    FakePlatform platform;
    platform.files.hard_links = hard_links;
    platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
    platform.files.put("CONFIG.snt", "earlier\r\n");
    EXPECT_EQ(rewrite(platform), "") << hard_links;
    EXPECT_EQ(platform.files.data("CONFIG.SYS"), "SET TZ=OLD\r\n") << hard_links;
    EXPECT_EQ(platform.files.data("CONFIG.snt"), "earlier\r\n") << hard_links;
    EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt") << hard_links;
  }
}

TEST(ConfigTz, TheCopyGetsTheOriginalsOwnerAndBitsAfterItsData) {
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
TEST(ConfigTz, ARefusedOwnerTakesTheSetIdBitsOffBothCopies) {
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

TEST(ConfigTz, AMissingConfigurationFileIsReportedAndNothingCreated) {
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(platform.files.listing(), "");
  EXPECT_FALSE(platform.process.signals_held);
}

// TZ equal to the string, by its first entry and letter for letter, is the
// one reason to leave the file alone unread.
TEST(ConfigTz, OnlyATzThatIsTheStringLeavesTheFileUnread) {
  const struct {
    std::vector<std::string> environment;
    bool rewritten;
  } cases[] = {{{"tz=PST", "TZ=other", "SYSTEM_INI=."}, false},
               {{"TZ=PST", "SYSTEM_INI=."}, false},
               {{"TZ=EST", "TZ=PST", "SYSTEM_INI=."}, true},
               {{"TZ=pst", "SYSTEM_INI=."}, true},
               {{"TZ=", "SYSTEM_INI=."}, true},
               {{"TZX=PST", "SYSTEM_INI=."}, true},
               {{"SYSTEM_INI=."}, true}};
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
    platform.process.environment_entries = c.environment;
    EXPECT_EQ(rewrite(platform), "");
    EXPECT_EQ(platform.files.data("CONFIG.SYS"), c.rewritten ? "SET TZ=PST\r\n" : "SET TZ=OLD\r\n")
        << c.environment[0];
    EXPECT_EQ(platform.log.calls.empty(), !c.rewritten) << c.environment[0];
  }
}

TEST(ConfigTz, AnotherRunHoldingTheLockForThirtySecondsMeansNoChange) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  platform.files.put("CONFIG.tp1", "another run's copy");
  platform.files.locked_elsewhere = {"."};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Resource temporarily unavailable\n");
  EXPECT_EQ(platform.files.last_lock_wait, 30);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.tp1");
  EXPECT_EQ(platform.files.data("CONFIG.tp1"), "another run's copy");
  EXPECT_EQ(platform.log.calls,
            (std::vector<std::string>{"open_directory_of .", "lock .", "close ."}));
}

// A run that cannot hold the lock rewrites nothing, whatever stands at the
// paths: it says why with the configuration path and creates, removes and
// renames nothing. Another run could otherwise remove its copy as a
// leftover, or it rename another's half-made copy over CONFIG.SYS.
struct NoLockCase {
  const char* name;
  void (*arrange)(FakeFiles&);
  std::string message;
};

class WithoutTheLock : public ::testing::TestWithParam<NoLockCase> {};

TEST_P(WithoutTheLock, NothingIsRewrittenAndTheReasonIsSaid) {
  using Arrange = void (*)(FakeFiles&);
  const Arrange leftovers[] = {[](FakeFiles&) {},
                               [](FakeFiles& f) { f.put("CONFIG.tp1", "another run's copy"); },
                               [](FakeFiles& f) { f.put_hard_link("CONFIG.snt", "CONFIG.SYS"); },
                               [](FakeFiles& f) {
                                 f.hard_links = false;
                                 f.put_copy("CONFIG.snt", "CONFIG.SYS");
                               }};
  int arrangement = 0;
  for (const auto& leftover : leftovers) {
    const std::string context = GetParam().name + std::string(" #") + std::to_string(arrangement++);
    FakePlatform platform;
    platform.files.put("CONFIG.SYS", ORIGINAL);
    leftover(platform.files);
    GetParam().arrange(platform.files);
    const std::string listing = platform.files.listing();
    const std::string others =
        platform.files.data("CONFIG.tp1") + platform.files.data("CONFIG.snt");
    EXPECT_EQ(rewrite(platform), GetParam().message) << context;
    EXPECT_EQ(platform.files.listing(), listing) << context;
    EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << context;
    EXPECT_EQ(platform.files.data("CONFIG.tp1") + platform.files.data("CONFIG.snt"), others)
        << context;
    for (const char* call :
         {"open_for_reading", "create_exclusive", "link", "replace", "DosDelete"}) {
      EXPECT_TRUE(platform.log.starting(call).empty()) << context << ": " << call;
    }
    EXPECT_FALSE(platform.process.signals_held) << context;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ConfigTz, WithoutTheLock,
    ::testing::Values(NoLockCase{"AFileSystemWithoutLocks",
                                 [](FakeFiles& f) { f.directory_locks = false; },
                                 ".\\CONFIG.SYS: No locks available\n"},
                      NoLockCase{"ALockThatFails",
                                 [](FakeFiles& f) {
                                   f.faults = {{"lock", 1, EIO}};
                                 },
                                 ".\\CONFIG.SYS: Input/output error\n"},
                      NoLockCase{"ADirectoryThatMayOnlyBeSearched",
                                 [](FakeFiles& f) { f.directory_readable = false; },
                                 ".\\CONFIG.SYS: Permission denied\n"},
                      NoLockCase{"TheLockHeldElsewhere",
                                 [](FakeFiles& f) { f.locked_elsewhere = {"."}; },
                                 ".\\CONFIG.SYS: Resource temporarily unavailable\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigTz, ASymbolicLinkAsConfigurationFileIsReadThroughAndItselfBecomesTheBackup) {
  FakePlatform platform;
  platform.files.put("real.sys", ORIGINAL);
  platform.files.put_link("CONFIG.SYS", "real.sys");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), REWRITTEN);
  const testing::FakeFile* backup = platform.files.file("CONFIG.snt");
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(backup->type, FileType::symbolic_link);
  EXPECT_EQ(backup->data, "real.sys");
  EXPECT_EQ(platform.files.data("real.sys"), ORIGINAL);
}

// An earlier run killed between its backup and its rename left CONFIG.snt as
// a second name of CONFIG.SYS: under the lock this run takes it over.
TEST(ConfigTz, ABackupThatIsTheConfigurationFileItselfIsTakenOverUnderTheLock) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.put_hard_link("CONFIG.snt", "CONFIG.SYS");
  platform.files.put("CONFIG.tp1", "half a copy");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), REWRITTEN);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
}

TEST(ConfigTz, ATakenOverBackupGoesAgainWhenTheRenameFails) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.put_hard_link("CONFIG.snt", "CONFIG.SYS");
  platform.files.faults = {{"replace", 1, EIO}};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Input/output error\n");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
}

// Another program puts files of its own at the temporary and backup names
// after the run made them there; the run then stops: the undo removes
// neither, and says nothing of them.
TEST(ConfigTz, TheUndoLeavesNamesThatNoLongerHoldWhatTheRunMade) {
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

// Another program's `mv CONFIG.SYS CONFIG.tp1` right after the run looked at
// CONFIG.SYS: the open file is never removed at the temporary name, however
// CONFIG.SYS looked.
TEST(ConfigTz, TheOpenFileIsNeverRemovedAtTheTemporaryName) {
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
    ConfigTz, AnotherProgramsSave,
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

struct FaultCase {
  const char* name;
  std::vector<testing::Fault> faults;
  std::string message;
  std::string listing;
  bool rewritten;
};

// Failures before the backup step: they are reported whether or not a
// backup is there.
const FaultCase BEFORE_THE_BACKUP[] = {
    {"DiskFullInMidCopy",
     {{"write CONFIG.tp1", 2, ENOSPC}},
     ".\\CONFIG.tp1: No space left on device\n",
     "CONFIG.SYS",
     false},
    {"ReadFailsInMidCopy",
     {{"read CONFIG.SYS", 2, EIO}},
     ".\\CONFIG.SYS: Input/output error\n",
     "CONFIG.SYS",
     false},
    {"StatusOfTheOpenFileFails",
     {{"status_of_file", 1, EIO}},
     ".\\CONFIG.SYS: Input/output error\n",
     "CONFIG.SYS",
     false},
    {"SyncOfTheCopyFails",
     {{"sync CONFIG.tp1", 1, EIO}},
     ".\\CONFIG.tp1: Input/output error\n",
     "CONFIG.SYS",
     false},
    {"CloseOfTheCopyFails",
     {{"close CONFIG.tp1", 1, EDQUOT}},
     ".\\CONFIG.tp1: Disk quota exceeded\n",
     "CONFIG.SYS",
     false},
    {"PermissionsRefused",
     {{"set_permissions", 1, EACCES}},
     ".\\CONFIG.tp1: Permission denied\n",
     "CONFIG.SYS",
     false},
    {"DirectoryReadOnly",
     {{"create_exclusive CONFIG.tp1", 1, EROFS}},
     ".\\CONFIG.tp1: Read-only file system\n",
     "CONFIG.SYS",
     false},
    {"DirectoryFull",
     {{"create_exclusive CONFIG.tp1", 1, ENOSPC}},
     ".\\CONFIG.tp1: No space left on device\n",
     "CONFIG.SYS",
     false},
};

// Failures from the backup step on.
const FaultCase FROM_THE_BACKUP_ON[] = {
    {"OwnerRefusedIsNoFailure", {{"set_owner", 1, EPERM}}, "", "CONFIG.SYS CONFIG.snt", true},
    {"LinkFails",
     {{"link", 1, EXDEV}},
     ".\\CONFIG.snt: Invalid cross-device link\n",
     "CONFIG.SYS",
     false},
    {"FirstDirectorySyncFailsAndTheBackupGoesAgain",
     {{"sync_directory", 1, EIO}},
     ".\\CONFIG.SYS: Input/output error\n",
     "CONFIG.SYS",
     false},
    {"AFailedLookAtTheNameCountsAsAChange",
     {{"status_of_target", 1, EIO}},
     ".\\CONFIG.SYS: Changed during the rewrite\n",
     "CONFIG.SYS",
     false},
    {"ReplaceFailsAndTheBackupGoesAgain",
     {{"replace", 1, EIO}},
     ".\\CONFIG.SYS: Input/output error\n",
     "CONFIG.SYS",
     false},
    {"RemovingTheBackupFailsToo",
     {{"replace", 1, EIO}, {"DosDelete CONFIG.snt", 1, EROFS}},
     ".\\CONFIG.SYS: Input/output error\n.\\CONFIG.snt: Read-only file system\n",
     "CONFIG.SYS CONFIG.snt",
     false},
    {"RemovingTheCopyFailsToo",
     {{"replace", 1, EIO}, {"DosDelete CONFIG.tp1", 1, EROFS}},
     ".\\CONFIG.SYS: Input/output error\n.\\CONFIG.tp1: Read-only file system\n",
     "CONFIG.SYS CONFIG.tp1",
     false},
    {"LastDirectorySyncFails",
     {{"sync_directory", 2, EIO}},
     ".\\CONFIG.SYS: Input/output error\n",
     "CONFIG.SYS CONFIG.snt",
     true},
};

class SurvivesFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SurvivesFault, WithoutLosingTheConfigurationFile) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.faults = GetParam().faults;
  EXPECT_EQ(rewrite(platform), GetParam().message);
  EXPECT_EQ(platform.files.listing(), GetParam().listing);
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), GetParam().rewritten ? REWRITTEN : ORIGINAL);
  if (platform.files.exists("CONFIG.snt")) {
    EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
  }
  EXPECT_FALSE(platform.process.signals_held);
}

// The empty copy stays, since it is not known to be the run's own; the next
// run removes it as a leftover.
TEST(ConfigTz, AFailedLookAtTheNewCopyLeavesItForTheNextRun) {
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

INSTANTIATE_TEST_SUITE_P(BeforeTheBackup, SurvivesFault, ::testing::ValuesIn(BEFORE_THE_BACKUP),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(FromTheBackupOn, SurvivesFault, ::testing::ValuesIn(FROM_THE_BACKUP_ON),
                         [](const auto& info) { return std::string(info.param.name); });

class WithABackupPresent : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WithABackupPresent, AFailureIsStillReported) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.put("CONFIG.snt", "earlier\r\n");
  platform.files.faults = GetParam().faults;
  EXPECT_EQ(rewrite(platform), GetParam().message);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), "earlier\r\n");
}

INSTANTIATE_TEST_SUITE_P(ConfigTz, WithABackupPresent, ::testing::ValuesIn(BEFORE_THE_BACKUP),
                         [](const auto& info) { return std::string(info.param.name); });

struct FatCase {
  const char* name;
  unsigned original_permissions;
  std::vector<testing::Fault> faults;
  std::string message;
};

class OnFat : public ::testing::TestWithParam<FatCase> {};

TEST_P(OnFat, AFailedCopyChangesNothing) {
  FakePlatform platform;
  make_fat(platform.files);
  platform.files.put("CONFIG.SYS", ORIGINAL, GetParam().original_permissions);
  platform.files.faults = GetParam().faults;
  EXPECT_EQ(rewrite(platform), GetParam().message);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
}

INSTANTIATE_TEST_SUITE_P(ConfigTz, OnFat,
                         ::testing::Values(FatCase{"CopyWiderThanThePrivateOriginal",
                                                   0400,
                                                   {},
                                                   ".\\CONFIG.tp1: Operation not supported\n"},
                                           FatCase{"DiskFullInTheBackup",
                                                   0700,
                                                   {{"write CONFIG.snt", 1, ENOSPC}},
                                                   ".\\CONFIG.snt: No space left on device\n"},
                                           FatCase{"ReadingTheOriginalAgainFails",
                                                   0700,
                                                   {{"rewind CONFIG.SYS", 1, EIO}},
                                                   ".\\CONFIG.SYS: Input/output error\n"},
                                           FatCase{"SyncOfTheBackupFails",
                                                   0700,
                                                   {{"sync CONFIG.snt", 1, EIO}},
                                                   ".\\CONFIG.snt: Input/output error\n"},
                                           FatCase{"LookAtTheCopysBitsFails",
                                                   0700,
                                                   {{"status_of_file CONFIG.tp1", 2, EIO}},
                                                   ".\\CONFIG.tp1: Input/output error\n"},
                                           FatCase{"LookAtTheBackupsTimeFails",
                                                   0700,
                                                   {{"status_of_file CONFIG.snt", 2, EIO}},
                                                   ".\\CONFIG.snt: Input/output error\n"},
                                           FatCase{"SettingTheBackupsTimeFails",
                                                   0700,
                                                   {{"set_modified_time", 1, EIO}},
                                                   ".\\CONFIG.snt: Input/output error\n"},
                                           FatCase{"CreatingTheBackupFails",
                                                   0700,
                                                   {{"create_exclusive CONFIG.snt", 1, EACCES}},
                                                   ".\\CONFIG.snt: Permission denied\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigTz, WithoutHardLinksTheBackupIsACompleteCopyMadeUnderItsOwnName) {
  FakePlatform platform;
  make_fat(platform.files);
  platform.files.put("CONFIG.SYS", ORIGINAL, 0700);
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), REWRITTEN);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(
      platform.log.starting("create_exclusive"),
      (std::vector<std::string>{"create_exclusive CONFIG.tp1", "create_exclusive CONFIG.snt"}));
  EXPECT_EQ(platform.log.starting("replace"),
            std::vector<std::string>{"replace CONFIG.tp1 CONFIG.SYS"});
}

// The original's time comes after the data and before the sync; where the
// file system keeps its own times the backup keeps its own.
TEST(ConfigTz, WithoutHardLinksTheBackupCopyHasTheOriginalsTimeWhereItCan) {
  for (const bool file_times : {true, false}) {
    FakePlatform platform;
    make_fat(platform.files);
    platform.files.file_times = file_times;
    platform.files.put("CONFIG.SYS", ORIGINAL, 0700);
    const std::int64_t original_time = platform.files.names["CONFIG.SYS"]->modified;
    EXPECT_EQ(rewrite(platform), "");
    EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
    const testing::FakeFile* backup = platform.files.file("CONFIG.snt");
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup->modified == original_time, file_times);
    const std::vector<std::string> log = platform.log.calls;
    const auto timed = std::find(log.begin(), log.end(), "set_modified_time CONFIG.snt");
    ASSERT_NE(timed, log.end());
    EXPECT_EQ(std::find(timed, log.end(), "write CONFIG.snt"), log.end());
    EXPECT_NE(std::find(log.begin(), timed, "write CONFIG.snt"), timed);
    EXPECT_LT(timed, std::find(log.begin(), log.end(), "sync CONFIG.snt"));
  }
}

TEST(ConfigTz, WithoutHardLinksABackupMadeMeanwhileByAnotherProgramIsKept) {
  FakePlatform platform;
  make_fat(platform.files);
  platform.files.put("CONFIG.SYS", ORIGINAL, 0700);
  platform.files.intrusions = {
      {"create_exclusive CONFIG.snt", 1, [](FakeFiles& f) { f.put("CONFIG.snt", "theirs\r\n"); }}};
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), "theirs\r\n");
}

// A crash (a power loss) after any operation, and every disk the model lets
// it leave: CONFIG.SYS is the original or the complete rewrite, a backup the
// run completed is the original, and the next run completes the rewrite or,
// without hard links, is blocked by a backup that is not the original with
// its time; where the rename is half on disk (the copy under both names) it
// says so and changes nothing. A crash after the run returned loses nothing.
struct CrashRun {
  std::string config;
  std::string backup;  // "<missing>" when there is none
  std::string listing;
};

const std::string CRASH_ORIGINAL = "REM keep\r\nSET TZ=OLD\r\n" + std::string(100000, 'r') + "\r\n";
const std::string CRASH_REWRITTEN =
    "REM keep\r\nSET TZ=PST\r\n" + std::string(100000, 'r') + "\r\n";

bool is_prefix_of_original(const std::string& text) {
  return CRASH_ORIGINAL.rfind(text, 0) == 0;
}

// The file operation that completed the run's backup (from 1): the one
// before the first directory sync, which only a backup step that succeeded
// reaches.
int backup_completed_at(const FakePlatform& platform) {
  return platform.files.operation_number("sync_directory") - 1;
}

void crash_after_every_operation(void (*arrange)(FakeFiles&), bool hard_links) {
  FakePlatform uncrashed;
  arrange(uncrashed.files);
  uncrashed.files.put("CONFIG.SYS", CRASH_ORIGINAL, 0700);
  ASSERT_EQ(rewrite(uncrashed), "");
  ASSERT_EQ(uncrashed.files.data("CONFIG.SYS"), CRASH_REWRITTEN);
  const int operations = uncrashed.files.file_operations;
  const int backup_complete = backup_completed_at(uncrashed);
  int taken_over = 0;  // reruns that met a complete backup copy
  // k == operations + 1: no crash during the run, one right after it.
  for (int k = 1; k <= operations + 1; ++k) {
    FakePlatform platform;
    arrange(platform.files);
    platform.files.put("CONFIG.SYS", CRASH_ORIGINAL, 0700);
    platform.files.crash_after = k <= operations ? k : 0;
    rewrite(platform);
    const std::vector<FakeDisk> outcomes = platform.files.crash_outcomes();
    for (std::size_t o = 0; o < outcomes.size(); ++o) {
      const std::string context = "crash after " + std::to_string(k) + ", outcome " +
                                  std::to_string(o) + " of " + std::to_string(outcomes.size());
      platform.restart();
      platform.files.restart_on(outcomes[o]);
      const std::string config = platform.files.data("CONFIG.SYS");
      const std::string backup = platform.files.data("CONFIG.snt");
      const bool backed_up = platform.files.exists("CONFIG.snt");
      const bool complete_copy = !hard_links && backed_up && backup == CRASH_ORIGINAL &&
                                 config == CRASH_ORIGINAL &&
                                 platform.files.names["CONFIG.snt"]->modified ==
                                     platform.files.names["CONFIG.SYS"]->modified;
      ASSERT_TRUE(config == CRASH_ORIGINAL || config == CRASH_REWRITTEN) << context;
      if (config == CRASH_REWRITTEN || k > operations) {
        EXPECT_EQ(config, CRASH_REWRITTEN) << context;
        EXPECT_EQ(backup, CRASH_ORIGINAL) << context;
      }
      if (backed_up) {
        EXPECT_TRUE(k >= backup_complete ? backup == CRASH_ORIGINAL : is_prefix_of_original(backup))
            << context;
      }
      // The rename half on disk: the copy under both names. The open file
      // is never removed at the temporary name, so the rerun says so.
      const testing::FakeFile* temporary = platform.files.file("CONFIG.tp1");
      const bool half_renamed =
          temporary != nullptr && temporary == platform.files.file("CONFIG.SYS");
      if (half_renamed) {
        EXPECT_EQ(config, CRASH_REWRITTEN) << context;
        EXPECT_EQ(rewrite(platform), ".\\CONFIG.tp1: File exists\n") << context;
        EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt CONFIG.tp1") << context;
        EXPECT_EQ(platform.files.data("CONFIG.SYS"), CRASH_REWRITTEN) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), CRASH_ORIGINAL) << context;
        continue;
      }
      EXPECT_EQ(rewrite(platform), "") << context;
      const std::string config_after = platform.files.data("CONFIG.SYS");
      EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt") << context;
      taken_over += complete_copy ? 1 : 0;
      if (hard_links) {
        EXPECT_EQ(config_after, CRASH_REWRITTEN) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), CRASH_ORIGINAL) << context;
      } else if (backed_up && !complete_copy) {  // blocked by the backup, which stays
        EXPECT_EQ(config_after, config) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), backup) << context;
      } else {
        EXPECT_EQ(config_after, CRASH_REWRITTEN) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), CRASH_ORIGINAL) << context;
      }
    }
  }
  EXPECT_EQ(taken_over > 0, !hard_links);
}

TEST(ConfigTz, ACrashAfterAnyOperationLeavesTheFileWholeAndOneRerunCompletesIt) {
  crash_after_every_operation([](FakeFiles&) {}, true);
}

TEST(ConfigTz, ACrashAfterAnyOperationOnFatLeavesTheFileWholeAndARerunCompletesOrIsBlocked) {
  crash_after_every_operation(make_fat, false);
}

// The file operations of a run, in order, as its log names them.
std::vector<std::string> operations_of(const FakePlatform& platform) {
  std::vector<std::string> operations;
  for (const std::string& call : platform.log.calls) {
    if (call.find("_signals") == std::string::npos) {
      operations.push_back(call);
    }
  }
  return operations;
}

// The fault that makes the k-th (from 1) of these operations fail.
testing::Fault fault_at(const std::vector<std::string>& operations, std::size_t k,
                        ErrorCode error) {
  const std::string& call = operations[k - 1];
  const auto occurrence =
      std::count(operations.begin(), operations.begin() + static_cast<std::ptrdiff_t>(k), call);
  return {call, static_cast<int>(occurrence), error};
}

// Every fault the run can meet, one at a time: each file operation of a
// run without faults, failing in its turn with `error`.
std::vector<testing::Fault> each_single_fault(void (*arrange)(FakeFiles&), ErrorCode error) {
  FakePlatform uncrashed;
  arrange(uncrashed.files);
  rewrite(uncrashed);
  const std::vector<std::string> operations = operations_of(uncrashed);
  std::vector<testing::Fault> faults;
  for (std::size_t k = 1; k <= operations.size(); ++k) {
    faults.push_back(fault_at(operations, k, error));
  }
  return faults;
}

std::string described(const testing::Fault& fault) {
  return fault.call + " #" + std::to_string(fault.occurrence);
}

// The data only at CONFIG.tp1, CONFIG.SYS a link to it: whatever call
// fails, the data stays, and whatever stopped the run is said.
TEST(ConfigTz, DataOnlyAtTheTemporaryNameSurvivesAFailureOfAnyCall) {
  const auto arrange = [](FakeFiles& files) {
    files.put("CONFIG.tp1", ORIGINAL);
    files.put_link("CONFIG.SYS", "CONFIG.tp1");
  };
  for (const ErrorCode error : {EIO, ENOMEM}) {
    for (const testing::Fault& fault : each_single_fault(arrange, error)) {
      FakePlatform platform;
      arrange(platform.files);
      platform.files.faults = {fault};
      const std::string err = rewrite(platform);
      EXPECT_EQ(platform.files.data("CONFIG.tp1"), ORIGINAL) << described(fault);
      EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << described(fault);
      EXPECT_NE(err, "") << described(fault);
    }
  }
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
    ConfigTz, TheTemporaryName,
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

// What each stop is, besides its text: the refusals and the undo's failures
// as values.
struct OutcomeCase {
  const char* name;
  void (*arrange)(FakeFiles&);
  Stop stop;
  Stop backup_removal;
  Stop temporary_removal;
  std::string message;
};

class TheOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(TheOutcome, SaysWhatStoppedTheRewrite) {
  const OutcomeCase& c = GetParam();
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  c.arrange(platform.files);
  const RewriteOutcome outcome = rewrite_outcome(platform);
  for (const auto& [got, expected] :
       {std::pair{outcome.stop, c.stop}, std::pair{outcome.backup_removal, c.backup_removal},
        std::pair{outcome.temporary_removal, c.temporary_removal}}) {
    EXPECT_EQ(got.refusal, expected.refusal);
    EXPECT_EQ(got.error, expected.error);
    EXPECT_EQ(got.subject, expected.subject);
  }
  EXPECT_EQ(rewrite_text(outcome), c.message);
  EXPECT_EQ(rewrite_failed(outcome), !c.message.empty());
  EXPECT_STREQ(outcome.paths.configuration.text, ".\\CONFIG.SYS");
  EXPECT_STREQ(outcome.paths.temporary.text, ".\\CONFIG.tp1");
  EXPECT_STREQ(outcome.paths.backup.text, ".\\CONFIG.snt");
}

INSTANTIATE_TEST_SUITE_P(
    ConfigTz, TheOutcome,
    ::testing::Values(
        OutcomeCase{"Completed", [](FakeFiles&) {}, GO_ON, GO_ON, GO_ON, ""},
        OutcomeCase{"ABackupInTheWayIsASilentRefusal",
                    [](FakeFiles& f) { f.put("CONFIG.snt", "earlier\r\n"); },
                    refused(Refusal::backup_present), GO_ON, GO_ON, ""},
        OutcomeCase{"ALeftoverWithoutTheLock",
                    [](FakeFiles& f) {
                      f.directory_locks = false;
                      f.put("CONFIG.tp1", "another run's copy");
                    },
                    failed(Subject::configuration, ENOLCK), GO_ON, GO_ON,
                    ".\\CONFIG.SYS: No locks available\n"},
        OutcomeCase{"AnotherProgramsSave",
                    [](FakeFiles& f) {
                      f.intrusions = {{"sync CONFIG.tp1", 1, [](FakeFiles& files) {
                                         files.write_in_place("CONFIG.SYS", EDITED);
                                       }}};
                    },
                    refused(Refusal::changed_during_rewrite), GO_ON, GO_ON,
                    ".\\CONFIG.SYS: Changed during the rewrite\n"},
        OutcomeCase{"TheRenameAndBothRemovalsFail",
                    [](FakeFiles& f) {
                      f.faults = {{"replace", 1, EIO},
                                  {"DosDelete CONFIG.snt", 1, EROFS},
                                  {"DosDelete CONFIG.tp1", 1, EACCES}};
                    },
                    failed(Subject::configuration, EIO), failed(Subject::backup, EROFS),
                    failed(Subject::temporary, EACCES),
                    ".\\CONFIG.SYS: Input/output error\n.\\CONFIG.snt: Read-only file "
                    "system\n.\\CONFIG.tp1: Permission denied\n"},
        OutcomeCase{"TheLockHeldElsewhere", [](FakeFiles& f) { f.locked_elsewhere = {"."}; },
                    failed(Subject::configuration, LOCK_BUSY), GO_ON, GO_ON,
                    ".\\CONFIG.SYS: Resource temporarily unavailable\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file system whose reads give fewer or more bytes than the size it told
// at the open (FAT through FUSE, after an append): the copy is not
// installed.
TEST(ConfigTz, AReadThatEndsAtAnotherCountThanTheSizeIsAChange) {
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

TEST(ConfigTz, ABackupCopyThatReadsAnotherCountIsAChangeAndGoesAgain) {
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
TEST(ConfigTz, ACopyEndedByCtrlZDoesNotCountTheRest) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n\x1a" + std::string(100, 'x'));
  platform.files.read_block = 16;
  platform.files.read_skew_name = "CONFIG.SYS";
  platform.files.read_skew = -50;
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), "SET TZ=PST\r\n");
}

// A complete copy left by a run killed before its rename, or a `cp -p` of
// CONFIG.SYS: the original's bytes and time under the backup name.
void arrange_complete_copy(FakeFiles& files) {
  files.hard_links = false;
  files.put("CONFIG.SYS", ORIGINAL);
  files.put_copy("CONFIG.snt", "CONFIG.SYS");
}

struct TakeOverCase {
  const char* name;
  std::vector<testing::Fault> faults;
  std::string message;
  bool rewritten;
};

class ACompleteBackupCopy : public ::testing::TestWithParam<TakeOverCase> {};

TEST_P(ACompleteBackupCopy, IsTakenOverAndNeverRemoved) {
  FakePlatform platform;
  arrange_complete_copy(platform.files);
  platform.files.faults = GetParam().faults;
  EXPECT_EQ(rewrite(platform), GetParam().message);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), GetParam().rewritten ? REWRITTEN : ORIGINAL);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
  EXPECT_TRUE(platform.log.starting("DosDelete CONFIG.snt").empty());
}

INSTANTIATE_TEST_SUITE_P(ConfigTz, ACompleteBackupCopy,
                         ::testing::Values(TakeOverCase{"Completed", {}, "", true},
                                           TakeOverCase{
                                               "ChangeCheckFails",
                                               {{"status_of_target", 1, EIO}},
                                               ".\\CONFIG.SYS: Changed during the rewrite\n",
                                               false},
                                           TakeOverCase{"RenameFails",
                                                        {{"replace", 1, EIO}},
                                                        ".\\CONFIG.SYS: Input/output error\n",
                                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Any other backup blocks the rewrite in silence, and stays as it is.
struct ForeignBackupCase {
  const char* name;
  void (*arrange)(FakeFiles&);
};

class AnotherBackup : public ::testing::TestWithParam<ForeignBackupCase> {};

TEST_P(AnotherBackup, BlocksTheRewriteInSilence) {
  FakePlatform platform;
  platform.files.hard_links = false;
  platform.files.put("real.sys", ORIGINAL);
  platform.files.put("CONFIG.SYS", ORIGINAL);
  GetParam().arrange(platform.files);
  const std::string listing = platform.files.listing();
  const std::string backup = platform.files.data("CONFIG.snt");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.listing(), listing);
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), backup);
}

INSTANTIATE_TEST_SUITE_P(
    ConfigTz, AnotherBackup,
    ::testing::Values(ForeignBackupCase{"OtherBytesOfTheSameSizeAndTime",
                                        [](FakeFiles& f) {
                                          f.put_copy("CONFIG.snt", "CONFIG.SYS");
                                          f.names["CONFIG.snt"]->data[3] = 'x';
                                        }},
                      ForeignBackupCase{"TheSameBytesWithAnotherTime",
                                        [](FakeFiles& f) { f.put("CONFIG.snt", ORIGINAL); }},
                      ForeignBackupCase{"TheSameBytesAndTimeNanosecondsApart",
                                        [](FakeFiles& f) {
                                          f.put_copy("CONFIG.snt", "CONFIG.SYS");
                                          f.names["CONFIG.snt"]->modified_nanoseconds = 1;
                                        }},
                      // The comparison looks at every block, not the first alone.
                      ForeignBackupCase{"OtherBytesOnlyPastTheFirstBlock",
                                        [](FakeFiles& f) {
                                          f.put_copy("CONFIG.snt", "CONFIG.SYS");
                                          std::string& data = f.names["CONFIG.snt"]->data;
                                          ASSERT_GT(data.size(), 2 * IO_BLOCK_SIZE);
                                          data[IO_BLOCK_SIZE + 1000] = 'x';
                                        }},
                      ForeignBackupCase{"AnotherLastByte",
                                        [](FakeFiles& f) {
                                          f.put_copy("CONFIG.snt", "CONFIG.SYS");
                                          f.names["CONFIG.snt"]->data.back() = 'x';
                                        }},
                      ForeignBackupCase{"AShorterPrefix",
                                        [](FakeFiles& f) {
                                          f.put_copy("CONFIG.snt", "CONFIG.SYS");
                                          f.names["CONFIG.snt"]->data.pop_back();
                                        }},
                      ForeignBackupCase{"ALinkToACompleteCopy",
                                        [](FakeFiles& f) {
                                          f.put_copy("copy.sys", "CONFIG.SYS");
                                          f.put_link("CONFIG.snt", "copy.sys");
                                        }},
                      ForeignBackupCase{"AnotherNameOfTheDataCONFIGSYSReads",
                                        [](FakeFiles& f) {
                                          f.put_link("CONFIG.SYS", "real.sys");
                                          f.put_hard_link("CONFIG.snt", "real.sys");
                                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// Each call of the test that decides a takeover, failing in its turn: no
// takeover, nothing of the other program's removed, and the failure said
// with the path whose call failed.
TEST(ConfigTz, AFailedCallOfTheRecoveryTestTakesNothingOverAndSaysWhy) {
  struct Arrangement {
    const char* name;
    void (*arrange)(FakeFiles&);
  };
  const Arrangement arrangements[] = {{"second name",
                                       [](FakeFiles& f) {
                                         f.put("CONFIG.SYS", ORIGINAL);
                                         f.put_hard_link("CONFIG.snt", "CONFIG.SYS");
                                       }},
                                      {"complete copy", arrange_complete_copy}};
  for (const Arrangement& arrangement : arrangements) {
    FakePlatform uncrashed;
    arrangement.arrange(uncrashed.files);
    rewrite(uncrashed);
    const int first = uncrashed.files.operation_number("link");
    const int last = uncrashed.files.operation_number("sync_directory");
    ASSERT_GT(last, first + 1) << arrangement.name;
    const std::vector<std::string> operations = operations_of(uncrashed);
    for (auto k = static_cast<std::size_t>(first + 1); k < static_cast<std::size_t>(last); ++k) {
      const testing::Fault fault = fault_at(operations, k, EIO);
      const std::string& call = fault.call;
      if (call == "close CONFIG.snt") {
        continue;  // the comparison is over: a read-only close decides nothing
      }
      const std::string context = std::string(arrangement.name) + ": " + call;
      FakePlatform platform;
      arrangement.arrange(platform.files);
      platform.files.faults = {fault};
      const std::string path =
          call.find("CONFIG.SYS") != std::string::npos && call.rfind("status_of_name", 0) != 0
              ? ".\\CONFIG.SYS"
              : ".\\CONFIG.snt";
      EXPECT_EQ(rewrite(platform), path + ": Input/output error\n") << context;
      EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt") << context;
      EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << context;
      EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL) << context;
    }
  }
}

// Each call of the change check, failing in its turn: no rename, nothing of
// this run left, and the change message. Also with CONFIG.SYS a link, where
// the name and the file it reads are two different looks.
TEST(ConfigTz, AFailedCallOfTheChangeCheckAllowsNoRename) {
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

struct PathCase {
  const char* name;
  std::vector<std::string> environment;
  const char* opened;  // null: no file is opened
};

class FindsTheBootDrive : public ::testing::TestWithParam<PathCase> {};

TEST_P(FindsTheBootDrive, FromTheEnvironment) {
  FakePlatform platform;
  platform.process.environment_entries = GetParam().environment;
  const std::string err = rewrite(platform);
  const std::vector<std::string> opened = platform.log.starting("open_for_reading");
  if (GetParam().opened == nullptr) {
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(opened, std::vector<std::string>{"open_for_reading " +
                                               testing::fake_name(GetParam().opened)});
    EXPECT_EQ(err, std::string(GetParam().opened) + ": No such file or directory\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    ConfigTz, FindsTheBootDrive,
    ::testing::Values(
        PathCase{"SystemIni", {"SYSTEM_INI=C:\\OS2\\OS2SYS.INI"}, "C:\\CONFIG.SYS"},
        PathCase{"SystemIniAnyCase", {"System_Ini=D:\\OS2\\OS2SYS.INI"}, "D:\\CONFIG.SYS"},
        PathCase{
            "EmptySystemIniWinsOverGlossary", {"GLOSSARY=E:\\G", "SYSTEM_INI="}, "\\CONFIG.SYS"},
        PathCase{"OneCharacter", {"SYSTEM_INI=X"}, "X\\CONFIG.SYS"},
        PathCase{"Glossary", {"GLOSSARY=F:\\OS2\\HELP\\GLOSS"}, "F:\\CONFIG.SYS"},
        PathCase{"FirstMatchingEntry", {"SYSTEM_INI=G:\\A", "system_ini=H:\\B"}, "G:\\CONFIG.SYS"},
        PathCase{"ValueAfterTheFirstEquals", {"SYSTEM_INI==:x"}, "=:\\CONFIG.SYS"},
        PathCase{"Neither", {"PATH=/bin", "SYSTEM_INIX=C:"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvale
