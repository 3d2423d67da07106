// The whole rewrite: the sequence, the lock, the boot drive, a crash after
// each step and a fault at each call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/tzconfig/rewrite_fixture.h"
#include "tzconfig/config_tz.h"

namespace tarnvale {
namespace {

using namespace testing;  // the doubles and the rewrite's fixture

// Runs the complete rewrite on an in-memory platform and judges it by the error text it returns,
// the files it leaves and the calls it logs. A test arranges files, environment and faults on a
// fresh FakePlatform, calls rewrite() and then reads the results from that same platform, so
// arrangements must precede the call. Tables of faults check that a failed run takes back what it
// made. The crash test first counts the operations of an undisturbed run, then stops a new run
// after each of them and restarts on every disk that could remain.
TEST(ConfigTz, TheCopyFollowsTheTextRulesAndTheOldFileIsTheBackup) {
  FakePlatform platform;
  // One input for three rules: a bare \n becomes \r\n, the name TZ is found in lower case and
  // written back in capitals, and the text ends at the 0x1a byte. The R after \x1a is no hex
  // digit, so the escape stops where it should.
  platform.files.put("CONFIG.SYS", "REM x\nset tz=EST5EDT\r\n\x1aREM gone\r\n");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), "REM x\r\nSET TZ=PST\r\n");
  // The backup keeps the bare \n and the text behind 0x1a, for it is the old file itself under a
  // second name and not a converted copy.
  EXPECT_EQ(platform.files.data("CONFIG.snt"), "REM x\nset tz=EST5EDT\r\n\x1aREM gone\r\n");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
}

// The log without the reads and writes of the copies.
std::vector<std::string> steps(const FakePlatform& platform) {
  std::vector<std::string> kept;
  for (const std::string& call : platform.log.calls) {
    // The blank belongs to the prefix, so a longer call name that merely begins with read or write
    // would be kept. Reads and writes are left out because their number depends on the file's size
    // and the buffer, not on the order under test.
    if (call.rfind("read ", 0) != 0 && call.rfind("write ", 0) != 0) {
      kept.push_back(call);
    }
  }
  return kept;
}

// The order carries the guarantee. The lock comes before any look at CONFIG.tp1, since that name
// may be another run's copy. The copy is synced and closed before the backup is linked, and the
// directory is synced before the replace, so the old file has a lasting second name when
// CONFIG.SYS changes hands. The name is compared with the open file directly before the replace,
// which keeps the time for an unnoticed change short. Closing the directory comes last, so the
// lock covers everything.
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
  // The lock is free here, so this is the limit the run asked for, not time it spent.
  EXPECT_EQ(platform.files.last_lock_wait, 30);
}

TEST(ConfigTz, AMissingConfigurationFileIsReportedAndNothingCreated) {
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(platform.files.listing(), "");
  // The run gives up after signals were held, so the early way out has to release them too.
  EXPECT_FALSE(platform.process.signals_held);
}

// TZ equal to the string, by its first entry and letter for letter, is the
// one reason to leave the file alone unread.
TEST(ConfigTz, OnlyATzThatIsTheStringLeavesTheFileUnread) {
  // The name matches in any case, the value exactly, and the first match decides. With tz=PST
  // before TZ=other the first entry equals PST and the file stays unread; with TZ=EST before
  // TZ=PST the first differs and the later one does not count. TZX=PST is another name altogether.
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
    // Replaces the whole environment, so each case brings its own SYSTEM_INI. Without it no file
    // would be looked for, and an untouched CONFIG.SYS would prove nothing about TZ.
    platform.process.environment_entries = c.environment;
    EXPECT_EQ(rewrite(platform), "");
    EXPECT_EQ(platform.files.data("CONFIG.SYS"), c.rewritten ? "SET TZ=PST\r\n" : "SET TZ=OLD\r\n")
        << c.environment[0];
    // Left alone means no logged call at all: not even the directory is opened or locked.
    EXPECT_EQ(platform.log.calls.empty(), !c.rewritten) << c.environment[0];
  }
}

TEST(ConfigTz, AnotherRunHoldingTheLockForThirtySecondsMeansNoChange) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  // Looks just like a leftover, which a run with the lock would remove. Without the lock it may be
  // a copy still being written, so it has to survive.
  platform.files.put("CONFIG.tp1", "another run's copy");
  platform.files.locked_elsewhere = {"."};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Resource temporarily unavailable\n");
  EXPECT_EQ(platform.files.last_lock_wait, 30);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.tp1");
  EXPECT_EQ(platform.files.data("CONFIG.tp1"), "another run's copy");
  // Signals are not held yet when the lock is refused, so closing the directory is the only thing
  // left to undo.
  EXPECT_EQ(platform.log.calls,
            (std::vector<std::string>{"open_directory_of .", "lock .", "close ."}));
}

