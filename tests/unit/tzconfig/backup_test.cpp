// The backup: a second name, or a complete copy with the original's time;
// an existing one blocks the rewrite in silence, unless the recovery test
// takes over what a killed run left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "dostext/block_io.h"
#include "tests/unit/tzconfig/rewrite_fixture.h"

namespace tarnvale {
namespace {

using namespace testing;  // the doubles and the rewrite's fixture

TEST(Backup, ABackupAlreadyPresentLeavesEverythingAsItWasInSilence) {
  // An occupied backup name has to be respected both where the backup would be a second name and
  // where it would be a copy.
  for (const bool hard_links : {true, false}) {
    FakePlatform platform;
    platform.files.hard_links = hard_links;
    platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
    // These 9 bytes cannot pass for a complete copy of the 12 in CONFIG.SYS, so the recovery test
    // has nothing to take over.
    platform.files.put("CONFIG.snt", "earlier\r\n");
    EXPECT_EQ(rewrite(platform), "") << hard_links;
    EXPECT_EQ(platform.files.data("CONFIG.SYS"), "SET TZ=OLD\r\n") << hard_links;
    EXPECT_EQ(platform.files.data("CONFIG.snt"), "earlier\r\n") << hard_links;
    EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt") << hard_links;
  }
}

TEST(Backup, ASymbolicLinkAsConfigurationFileIsReadThroughAndItselfBecomesTheBackup) {
  FakePlatform platform;
  platform.files.put("real.sys", ORIGINAL);
  platform.files.put_link("CONFIG.SYS", "real.sys");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), REWRITTEN);
  const testing::FakeFile* backup = platform.files.file("CONFIG.snt");
  ASSERT_NE(backup, nullptr);
  // The backup is a second name of the link, so its data is the link's text. The rename then
  // replaces only the name CONFIG.SYS, and real.sys, which the link still points to, keeps the
  // original bytes.
  EXPECT_EQ(backup->type, FileType::symbolic_link);
  EXPECT_EQ(backup->data, "real.sys");
  EXPECT_EQ(platform.files.data("real.sys"), ORIGINAL);
}

// An earlier run killed between its backup and its rename left CONFIG.snt as
// a second name of CONFIG.SYS: under the lock this run takes it over.
TEST(Backup, ABackupThatIsTheConfigurationFileItselfIsTakenOverUnderTheLock) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  // Both names share one file until the rename gives CONFIG.SYS a new one; CONFIG.snt is then left
  // as the only name of the old data.
  platform.files.put_hard_link("CONFIG.snt", "CONFIG.SYS");
  // The working copy a killed run left behind. The listing below shows that it neither stops this
  // run nor outlives it.
  platform.files.put("CONFIG.tp1", "half a copy");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), REWRITTEN);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
}

// Removing a second name loses nothing, because CONFIG.SYS still names the same data. With the
// name gone, a later run finds no backup in its way. A backup that is a separate copy is treated
// differently: it stays.
TEST(Backup, ATakenOverBackupGoesAgainWhenTheRenameFails) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  platform.files.put_hard_link("CONFIG.snt", "CONFIG.SYS");
  platform.files.faults = {{"replace", 1, EIO}};
  EXPECT_EQ(rewrite(platform), ".\\CONFIG.SYS: Input/output error\n");
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
}

// One way for the rewrite to fail where the backup has to be a copy. The message names the file
// whose call failed, which need not be CONFIG.SYS.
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
  // Both the working copy and a backup begun by this run must be gone again. A half-written
  // CONFIG.snt left behind would block later runs in silence.
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
}

// A fault gives a call, the occurrence that fails and the error: {"status_of_file CONFIG.tp1", 2,
// EIO} lets the first look at the working copy pass and fails the second. The first case sets no
// fault: there the original's bits alone decide, 0400 being refused where 0700 goes through.
INSTANTIATE_TEST_SUITE_P(Backup, OnFat,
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

TEST(Backup, WithoutHardLinksTheBackupIsACompleteCopyMadeUnderItsOwnName) {
  FakePlatform platform;
  make_fat(platform.files);
  platform.files.put("CONFIG.SYS", ORIGINAL, 0700);
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), REWRITTEN);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  // The working copy comes first and the backup second. The backup is created directly under its
  // final name, so the only rename is the one that puts the new file in place.
  EXPECT_EQ(
      platform.log.starting("create_exclusive"),
      (std::vector<std::string>{"create_exclusive CONFIG.tp1", "create_exclusive CONFIG.snt"}));
  EXPECT_EQ(platform.log.starting("replace"),
            std::vector<std::string>{"replace CONFIG.tp1 CONFIG.SYS"});
}

