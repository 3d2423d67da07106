/*
 * Tests the replacement of the TZ line in CONFIG.SYS on a fake file system that logs calls, can
 * fail a chosen call and can stop after a chosen operation. The sequence under test locks the
 * directory, holds signals, opens the original, clears a leftover CONFIG.tp1, makes the backup
 * CONFIG.snt, writes the new text to CONFIG.tp1 and renames that over CONFIG.SYS. Most tests go
 * through rewrite, which returns the error text, and then look at names, contents and calls. The
 * common rule is that CONFIG.SYS holds either the old text or the complete new one, and that a
 * backup must not be partial.
 */
#include "tzconfig/config_tz.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/fake_platform.h"
#include "tests/support.h"

namespace tarnvale {
namespace {

using testing::FakePlatform;
using testing::MemoryStream;

// Runs the rewrite with CONFIG.SYS in the working directory; returns stderr.
std::string rewrite(FakePlatform& platform, const char* tz = "PST") {
  // An empty environment would leave no boot drive and so no rewrite at all. The value . makes the
  // file .\CONFIG.SYS, the name seen in the messages. Entries set by a test beforehand are kept.
  if (platform.environment_entries.empty()) {
    platform.environment_entries = {"SYSTEM_INI=."};
  }
  char line[LINE_BUFFER_SIZE];
  MemoryStream err;
  update_config_tz(platform, tz, line, err.file());
  return err.text();
}

TEST(ConfigTz, TheCopyFollowsTheTextRulesAndTheOldFileIsTheBackup) {
  FakePlatform platform;
  // The byte 0x1a ends the text: what follows is not copied. A bare line feed becomes a carriage
  // return and line feed, and set tz= is found in lower case but written in capitals. The backup
  // keeps the original bytes, including those behind 0x1a.
  platform.put("CONFIG.SYS", "REM x\nset tz=EST5EDT\r\n\x1aREM gone\r\n");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.data("CONFIG.SYS"), "REM x\r\nSET TZ=PST\r\n");
  EXPECT_EQ(platform.data("CONFIG.snt"), "REM x\nset tz=EST5EDT\r\n\x1aREM gone\r\n");
  EXPECT_EQ(platform.listing(), "CONFIG.SYS CONFIG.snt");
}

// The log without the reads and writes of the copies.
std::vector<std::string> steps(const FakePlatform& platform) {
  std::vector<std::string> kept;
  for (const std::string& call : platform.calls) {
    if (call != "read" && call != "write") {
      kept.push_back(call);
    }
  }
  return kept;
}

TEST(ConfigTz, UnderTheLockTheBackupIsALinkAndTheCompleteCopyTakesTheNameInOneStep) {
  FakePlatform platform;
  platform.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  rewrite(platform);
  // The order carries the guarantees. The lock comes before the look at CONFIG.tp1, so a file
  // found there counts as a leftover and not as another run's work. The backup exists before the
  // new copy is made, and the copy is synced and closed before the rename, so CONFIG.SYS does not
  // come to name unwritten data. Syncing the directory then makes the rename itself durable. The
  // last three steps mirror the first three in reverse.
  EXPECT_EQ(steps(platform),
            (std::vector<std::string>{
                "lock_directory_of .", "hold_signals", "open_for_reading CONFIG.SYS",
                "status_of_file", "status_of_name CONFIG.tp1", "link CONFIG.SYS CONFIG.snt",
                "create_exclusive CONFIG.tp1", "rewind", "set_owner", "set_permissions", "sync",
                "close", "replace CONFIG.tp1 CONFIG.SYS", "sync_directory_of .", "close",
                "release_signals", "close"}));
  EXPECT_FALSE(platform.signals_held);
  EXPECT_EQ(platform.last_lock_wait, 30);
}

TEST(ConfigTz, ABackupAlreadyPresentLeavesEverythingAsItWasAndWritesNothing) {
  FakePlatform platform;
  platform.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  platform.put("CONFIG.snt", "earlier\r\n");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.data("CONFIG.SYS"), "SET TZ=OLD\r\n");
  EXPECT_EQ(platform.data("CONFIG.snt"), "earlier\r\n");
  EXPECT_EQ(platform.listing(), "CONFIG.SYS CONFIG.snt");
  // An existing backup ends the run before a copy is made, and without a message. Overwriting it
  // would lose the earlier original.
  EXPECT_TRUE(platform.calls_starting("create_exclusive").empty());
}