// A run that cannot hold the lock rewrites nothing, whatever stands at the
// paths: it says why with the configuration path and creates, removes and
// renames nothing. Another run could otherwise remove its copy as a
// leftover, or it rename another's half-made copy over CONFIG.SYS.
struct NoLockCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*arrange)(FakeFiles&);
  std::string message;
};

class WithoutTheLock : public ::testing::TestWithParam<NoLockCase> {};

TEST_P(WithoutTheLock, NothingIsRewrittenAndTheReasonIsSaid) {
  using Arrange = void (*)(FakeFiles&);
  // Four states in which a run with the lock would act differently: nothing left over, a copy at
  // the temporary name, a backup that is a hard link to CONFIG.SYS, and a backup that is a copy
  // because the file system has no hard links.
  const Arrange leftovers[] = {[](FakeFiles&) {},
                               [](FakeFiles& f) { f.put("CONFIG.tp1", "another run's copy"); },
                               [](FakeFiles& f) { f.put_hard_link("CONFIG.snt", "CONFIG.SYS"); },
                               [](FakeFiles& f) {
                                 f.hard_links = false;
                                 f.put_copy("CONFIG.snt", "CONFIG.SYS");
                               }};
  int arrangement = 0;
  for (const auto& leftover : leftovers) {
    // Names the failing combination: "ALockThatFails #1" is the EIO case with another run's copy
    // at CONFIG.tp1.
    const std::string context = GetParam().name + std::string(" #") + std::to_string(arrangement++);
    FakePlatform platform;
    platform.files.put("CONFIG.SYS", ORIGINAL);
    // Comes after CONFIG.SYS is put there, because two of the arrangements link to it or copy it.
    leftover(platform.files);
    GetParam().arrange(platform.files);
    // Taken after both arrangements and before the run, so the comparison below holds for whatever
    // they set up.
    const std::string listing = platform.files.listing();
    const std::string others =
        platform.files.data("CONFIG.tp1") + platform.files.data("CONFIG.snt");
    EXPECT_EQ(rewrite(platform), GetParam().message) << context;
    EXPECT_EQ(platform.files.listing(), listing) << context;
    EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << context;
    EXPECT_EQ(platform.files.data("CONFIG.tp1") + platform.files.data("CONFIG.snt"), others)
        << context;
    // The files alone would not show a call that failed or was undone again, so the log is
    // searched as well.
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

struct FaultCase {
  const char* name;
  // A call, with or without its file name, then which occurrence fails and with what error.
  // {"sync_directory", 2, EIO} spares the sync after the backup and hits the one after the
  // replace.
  std::vector<testing::Fault> faults;
  std::string message;
  std::string listing;
  // Not the same as an empty message: when the last directory sync fails, CONFIG.SYS is already
  // the new file and the error is reported all the same.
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
  // Whether a backup remains depends on the case, but one that does must be the original in full.
  if (platform.files.exists("CONFIG.snt")) {
    EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
  }
  EXPECT_FALSE(platform.process.signals_held);
}

// The table is kept apart from the next one because WithABackupPresent runs it again; a fault
// belongs here only if it strikes before the backup is made.
INSTANTIATE_TEST_SUITE_P(BeforeTheBackup, SurvivesFault, ::testing::ValuesIn(BEFORE_THE_BACKUP),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(FromTheBackupOn, SurvivesFault, ::testing::ValuesIn(FROM_THE_BACKUP_ON),
                         [](const auto& info) { return std::string(info.param.name); });

class WithABackupPresent : public ::testing::TestWithParam<FaultCase> {};

// A run blocked by a backup it did not make ends without a message, as the crash test below shows,
// so an earlier failure must not get lost in that silence. The messages are those of the runs
// without a backup.
TEST_P(WithABackupPresent, AFailureIsStillReported) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.put("CONFIG.snt", "earlier\r\n");
  platform.files.faults = GetParam().faults;
  EXPECT_EQ(rewrite(platform), GetParam().message);
  // Written out here instead of taken from the case, whose listing assumes that no backup stood
  // there at the start.
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), "earlier\r\n");
}

INSTANTIATE_TEST_SUITE_P(ConfigTz, WithABackupPresent, ::testing::ValuesIn(BEFORE_THE_BACKUP),
                         [](const auto& info) { return std::string(info.param.name); });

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