// The original's time comes after the data and before the sync; where the
// file system keeps its own times the backup keeps its own.
TEST(Backup, WithoutHardLinksTheBackupCopyHasTheOriginalsTimeWhereItCan) {
  for (const bool file_times : {true, false}) {
    FakePlatform platform;
    make_fat(platform.files);
    platform.files.file_times = file_times;
    platform.files.put("CONFIG.SYS", ORIGINAL, 0700);
    // Taken before the run, because afterwards CONFIG.SYS names the new file with a time of its
    // own.
    const std::int64_t original_time = platform.files.names["CONFIG.SYS"]->modified;
    EXPECT_EQ(rewrite(platform), "");
    EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL);
    const testing::FakeFile* backup = platform.files.file("CONFIG.snt");
    ASSERT_NE(backup, nullptr);
    // Compares two truth values: the times must agree where the file system keeps a given time,
    // and must differ where it does not.
    EXPECT_EQ(backup->modified == original_time, file_times);
    const std::vector<std::string> log = platform.log.calls;
    // The call is expected in the log in both rounds, since the rewrite learns that times are not
    // kept only by trying to set one.
    const auto timed = std::find(log.begin(), log.end(), "set_modified_time CONFIG.snt");
    ASSERT_NE(timed, log.end());
    // A write after this point would give the file a new modification time and undo the setting.
    EXPECT_EQ(std::find(timed, log.end(), "write CONFIG.snt"), log.end());
    // When nothing is found, find returns the end of its range, here `timed` itself; being
    // different means that data was written before the time was set.
    EXPECT_NE(std::find(log.begin(), timed, "write CONFIG.snt"), timed);
    EXPECT_LT(timed, std::find(log.begin(), log.end(), "sync CONFIG.snt"));
  }
}

TEST(Backup, WithoutHardLinksABackupMadeMeanwhileByAnotherProgramIsKept) {
  FakePlatform platform;
  make_fat(platform.files);
  platform.files.put("CONFIG.SYS", ORIGINAL, 0700);
  // The other program's file appears as the rewrite is about to create its backup, later than an
  // earlier look at the name could notice. Only the exclusive create can catch it.
  platform.files.intrusions = {
      {"create_exclusive CONFIG.snt", 1, [](FakeFiles& f) { f.put("CONFIG.snt", "theirs\r\n"); }}};
  EXPECT_EQ(rewrite(platform), "");
  // The working copy has been removed, although the run ends without a message.
  EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), "theirs\r\n");
}

// A complete copy left by a run killed before its rename, or a `cp -p` of
// CONFIG.SYS: the original's bytes and time under the backup name.
void arrange_complete_copy(FakeFiles& files) {
  files.hard_links = false;
  files.put("CONFIG.SYS", ORIGINAL);
  // put_copy carries over the time together with the bytes. Both are needed: the same bytes stored
  // with put have another time and do not count as a complete copy.
  files.put_copy("CONFIG.snt", "CONFIG.SYS");
}

// One run that finds a complete copy waiting; `rewritten` says whether CONFIG.SYS must hold the
// new text at the end or still the original.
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
  // The log is searched too, so that even an attempted delete would show. A complete copy may be
  // the user's own, so unlike a second name it stays when the rewrite fails.
  EXPECT_TRUE(platform.log.starting("DosDelete CONFIG.snt").empty());
}

// In the second case the look at the target fails with EIO, yet the message speaks of a change: a
// check that cannot be made counts as a change, and the rename is not attempted on a guess.
INSTANTIATE_TEST_SUITE_P(Backup, ACompleteBackupCopy,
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
  // Runs after real.sys and CONFIG.SYS have been given the original text, and may replace either.
  void (*arrange)(FakeFiles&);
};

class AnotherBackup : public ::testing::TestWithParam<ForeignBackupCase> {};