TEST(ConfigTz, TheCopyGetsTheOriginalsOwnerAndBitsAfterItsData) {
  FakePlatform platform;
  // 02640 includes the set-group-ID bit, which a change of owner can clear on Linux. The owner
  // therefore has to be set before the permissions.
  platform.put("CONFIG.SYS", "SET TZ=OLD\r\n", 02640);
  platform.names["CONFIG.SYS"]->owner = 12;
  platform.names["CONFIG.SYS"]->group = 34;
  EXPECT_EQ(rewrite(platform), "");
  const testing::FakeFile& copy = *platform.names["CONFIG.SYS"];
  EXPECT_EQ(copy.data, "SET TZ=PST\r\n");
  EXPECT_EQ(copy.permissions, 02640U);
  EXPECT_EQ(copy.owner, 12U);
  EXPECT_EQ(copy.group, 34U);
  const std::vector<std::string> log = steps(platform);
  const auto owner = std::find(log.begin(), log.end(), "set_owner");
  ASSERT_NE(owner, log.end());
  EXPECT_EQ(*(owner + 1), "set_permissions");
  // The filtered log has no writes, so this searches the full one: the call just before set_owner
  // must be a write, which shows that the data went in first.
  EXPECT_EQ(platform.calls[static_cast<std::size_t>(
                std::find(platform.calls.begin(), platform.calls.end(), "set_owner") -
                platform.calls.begin() - 1)],
            "write");
}

TEST(ConfigTz, AMissingConfigurationFileIsReportedAndNothingCreated) {
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(platform.listing(), "");
  EXPECT_FALSE(platform.signals_held);
}

TEST(ConfigTz, TzAlreadyTheStringOpensNoFile) {
  FakePlatform platform;
  // The first entry whose name matches in either case decides: tz=PST equals the wanted string, so
  // TZ=other is not considered and not even the lock is taken.
  platform.environment_entries = {"tz=PST", "TZ=other", "SYSTEM_INI=."};
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_TRUE(platform.calls.empty());
}

TEST(ConfigTz, AnotherRunHoldingTheLockForThirtySecondsMeansNoChange) {
  FakePlatform platform;
  platform.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  // This is the copy of the run that holds the lock. The one call in the log shows that the
  // waiting run gave up before touching it.
  platform.put("CONFIG.tp1", "another run's copy");
  platform.locked_elsewhere = {"."};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Resource temporarily unavailable\n");
  EXPECT_EQ(platform.last_lock_wait, 30);
  EXPECT_EQ(platform.listing(), "CONFIG.SYS CONFIG.tp1");
  EXPECT_EQ(platform.data("CONFIG.tp1"), "another run's copy");
  EXPECT_EQ(platform.calls, std::vector<std::string>{"lock_directory_of ."});
}

TEST(ConfigTz, WithoutALockTheRewriteGoesOnButRemovesNothingAtTheTemporaryPath) {
  FakePlatform free_directory;
  free_directory.directory_locks = false;
  free_directory.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  EXPECT_EQ(rewrite(free_directory), "");
  EXPECT_EQ(free_directory.data("CONFIG.SYS"), "SET TZ=PST\r\n");
  EXPECT_EQ(free_directory.listing(), "CONFIG.SYS CONFIG.snt");

  // Without a lock a file at CONFIG.tp1 may be the live copy of another run, so it is not cleared
  // and the exclusive creation fails with File exists. No CONFIG.snt may remain either, since a
  // stray backup would block later runs.
  FakePlatform busy;
  busy.directory_locks = false;
  busy.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  busy.put("CONFIG.tp1", "another run's copy");
  EXPECT_EQ(rewrite(busy), ".\\CONFIG.tp1: File exists\n");
  EXPECT_EQ(busy.data("CONFIG.tp1"), "another run's copy");
  EXPECT_EQ(busy.data("CONFIG.SYS"), "SET TZ=OLD\r\n");
  EXPECT_EQ(busy.listing(), "CONFIG.SYS CONFIG.tp1");
}

