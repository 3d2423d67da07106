#include "tzconfig/config_tz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "tests/support.h"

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
  EXPECT_EQ(steps(platform), (std::vector<std::string>{"lock_directory_of .",
                                                       "hold_signals",
                                                       "open_for_reading CONFIG.SYS",
                                                       "status_of_file CONFIG.SYS",
                                                       "status_of_name CONFIG.SYS",
                                                       "status_of_name CONFIG.tp1",
                                                       "create_exclusive CONFIG.tp1",
                                                       "set_owner CONFIG.tp1",
                                                       "set_permissions CONFIG.tp1",
                                                       "sync CONFIG.tp1",
                                                       "close CONFIG.tp1",
                                                       "link CONFIG.SYS CONFIG.snt",
                                                       "sync_directory_of .",
                                                       "status_of_name CONFIG.SYS",
                                                       "status_of_target CONFIG.SYS",
                                                       "status_of_file CONFIG.SYS",
                                                       "replace CONFIG.tp1 CONFIG.SYS",
                                                       "sync_directory_of .",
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
  const testing::FakeFile& copy = *platform.files.names["CONFIG.SYS"];
  EXPECT_EQ(copy.data, "SET TZ=PST\r\n");
  EXPECT_EQ(copy.permissions, 02640U);
  EXPECT_EQ(copy.owner, 12U);
  EXPECT_EQ(copy.group, 34U);
  const std::vector<std::string>& log = platform.log.calls;
  const auto owner = std::find(log.begin(), log.end(), "set_owner CONFIG.tp1");
  ASSERT_NE(owner, log.end());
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
  EXPECT_EQ(platform.files.names["CONFIG.SYS"]->permissions, 0755U);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), "SET TZ=OLD\r\n");
  EXPECT_EQ(platform.files.names["CONFIG.snt"]->permissions, 0755U);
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
  EXPECT_EQ(platform.log.calls, std::vector<std::string>{"lock_directory_of ."});
}

TEST(ConfigTz, WithoutALockTheRewriteGoesOnButRemovesNothingAtTheTemporaryPath) {
  FakePlatform free_directory;
  free_directory.files.directory_locks = false;
  free_directory.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  EXPECT_EQ(rewrite(free_directory), "");
  EXPECT_EQ(free_directory.files.data("CONFIG.SYS"), "SET TZ=PST\r\n");
  EXPECT_EQ(free_directory.files.listing(), "CONFIG.SYS CONFIG.snt");

  FakePlatform busy;
  busy.files.directory_locks = false;
  busy.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  busy.files.put("CONFIG.tp1", "another run's copy");
  EXPECT_EQ(rewrite(busy), ".\\CONFIG.tp1: File exists\n");
  EXPECT_EQ(busy.files.data("CONFIG.tp1"), "another run's copy");
  EXPECT_EQ(busy.files.data("CONFIG.SYS"), "SET TZ=OLD\r\n");
  EXPECT_EQ(busy.files.listing(), "CONFIG.SYS CONFIG.tp1");
}

TEST(ConfigTz, ASymbolicLinkAsConfigurationFileIsReadThroughAndItselfBecomesTheBackup) {
  FakePlatform platform;
  platform.files.put("real.sys", ORIGINAL);
  platform.files.put_link("CONFIG.SYS", "real.sys");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), REWRITTEN);
  EXPECT_EQ(platform.files.names["CONFIG.snt"]->type, FileType::symbolic_link);
  EXPECT_EQ(platform.files.names["CONFIG.snt"]->data, "real.sys");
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

TEST(ConfigTz, WithoutTheLockNoBackupIsTakenOver) {
  FakePlatform platform;
  platform.files.directory_locks = false;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.put_hard_link("CONFIG.snt", "CONFIG.SYS");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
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
     {{"sync_directory_of", 1, EIO}},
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
    {"LastDirectorySyncFails",
     {{"sync_directory_of", 2, EIO}},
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
// without hard links, is blocked by a backup. A crash after the run returned
// loses nothing.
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
  return platform.files.operation_number("sync_directory_of") - 1;
}

void crash_after_every_operation(void (*arrange)(FakeFiles&), bool hard_links) {
  FakePlatform uncrashed;
  arrange(uncrashed.files);
  uncrashed.files.put("CONFIG.SYS", CRASH_ORIGINAL, 0700);
  ASSERT_EQ(rewrite(uncrashed), "");
  ASSERT_EQ(uncrashed.files.data("CONFIG.SYS"), CRASH_REWRITTEN);
  const int operations = uncrashed.files.file_operations;
  const int backup_complete = backup_completed_at(uncrashed);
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
      ASSERT_TRUE(config == CRASH_ORIGINAL || config == CRASH_REWRITTEN) << context;
      if (config == CRASH_REWRITTEN || k > operations) {
        EXPECT_EQ(config, CRASH_REWRITTEN) << context;
        EXPECT_EQ(backup, CRASH_ORIGINAL) << context;
      }
      if (backed_up) {
        EXPECT_TRUE(k >= backup_complete ? backup == CRASH_ORIGINAL : is_prefix_of_original(backup))
            << context;
      }
      EXPECT_EQ(rewrite(platform), "") << context;
      const std::string config_after = platform.files.data("CONFIG.SYS");
      EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt") << context;
      if (hard_links) {
        EXPECT_EQ(config_after, CRASH_REWRITTEN) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), CRASH_ORIGINAL) << context;
      } else if (backed_up) {  // blocked by the backup, which stays as it was
        EXPECT_EQ(config_after, config) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), backup) << context;
      } else {
        EXPECT_EQ(config_after, CRASH_REWRITTEN) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), CRASH_ORIGINAL) << context;
      }
    }
  }
}

TEST(ConfigTz, ACrashAfterAnyOperationLeavesTheFileWholeAndOneRerunCompletesIt) {
  crash_after_every_operation([](FakeFiles&) {}, true);
}

TEST(ConfigTz, ACrashAfterAnyOperationOnFatLeavesTheFileWholeAndARerunCompletesOrIsBlocked) {
  crash_after_every_operation(make_fat, false);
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