// The long line gives 100024 bytes, so a crash can fall into the middle of a copy. Original and
// rewrite have the same length, which means that only their contents tell them apart.
const std::string CRASH_ORIGINAL = "REM keep\r\nSET TZ=OLD\r\n" + std::string(100000, 'r') + "\r\n";
const std::string CRASH_REWRITTEN =
    "REM keep\r\nSET TZ=PST\r\n" + std::string(100000, 'r') + "\r\n";

bool is_prefix_of_original(const std::string& text) {
  // Looks at position 0 alone. An empty text counts as a prefix, so a backup that was created but
  // not yet written passes.
  return CRASH_ORIGINAL.rfind(text, 0) == 0;
}

// The file operation that completed the run's backup (from 1): the one
// before the first directory sync, which only a backup step that succeeded
// reaches.
int backup_completed_at(const FakePlatform& platform) {
  // Needs a run that got as far as the sync: if that was operation 20, the backup was complete
  // after 19. The caller takes it from a run that ended without an error.
  return platform.files.operation_number("sync_directory") - 1;
}

// For each crash point k and each disk that may remain, judges the state found, then reruns on it
// and judges the result. hard_links merely selects the expectations and changes nothing on the
// platform, so it must agree with what arrange sets up.
void crash_after_every_operation(void (*arrange)(FakeFiles&), bool hard_links) {
  FakePlatform uncrashed;
  // Runs before CONFIG.SYS is created, so that properties of the file system already apply to that
  // file. The crashing runs below repeat this order, otherwise their operations would not match
  // the count taken here.
  arrange(uncrashed.files);
  uncrashed.files.put("CONFIG.SYS", CRASH_ORIGINAL, 0700);
  // Asserted, because the number of operations and the point of the backup mean nothing if this
  // run did not finish.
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
    // 0 means no crash: with 40 operations k goes up to 41, and that last pass lets the run
    // return.
    platform.files.crash_after = k <= operations ? k : 0;
    // The message is ignored, since a run cut off by a crash has nobody to report to; the disk is
    // what counts.
    rewrite(platform);
    // What was not yet synced may or may not have reached the disk, so one crash can leave several
    // disks. They are collected first because the loop restarts this same platform on each and the
    // rerun changes its files.
    const std::vector<FakeDisk> outcomes = platform.files.crash_outcomes();
    for (std::size_t o = 0; o < outcomes.size(); ++o) {
      const std::string context = "crash after " + std::to_string(k) + ", outcome " +
                                  std::to_string(o) + " of " + std::to_string(outcomes.size());
      platform.restart();
      platform.files.restart_on(outcomes[o]);
      const std::string config = platform.files.data("CONFIG.SYS");
      const std::string backup = platform.files.data("CONFIG.snt");
      const bool backed_up = platform.files.exists("CONFIG.snt");
      // Without hard links a rerun recognises its own backup by equal contents and an equal time.
      // The existence test comes first, as names[] on a missing name would add an entry with no
      // file behind it.
      const bool complete_copy = !hard_links && backed_up && backup == CRASH_ORIGINAL &&
                                 config == CRASH_ORIGINAL &&
                                 platform.files.names["CONFIG.snt"]->modified ==
                                     platform.files.names["CONFIG.SYS"]->modified;
      // The rule everything else rests on: never a missing, empty or partly written CONFIG.SYS. A
      // failure ends the whole helper, not just this outcome.
      ASSERT_TRUE(config == CRASH_ORIGINAL || config == CRASH_REWRITTEN) << context;
      // Once the new text is visible, the old one must be complete in the backup. The first check
      // only has force after a run that returned, where the rewrite may no longer be lost.
      if (config == CRASH_REWRITTEN || k > operations) {
        EXPECT_EQ(config, CRASH_REWRITTEN) << context;
        EXPECT_EQ(backup, CRASH_ORIGINAL) << context;
      }
      if (backed_up) {
        // Until the backup is complete it may be cut off anywhere; from that operation on nothing
        // less than the whole original will do.
        EXPECT_TRUE(k >= backup_complete ? backup == CRASH_ORIGINAL : is_prefix_of_original(backup))
            << context;
      }
      // The rename half on disk: the copy under both names. The open file
      // is never removed at the temporary name, so the rerun says so.
      const testing::FakeFile* temporary = platform.files.file("CONFIG.tp1");
      // Compares the files themselves, not their contents. The null test keeps a missing temporary
      // name from counting as a match.
      const bool half_renamed =
          temporary != nullptr && temporary == platform.files.file("CONFIG.SYS");
      // The old text lives on in the backup alone here, so all three names must stay as they are.
      // The usual expectations for a rerun do not apply, hence the continue.
      if (half_renamed) {
        EXPECT_EQ(config, CRASH_REWRITTEN) << context;
        EXPECT_EQ(rewrite(platform), ".\\CONFIG.tp1: File exists\n") << context;
        EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt CONFIG.tp1") << context;
        EXPECT_EQ(platform.files.data("CONFIG.SYS"), CRASH_REWRITTEN) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), CRASH_ORIGINAL) << context;
        continue;
      }
      // Empty even when a backup blocks the rerun: this is no error, and only the contents
      // compared below show which way it went.
      EXPECT_EQ(rewrite(platform), "") << context;
      const std::string config_after = platform.files.data("CONFIG.SYS");
      EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt") << context;
      taken_over += complete_copy ? 1 : 0;
      if (hard_links) {
        EXPECT_EQ(config_after, CRASH_REWRITTEN) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), CRASH_ORIGINAL) << context;
      } else if (backed_up && !complete_copy) {  // blocked by the backup, which stays
        // Holds for two states: the original beside a partial or unrecognised backup, and a
        // finished rewrite beside the original. The second is not a complete_copy because
        // CONFIG.SYS has already changed.
        EXPECT_EQ(config_after, config) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), backup) << context;
      } else {
        EXPECT_EQ(config_after, CRASH_REWRITTEN) << context;
        EXPECT_EQ(platform.files.data("CONFIG.snt"), CRASH_ORIGINAL) << context;
      }
    }
  }
  // Keeps the FAT test from passing without having met the case it is for: at least one rerun must
  // have found a complete backup copy. With hard links the count stays 0 by definition.
  EXPECT_EQ(taken_over > 0, !hard_links);
}