// The line of 600000 characters makes the copy take more than one read and write, so that the
// failures set for the second call strike in mid-copy.
const std::string ORIGINAL = "REM keep\r\nSET TZ=OLD\r\n" + std::string(600000, 'r') + "\r\n";
const std::string REWRITTEN = "REM keep\r\nSET TZ=PST\r\n" + std::string(600000, 'r') + "\r\n";

// What stands at the temporary path, or at CONFIG.SYS, before the run.
struct NameCase {
  const char* name;
  std::function<void(FakePlatform&)> arrange;
  std::string message;
  std::string listing;
  std::string config;  // what CONFIG.SYS holds afterwards
};

class MeetsANameThere : public ::testing::TestWithParam<NameCase> {};

TEST_P(MeetsANameThere, WithoutWritingThroughIt) {
  FakePlatform platform;
  platform.put("CONFIG.SYS", ORIGINAL);
  // A bait with private permissions: a run that wrote or changed modes through a link at
  // CONFIG.tp1 would alter its data or its 0600.
  platform.put("private", "secret\n", 0600);
  GetParam().arrange(platform);
  EXPECT_EQ(rewrite(platform), GetParam().message);
  EXPECT_EQ(platform.listing(), GetParam().listing);
  EXPECT_EQ(platform.data("private"), "secret\n");
  EXPECT_EQ(platform.names["private"]->permissions, 0600U);
  EXPECT_EQ(platform.data("CONFIG.SYS"), GetParam().config);
  if (platform.exists("CONFIG.snt")) {
    EXPECT_EQ(platform.data("CONFIG.snt"), ORIGINAL);
  }
}