TEST_P(AnotherBackup, BlocksTheRewriteInSilence) {
  FakePlatform platform;
  platform.files.hard_links = false;
  platform.files.put("real.sys", ORIGINAL);
  platform.files.put("CONFIG.SYS", ORIGINAL);
  GetParam().arrange(platform.files);
  // Taken after the arrangement, as some cases add a further name or turn CONFIG.SYS into a link.
  const std::string listing = platform.files.listing();
  const std::string backup = platform.files.data("CONFIG.snt");
  EXPECT_EQ(rewrite(platform), "");
  EXPECT_EQ(platform.files.listing(), listing);
  EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL);
  EXPECT_EQ(platform.files.data("CONFIG.snt"), backup);
}

// Each row misses a takeover by one condition. The backup would have to match in size, in every
// byte and in time down to the nanosecond, and be a plain file itself, or else be a second name of
// CONFIG.SYS itself.
INSTANTIATE_TEST_SUITE_P(
    Backup, AnotherBackup,
    ::testing::Values(ForeignBackupCase{"OtherBytesOfTheSameSizeAndTime",
                                        [](FakeFiles& f) {
                                          f.put_copy("CONFIG.snt", "CONFIG.SYS");
                                          // Writing to the stored data directly leaves size and
                                          // time as they were, so only a comparison of the bytes
                                          // can notice it.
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
                                          // Makes sure that the changed byte exists and lies in
                                          // neither the first block nor the end of the data. With
                                          // a shorter original the case would no longer test what
                                          // its name says.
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
                                          // The copy behind the link would qualify, but the name
                                          // CONFIG.snt is looked at without following it, and a
                                          // link is not a copy.
                                          f.put_copy("copy.sys", "CONFIG.SYS");
                                          f.put_link("CONFIG.snt", "copy.sys");
                                        }},
                      ForeignBackupCase{"AnotherNameOfTheDataCONFIGSYSReads",
                                        [](FakeFiles& f) {
                                          // CONFIG.SYS becomes a link to real.sys and CONFIG.snt a
                                          // second name of real.sys. Reading either gives the same
                                          // file, yet CONFIG.snt is not a second name of the link,
                                          // which is what the rename would replace.
                                          f.put_link("CONFIG.SYS", "real.sys");
                                          f.put_hard_link("CONFIG.snt", "real.sys");
                                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// Each call of the test that decides a takeover, failing in its turn: no
// takeover, nothing of the other program's removed, and the failure said
// with the path whose call failed.
TEST(Backup, AFailedCallOfTheRecoveryTestTakesNothingOverAndSaysWhy) {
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
    // A run without faults, made only to learn which calls this arrangement leads to and in what
    // order.
    FakePlatform uncrashed;
    arrangement.arrange(uncrashed.files);
    rewrite(uncrashed);
    // The recovery test lies between the attempt to link and the first sync of the directory. If
    // these were operations 10 and 16, the loop would fail 11 to 15 in turn, each in a fresh
    // platform.
    const int first = uncrashed.files.operation_number("link");
    const int last = uncrashed.files.operation_number("sync_directory");
    // At least one call must lie between the two; otherwise the loop would run zero times and the
    // test would pass without checking anything.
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
      // A failure is reported under the file its call names, except that a failed status_of_name
      // is put down to the backup even when it looked at CONFIG.SYS. rfind with position 0 matches
      // only at the start of the text. So "status_of_name CONFIG.SYS" expects .\CONFIG.snt, while
      // other calls on CONFIG.SYS expect .\CONFIG.SYS.
      const std::string path =
          call.find("CONFIG.SYS") != std::string::npos && call.rfind("status_of_name", 0) != 0
              ? ".\\CONFIG.SYS"
              : ".\\CONFIG.snt";
      EXPECT_EQ(rewrite(platform), path + ": Input/output error\n") << context;
      // Here even a second name stays, unlike after a failed rename: the takeover was never
      // decided, so the backup still counts as someone else's. Only the working copy is cleared
      // away.
      EXPECT_EQ(platform.files.listing(), "CONFIG.SYS CONFIG.snt") << context;
      EXPECT_EQ(platform.files.data("CONFIG.SYS"), ORIGINAL) << context;
      EXPECT_EQ(platform.files.data("CONFIG.snt"), ORIGINAL) << context;
    }
  }
}

}  // namespace
}  // namespace tarnvale