TEST(ConfigTz, ACrashAfterAnyOperationLeavesTheFileWholeAndOneRerunCompletesIt) {
  crash_after_every_operation([](FakeFiles&) {}, true);
}

TEST(ConfigTz, ACrashAfterAnyOperationOnFatLeavesTheFileWholeAndARerunCompletesOrIsBlocked) {
  crash_after_every_operation(make_fat, false);
}

// The data only at CONFIG.tp1, CONFIG.SYS a link to it: whatever call
// fails, the data stays, and whatever stopped the run is said.
TEST(ConfigTz, DataOnlyAtTheTemporaryNameSurvivesAFailureOfAnyCall) {
  // Passed to each_single_fault and used for the run itself, so that the faults fit the calls this
  // arrangement leads to.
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
      // Read through both names: the first shows that the data is still there, the second that the
      // link still leads to it.
      EXPECT_EQ(platform.files.data("CONFIG.tp1"), ORIGINAL) << described(fault);
      EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << described(fault);
      // Even a fault that does not stop the run leaves a message, since this arrangement is
      // refused at the temporary name anyway.
      EXPECT_NE(err, "") << described(fault);
    }
  }
}

struct PathCase {
  const char* name;
  std::vector<std::string> environment;
  const char* opened;  // null: no file is opened
};

class FindsTheBootDrive : public ::testing::TestWithParam<PathCase> {};

// No CONFIG.SYS is put on the platform, so the run fails at its first open, and the message and
// the log reveal which path it chose.
TEST_P(FindsTheBootDrive, FromTheEnvironment) {
  FakePlatform platform;
  platform.process.environment_entries = GetParam().environment;
  const std::string err = rewrite(platform);
  const std::vector<std::string> opened = platform.log.starting("open_for_reading");
  if (GetParam().opened == nullptr) {
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(err, "");
  } else {
    // Compared as a whole list: exactly one path is tried, with no second attempt elsewhere.
    EXPECT_EQ(opened, std::vector<std::string>{"open_for_reading " +
                                               testing::fake_name(GetParam().opened)});
    EXPECT_EQ(err, std::string(GetParam().opened) + ": No such file or directory\n");
  }
}

// The path is at most the first two characters of the value followed by \CONFIG.SYS:
// C:\OS2\OS2SYS.INI gives C:\CONFIG.SYS, X gives X\CONFIG.SYS and an empty value just \CONFIG.SYS.
// An empty SYSTEM_INI still counts as found, so GLOSSARY is not consulted even where it stands
// first. In SYSTEM_INI==:x the value is =:x, which gives =:\CONFIG.SYS.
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