// A file, link or fifo found at CONFIG.tp1 under the lock is removed as a name, so the target of a
// link is untouched and the rewrite goes on. A directory is not removed and ends the run.
// CONFIG.SYS itself must lead to a regular file; a fifo or a directory there is reported and
// stays.
INSTANTIATE_TEST_SUITE_P(
    ConfigTz, MeetsANameThere,
    ::testing::Values(
        NameCase{"LeftoverCopy",
                 [](FakePlatform& p) { p.put("CONFIG.tp1", std::string(5000, 'g')); }, "",
                 "CONFIG.SYS CONFIG.snt private", REWRITTEN},
        NameCase{"SymbolicLinkToAPrivateFile",
                 [](FakePlatform& p) { p.put_link("CONFIG.tp1", "private"); }, "",
                 "CONFIG.SYS CONFIG.snt private", REWRITTEN},
        NameCase{"HardLinkToAPrivateFile",
                 [](FakePlatform& p) { p.put_hard_link("CONFIG.tp1", "private"); }, "",
                 "CONFIG.SYS CONFIG.snt private", REWRITTEN},
        NameCase{"HardLinkToTheConfigurationFile",
                 [](FakePlatform& p) { p.put_hard_link("CONFIG.tp1", "CONFIG.SYS"); }, "",
                 "CONFIG.SYS CONFIG.snt private", REWRITTEN},
        NameCase{"Fifo", [](FakePlatform& p) { p.put_special("CONFIG.tp1", FileType::other); }, "",
                 "CONFIG.SYS CONFIG.snt private", REWRITTEN},
        NameCase{"Directory",
                 [](FakePlatform& p) { p.put_special("CONFIG.tp1", FileType::directory); },
                 ".\\CONFIG.tp1: Is a directory\n", "CONFIG.SYS CONFIG.tp1 private", ORIGINAL},
        NameCase{"ConfigurationFileIsALinkToTheTemporaryName",
                 [](FakePlatform& p) {
                   // The file gets its second name first, then CONFIG.SYS turns into a link to it.
                   // CONFIG.tp1 is now the only direct name of the data, so removing it as a
                   // leftover would destroy the configuration, and the run must stop instead.
                   p.names["CONFIG.tp1"] = p.names["CONFIG.SYS"];
                   p.put_link("CONFIG.SYS", "CONFIG.tp1");
                 },
                 ".\\CONFIG.tp1: File exists\n", "CONFIG.SYS CONFIG.tp1 private", ORIGINAL},
        NameCase{"FifoAsConfigurationFile",
                 [](FakePlatform& p) { p.put_special("CONFIG.SYS", FileType::other); },
                 ".\\CONFIG.SYS: Not a regular file\n", "CONFIG.SYS private", ""},
        NameCase{"DirectoryAsConfigurationFile",
                 [](FakePlatform& p) { p.put_special("CONFIG.SYS", FileType::directory); },
                 ".\\CONFIG.SYS: Is a directory\n", "CONFIG.SYS private", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigTz, ASymbolicLinkAsConfigurationFileIsReadThroughAndItselfBecomesTheBackup) {
  FakePlatform platform;
  platform.put("real.sys", ORIGINAL);
  platform.put_link("CONFIG.SYS", "real.sys");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.data("CONFIG.SYS"), REWRITTEN);
  // The backup is the link itself with its target real.sys, while CONFIG.SYS now holds the new
  // text and real.sys keeps the old.
  EXPECT_EQ(platform.names["CONFIG.snt"]->type, FileType::symbolic_link);
  EXPECT_EQ(platform.names["CONFIG.snt"]->data, "real.sys");
  EXPECT_EQ(platform.data("real.sys"), ORIGINAL);
}

struct FaultCase {
  const char* name;
  // Each entry names a call, which occurrence of it fails, and the error number.
  std::vector<testing::Fault> faults;
  std::string message;
  std::string listing;
  bool rewritten;
};

class SurvivesFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SurvivesFault, WithoutLosingTheConfigurationFile) {
  FakePlatform platform;
  platform.put("CONFIG.SYS", ORIGINAL);
  platform.faults = GetParam().faults;
  EXPECT_EQ(rewrite(platform), GetParam().message);
  EXPECT_EQ(platform.listing(), GetParam().listing);
  EXPECT_EQ(platform.data("CONFIG.SYS"), GetParam().rewritten ? REWRITTEN : ORIGINAL);
  if (platform.exists("CONFIG.snt")) {
    EXPECT_EQ(platform.data("CONFIG.snt"), ORIGINAL);
  }
  EXPECT_FALSE(platform.signals_held);
}

// A failure up to the rename ends with the old file alone, because the copy and the backup are
// both removed; a backup left behind would block the next run. If that removal fails too, two
// messages appear and CONFIG.snt stays. A failed directory sync comes after the rename, so the new
// text is in place despite the message. A refused link stops the run silently, and a refused owner
// does not stop it.
INSTANTIATE_TEST_SUITE_P(
    ConfigTz, SurvivesFault,
    ::testing::Values(
        FaultCase{"DiskFullInMidCopy",
                  {{"write", 2, ENOSPC}},
                  ".\\CONFIG.tp1: No space left on device\n",
                  "CONFIG.SYS",
                  false},
        FaultCase{"ReadFailsInMidCopy",
                  {{"read", 2, EIO}},
                  ".\\CONFIG.SYS: Input/output error\n",
                  "CONFIG.SYS",
                  false},
        FaultCase{"StatusOfTheOpenFileFails",
                  {{"status_of_file", 1, EIO}},
                  ".\\CONFIG.SYS: Input/output error\n",
                  "CONFIG.SYS",
                  false},
        FaultCase{"SyncFails",
                  {{"sync", 1, EIO}},
                  ".\\CONFIG.tp1: Input/output error\n",
                  "CONFIG.SYS",
                  false},
        FaultCase{"CloseOfTheCopyFails",
                  {{"close", 1, EDQUOT}},
                  ".\\CONFIG.tp1: Disk quota exceeded\n",
                  "CONFIG.SYS",
                  false},
        FaultCase{"PermissionsRefused",
                  {{"set_permissions", 1, EACCES}},
                  ".\\CONFIG.tp1: Permission denied\n",
                  "CONFIG.SYS",
                  false},
        FaultCase{"OwnerRefusedIsNoFailure",
                  {{"set_owner", 1, EPERM}},
                  "",
                  "CONFIG.SYS CONFIG.snt",
                  true},
        FaultCase{"CreatingTheCopyFails",
                  {{"create_exclusive", 1, EACCES}},
                  ".\\CONFIG.tp1: Permission denied\n",
                  "CONFIG.SYS",
                  false},
        FaultCase{"LinkRefused", {{"link", 1, EXDEV}}, "", "CONFIG.SYS", false},
        FaultCase{"ReplaceFailsAndTheBackupGoesAgain",
                  {{"replace", 1, EIO}},
                  ".\\CONFIG.SYS: Input/output error\n",
                  "CONFIG.SYS",
                  false},
        FaultCase{"RemovingTheBackupFailsToo",
                  {{"replace", 1, EIO}, {"DosDelete", 1, EROFS}},
                  ".\\CONFIG.SYS: Input/output error\n.\\CONFIG.snt: Read-only file system\n",
                  "CONFIG.SYS CONFIG.snt",
                  false},
        FaultCase{"DirectorySyncFails",
                  {{"sync_directory_of", 1, EIO}},
                  ".\\CONFIG.SYS: Input/output error\n",
                  "CONFIG.SYS CONFIG.snt",
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// A FAT file system: no hard links, no Unix modes, every file 0700.
void make_fat(FakePlatform& platform) {
  platform.hard_links = false;
  platform.unix_modes = false;
  platform.created_permissions = 0700;
}

TEST(ConfigTz, WithoutHardLinksTheBackupIsACompleteCopyGivenItsNameWhenOnDisk) {
  FakePlatform platform;
  make_fat(platform);
  platform.put("CONFIG.SYS", ORIGINAL, 0700);
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.data("CONFIG.SYS"), REWRITTEN);
  EXPECT_EQ(platform.data("CONFIG.snt"), ORIGINAL);
  EXPECT_EQ(platform.listing(), "CONFIG.SYS CONFIG.snt");
  // CONFIG.tp1 serves twice: first for the backup copy, then for the new text. CONFIG.snt thus
  // appears only once the copy is complete, where writing under that name directly could leave a
  // partial backup after a crash.
  EXPECT_EQ(
      platform.calls_starting("replace"),
      (std::vector<std::string>{"replace CONFIG.tp1 CONFIG.snt", "replace CONFIG.tp1 CONFIG.SYS"}));
}

struct FatCase {
  const char* name;
  unsigned original_permissions;
  std::vector<testing::Fault> faults;
  std::string message;
};

class OnFat : public ::testing::TestWithParam<FatCase> {};

TEST_P(OnFat, AFailedBackupCopyChangesNothing) {
  FakePlatform platform;
  make_fat(platform);
  platform.put("CONFIG.SYS", ORIGINAL, GetParam().original_permissions);
  platform.faults = GetParam().faults;
  EXPECT_EQ(rewrite(platform), GetParam().message);
  EXPECT_EQ(platform.listing(), "CONFIG.SYS");
  EXPECT_EQ(platform.data("CONFIG.SYS"), ORIGINAL);
}

// New files get 0700 here and modes cannot be narrowed, so a backup of a 0400 original would be
// open to more access than the original, and the run refuses. Messages name CONFIG.snt, which the
// copy was to become, and not CONFIG.tp1. If the copy cannot even be created the run ends without
// a message, as with a refused link.
INSTANTIATE_TEST_SUITE_P(ConfigTz, OnFat,
                         ::testing::Values(FatCase{"CopyWiderThanThePrivateOriginal",
                                                   0400,
                                                   {},
                                                   ".\\CONFIG.snt: Function not implemented\n"},
                                           FatCase{"DiskFullInTheBackup",
                                                   0700,
                                                   {{"write", 1, ENOSPC}},
                                                   ".\\CONFIG.snt: No space left on device\n"},
                                           FatCase{"RenamingTheBackupFails",
                                                   0700,
                                                   {{"replace", 1, EIO}},
                                                   ".\\CONFIG.snt: Input/output error\n"},
                                           FatCase{"CreatingTheBackupCopyIsARefusal",
                                                   0700,
                                                   {{"create_exclusive", 1, EACCES}},
                                                   ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever moment the run dies at, CONFIG.SYS is whole: the original, or the
// complete rewrite with the original as backup. The next run cleans up.
void crash_after_every_operation(void (*arrange)(FakePlatform&)) {
  FakePlatform uncrashed;
  arrange(uncrashed);
  uncrashed.put("CONFIG.SYS", ORIGINAL, 0700);
  rewrite(uncrashed);
  ASSERT_EQ(uncrashed.data("CONFIG.SYS"), REWRITTEN);
  // The undisturbed run tells how many operations there are, so the loop can stop after each one
  // from the first to the last.
  const int operations = uncrashed.file_operations;
  for (int k = 1; k <= operations; ++k) {
    FakePlatform platform;
    arrange(platform);
    platform.put("CONFIG.SYS", ORIGINAL, 0700);
    platform.crash_after = k;
    rewrite(platform);
    const std::string config = platform.data("CONFIG.SYS");
    EXPECT_TRUE(config == ORIGINAL || config == REWRITTEN) << "crash after " << k;
    // Remembered before the second run, which may create a backup itself. A crash straight after
    // the backup is made leaves the old text with backed_up true, and the second run then keeps
    // that text.
    const bool backed_up = platform.exists("CONFIG.snt");
    if (backed_up) {
      EXPECT_EQ(platform.data("CONFIG.snt"), ORIGINAL) << "crash after " << k;
    } else {
      // No backup means the rename over CONFIG.SYS cannot have happened yet.
      EXPECT_EQ(config, ORIGINAL) << "crash after " << k;
    }
    platform.restart();
    EXPECT_EQ(rewrite(platform), "") << "crash after " << k;
    // CONFIG.tp1 has to be gone even where a backup blocks the rewrite, so clearing the leftover
    // may not depend on the rewrite going ahead.
    EXPECT_EQ(platform.listing(), "CONFIG.SYS CONFIG.snt") << "crash after " << k;
    EXPECT_EQ(platform.data("CONFIG.snt"), ORIGINAL) << "crash after " << k;
    // A backup left by the crash blocks the rewrite, as any backup does.
    EXPECT_EQ(platform.data("CONFIG.SYS"), backed_up ? config : REWRITTEN) << "crash after " << k;
  }
}

TEST(ConfigTz, ACrashAfterAnyOperationLeavesTheFileWholeWithHardLinks) {
  crash_after_every_operation([](FakePlatform&) {});
}

TEST(ConfigTz, ACrashAfterAnyOperationLeavesTheFileWholeOnFat) {
  crash_after_every_operation(make_fat);
}

struct PathCase {
  const char* name;
  std::vector<std::string> environment;
  const char* opened;  // null: no file is opened
};

class FindsTheBootDrive : public ::testing::TestWithParam<PathCase> {};

TEST_P(FindsTheBootDrive, FromTheEnvironment) {
  FakePlatform platform;
  // No CONFIG.SYS exists here, so opening fails and the message reveals the path that was built.
  platform.environment_entries = GetParam().environment;
  const std::string err = rewrite(platform);
  const std::vector<std::string> opened = platform.calls_starting("open_for_reading");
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

TEST(ConfigTz, AFileErrorWithoutANameIsTheTextAlone) {
  MemoryStream named;
  MemoryStream unnamed;
  report_file_error(named.file(), "C:\\CONFIG.SYS", "No such file or directory");
  // An empty name drops the colon and blank as well.
  report_file_error(unnamed.file(), "", "No such file or directory");
  EXPECT_EQ(named.text(), "C:\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(unnamed.text(), "No such file or directory\n");
}

}  // namespace
}  // namespace tarnvale
