/*
 * Drives run from an argument list to its exit status against a fake platform. A test first
 * scripts the network reply, clock result, environment and files, then calls run_with, and
 * afterwards reads the status, the two captured streams and what the platform recorded. The
 * statuses seen are 0 for success or usage, 1 for a name without an address, 255 for a failed
 * query or unusable reply, 2 for a refused clock, 75 for an unhealthy server and 73 for a failed
 * rewrite.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "tests/support.h"

namespace tarnvale {
namespace {

using testing::FakePlatform;
using testing::MemoryStream;

// 2007-03-21 14:05:09 UTC, daylight time in force, healthy.
const std::string& DAYLIGHT_REPLY = testing::sample_reply();

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Takes the list by value because the program name is inserted in front of it. The platform comes
// by reference, so the caller can inspect the clock, files and call log after the run.
RunResult run_with(FakePlatform& platform, std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "tarnvale");
  MemoryStream out;
  MemoryStream err;
  const int status = run(static_cast<int>(arguments.size()), arguments.data(), platform.parts(),
                         out.file(), err.file());
  return {status, out.text(), err.text()};
}

TEST(Run, UsageEndsTheRunWithStatusZeroBeforeAnyLookup) {
  FakePlatform platform;
  const RunResult result = run_with(platform, {"-s8", "-x"});
  EXPECT_EQ(result.status, 0);
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the usage text to the command line tests.
  EXPECT_EQ(result.out.rfind("TARNVALE: V1.0 21-MAR-2007", 0), 0U);
  EXPECT_TRUE(platform.log.starting("gethostbyname").empty());
}

TEST(Run, IgnoresTheWriteSignalsBeforeItsFirstStage) {
  FakePlatform platform;
  platform.network.reply = DAYLIGHT_REPLY;
  run_with(platform, {"-s8"});
  ASSERT_FALSE(platform.log.calls.empty());
  // front() asks for more than presence: no other logged call may come before this one.
  EXPECT_EQ(platform.log.calls.front(), "ignore_write_signals");
}

// 70 characters is past the 63 the parser holds. The message is the one for a failed lookup, with
// the name uncut, but the log must show that no lookup was made.
TEST(Run, AnOverlongServerNameIsUnresolvableWithoutALookup) {
  FakePlatform platform;
  const std::string name(70, 'n');
  const RunResult result = run_with(platform, {"-s8", name.c_str()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Can't find address for server " + name + "\n");
  EXPECT_TRUE(platform.log.starting("gethostbyname").empty());
}

// -v is given on purpose: even a verbose run has nothing to report when no reply arrived.
TEST(Run, NetworkFailuresEndTheRunWith255AndNothingElse) {
  FakePlatform platform;
  platform.network.connect_error = ECONNREFUSED;
  const RunResult result = run_with(platform, {"-s8", "-v"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(platform.clock.set.empty());
}

TEST(Run, AnUnresolvableNameEndsWithStatusOne) {
  FakePlatform platform;
  platform.network.host.reset();
  const RunResult result = run_with(platform, {"-s8", "nowhere.invalid"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Can't find address for server nowhere.invalid\n");
}

// The reply's 50 means daylight time, so -d7 applies: 14:05:09 UTC less 420 minutes is 07:05:09,
// and the same 420 is handed to the clock as its timezone.
TEST(Run, AHealthyReplySetsTheClockQuietly) {
  FakePlatform platform;
  platform.network.reply = DAYLIGHT_REPLY;
  const RunResult result = run_with(platform, {"-s8", "-d7"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out + result.err, "");
  ASSERT_EQ(platform.clock.set.size(), 1U);
  EXPECT_EQ(platform.clock.set[0].hours, 7);
  EXPECT_EQ(platform.clock.set[0].timezone, 420);
}

// The refusal goes to the error stream and the verbose report still goes to the output with the
// time that was worked out, so status 2 must not cut the run short.
TEST(Run, ARefusedClockSetIsReportedAndEndsWithStatusTwoAfterTheReport) {
  FakePlatform platform;
  platform.network.reply = DAYLIGHT_REPLY;
  platform.clock.result = EPERM;
  const RunResult result = run_with(platform, {"-s8", "-d7", "-v"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "Unable to set the system clock: Operation not permitted\n");
  EXPECT_NE(result.out.find("New time is: 3 21-03-2007 07:05:09 7\n"), std::string::npos);
}

// Any health field but 0 leaves the clock alone, a negative one too.
class UnhealthyServer : public ::testing::TestWithParam<const char*> {};

// The message for an unhealthy server ends without a newline, so the report's first words join it
// on one line; the prefix test pins that.
TEST_P(UnhealthyServer, LeavesTheClockAloneAndTheReportFollowsOnTheSameLine) {
  FakePlatform platform;
  platform.network.reply =
      std::string("\n54180 07-03-21 14:05:09 50 0 ") + GetParam() + " 612.2 UTC(NIST) *\n";
  const RunResult result = run_with(platform, {"-s8", "-d7", "-v"});
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(result.out.rfind("Server is not healthy, time not set.Time message received:\n", 0),
            0U);
  EXPECT_NE(result.out.find("New time is: 3 21-03-2007 07:05:09 7\n"), std::string::npos);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(platform.clock.set.empty());
}

// The cases are named by index because test names may not hold characters such as the signs in
// "-1" and "+3".
INSTANTIATE_TEST_SUITE_P(Run, UnhealthyServer, ::testing::Values("1", "2", "-1", "+3"),
                         [](const auto& info) { return std::to_string(info.index); });

// Split at blanks, dashes and colons, this reply has nine numbers: 54180, 07, 03, 21, 14, 05, 09,
// 50 and 0. The tenth, the health field, is absent, so nothing in the reply may be acted on.
TEST(Run, AReplyOfFewerThanTenFieldsIsRefusedBeforeAnythingIsSetOrWritten) {
  FakePlatform platform;
  platform.network.reply = "\n54180 07-03-21 14:05:09 50 0\n";
  // With this entry and the PST string a rewrite would be possible, which gives the check that no
  // file was opened its meaning.
  platform.process.environment_entries = {"SYSTEM_INI=."};
  const RunResult result = run_with(platform, {"-s8,PST", "-v"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Unrecognised reply from time server.\n");
  EXPECT_TRUE(platform.clock.set.empty());
  EXPECT_TRUE(platform.log.starting("open_for_reading").empty());
}

struct SeasonCase {
  const char* name;
  std::vector<const char*> arguments;
  std::string reply;
  const char* tz_written;  // null: CONFIG.SYS left alone
  int status = 0;
};

class ChoosesTheSeasonsTzString : public ::testing::TestWithParam<SeasonCase> {};

// Where no string is expected, the file must not even be opened. Otherwise CONFIG.SYS holds the
// chosen string and CONFIG.snt holds the old contents as the backup.
TEST_P(ChoosesTheSeasonsTzString, ForTheRewrite) {
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  platform.process.environment_entries = {"SYSTEM_INI=."};
  platform.network.reply = GetParam().reply;
  const RunResult result = run_with(platform, GetParam().arguments);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.err, "");
  if (GetParam().tz_written == nullptr) {
    EXPECT_EQ(platform.files.data("CONFIG.SYS"), "SET TZ=OLD\r\n");
    EXPECT_TRUE(platform.log.starting("open_for_reading").empty());
  } else {
    EXPECT_EQ(platform.files.data("CONFIG.SYS"),
              std::string("SET TZ=") + GetParam().tz_written + "\r\n");
    EXPECT_EQ(platform.files.data("CONFIG.snt"), "SET TZ=OLD\r\n");
  }
}

// The field after the time tells the season, 00 for standard time and 50 for daylight time; the
// two replies differ from each other in that and in the health field.
const char* const STANDARD_REPLY = "\n54180 07-03-21 14:05:09 00 0 0 612.2 UTC(NIST) *\n";
const char* const UNHEALTHY_DAYLIGHT = "\n54180 07-03-21 14:05:09 50 0 2 612.2 UTC(NIST) *\n";
// 2007-11-04 08:59:59 UTC, standard time begins today: still 01:59:59 daylight.
const char* const CHANGE_DAY_BEFORE_TWO = "\n54408 07-11-04 08:59:59 01 0 0 0.0 UTC(NIST) *\n";

// Equal offsets mean standard time all year. "-s8,PST" alone makes both 480, so PST is written
// even on a daylight reply, just as with an explicit -d8. A season whose own string is absent
// never borrows the other's. On the change day, 08:59:59 UTC less 420 minutes is 01:59:59, one
// second before the change, so PDT still holds.
INSTANTIATE_TEST_SUITE_P(
    Run, ChoosesTheSeasonsTzString,
    ::testing::Values(
        SeasonCase{"Daylight", {"-s8,PST", "-d7,PDT"}, DAYLIGHT_REPLY, "PDT"},
        SeasonCase{"Standard", {"-s8,PST", "-d7,PDT"}, STANDARD_REPLY, "PST"},
        SeasonCase{"DaylightWithoutItsString", {"-s8,PST", "-d7"}, DAYLIGHT_REPLY, nullptr},
        SeasonCase{"StandardWithoutItsString", {"-s8", "-d7,PDT"}, STANDARD_REPLY, nullptr},
        SeasonCase{"NoDaylightOffsetMeansStandardAllYear", {"-s8,PST"}, DAYLIGHT_REPLY, "PST"},
        SeasonCase{"EqualOffsetsChooseStandard", {"-s8,PST", "-d8,PDT"}, DAYLIGHT_REPLY, "PST"},
        SeasonCase{
            "UnhealthyServerStillRewrites", {"-s8,PST", "-d7,PDT"}, UNHEALTHY_DAYLIGHT, "PDT", 75},
        SeasonCase{"ChangeDayBeforeTwo", {"-s8,PST", "-d7,PDT"}, CHANGE_DAY_BEFORE_TWO, "PDT"}),
    [](const auto& info) { return std::string(info.param.name); });

// The status says what the run did: the clock's outcome first (2 refused,
// 75 the server unhealthy), then 73 for a rewrite that failed with a
// message; a rewrite that ends in silence changes nothing.
struct StatusCase {
  const char* name;
  const char* reply;
  int clock_error;
  std::vector<std::string> environment;
  // Runs after CONFIG.SYS has been put in place, so it can remove that file, add others beside it
  // or script faults.
  void (*arrange)(testing::FakeFiles&);
  int status;
  std::string err;
};

class TheStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(TheStatus, SaysWhatTheRunDid) {
  const StatusCase& c = GetParam();
  FakePlatform platform;
  platform.network.reply = c.reply;
  platform.clock.result = c.clock_error;
  platform.process.environment_entries = c.environment;
  platform.files.put("CONFIG.SYS", "SET TZ=OLD\r\n");
  c.arrange(platform.files);
  const RunResult result = run_with(platform, {"-s8,PST", "-d7,PDT"});
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
}

// This reply and the next differ only in the health field, 0 against 1, so a different status
// comes from that field alone.
const char* const HEALTHY = "\n54180 07-03-21 14:05:09 50 0 0 612.2 UTC(NIST) *\n";
const char* const UNHEALTHY = "\n54180 07-03-21 14:05:09 50 0 1 612.2 UTC(NIST) *\n";
const std::vector<std::string> BOOT_HERE = {"SYSTEM_INI=."};
const std::string REFUSED = "Unable to set the system clock: Operation not permitted\n";
const std::string MISSING = ".\\CONFIG.SYS: No such file or directory\n";

void nothing(testing::FakeFiles&) {}
void no_config(testing::FakeFiles& f) {
  f.names.erase("CONFIG.SYS");
}

// Three cases end in silence with status 0: no SYSTEM_INI entry, TZ already equal to the chosen
// PDT, and a CONFIG.snt already there. The first two also remove CONFIG.SYS, so any attempt to
// open it would show up as status 73 and a message. When the clock or server has already settled
// on 2 or 75, a failed rewrite adds its message but does not change the status.
INSTANTIATE_TEST_SUITE_P(
    Run, TheStatus,
    ::testing::Values(
        StatusCase{"Rewritten", HEALTHY, 0, BOOT_HERE, nothing, 0, ""},
        StatusCase{"NoBootDrive", HEALTHY, 0, {}, no_config, 0, ""},
        StatusCase{"TzAlreadyTheString", HEALTHY, 0, {"TZ=PDT", "SYSTEM_INI=."}, no_config, 0, ""},
        StatusCase{"ABackupInTheWay", HEALTHY, 0, BOOT_HERE,
                   [](testing::FakeFiles& f) { f.put("CONFIG.snt", "earlier\r\n"); }, 0, ""},
        StatusCase{"NoConfigurationFile", HEALTHY, 0, BOOT_HERE, no_config, 73, MISSING},
        StatusCase{"TheTemporaryNameKept", HEALTHY, 0, BOOT_HERE,
                   [](testing::FakeFiles& f) { f.put_link("CONFIG.tp1", "elsewhere"); }, 73,
                   ".\\CONFIG.tp1: File exists\n"},
        StatusCase{"ChangedDuringTheRewrite", HEALTHY, 0, BOOT_HERE,
                   [](testing::FakeFiles& f) {
                     // Edits CONFIG.SYS at the first sync of the temporary file, while the rewrite
                     // is under way, so it must notice that its source is no longer what it read.
                     f.intrusions = {{"sync CONFIG.tp1", 1, [](testing::FakeFiles& files) {
                                        files.write_in_place("CONFIG.SYS", "edited\r\n");
                                      }}};
                   },
                   73, ".\\CONFIG.SYS: Changed during the rewrite\n"},
        StatusCase{"NoLock", HEALTHY, 0, BOOT_HERE,
                   [](testing::FakeFiles& f) { f.directory_locks = false; }, 73,
                   ".\\CONFIG.SYS: No locks available\n"},
        StatusCase{"TheLastDirectorySyncFails", HEALTHY, 0, BOOT_HERE,
                   [](testing::FakeFiles& f) {
                     // Only the second directory sync fails, so the first passes and the error
                     // arises late in the rewrite.
                     f.faults = {{"sync_directory", 2, EIO}};
                   },
                   73, ".\\CONFIG.SYS: Input/output error\n"},
        StatusCase{"OnlyARemovalOfTheUndoFails", HEALTHY, 0, BOOT_HERE,
                   [](testing::FakeFiles& f) {
                     // Two faults in a row: the replace fails, then the undo cannot delete the
                     // temporary file. Both messages must appear, the original cause first, under
                     // the single status 73.
                     f.faults = {{"replace", 1, EIO}, {"DosDelete CONFIG.tp1", 1, EROFS}};
                   },
                   73, ".\\CONFIG.SYS: Input/output error\n.\\CONFIG.tp1: Read-only file system\n"},
        StatusCase{"UnhealthyAndRewritten", UNHEALTHY, 0, BOOT_HERE, nothing, 75, ""},
        StatusCase{"UnhealthyAndTheRewriteFails", UNHEALTHY, 0, BOOT_HERE, no_config, 75, MISSING},
        StatusCase{"RefusedClockAndRewritten", HEALTHY, EPERM, BOOT_HERE, nothing, 2, REFUSED},
        StatusCase{"RefusedClockAndTheRewriteFails", HEALTHY, EPERM, BOOT_HERE, no_config, 2,
                   REFUSED + MISSING}),
    [](const auto& info) { return std::string(info.param.name); });

// The boot directory is known here, so the absent strings alone must keep the rewrite from
// starting.
TEST(Run, NoTzStringMeansNoRewriteAndStatusZero) {
  FakePlatform platform;
  platform.network.reply = HEALTHY;
  platform.process.environment_entries = BOOT_HERE;
  const RunResult result = run_with(platform, {"-s8", "-d7"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(platform.log.starting("open_directory_of").empty());
}

}  // namespace
}  // namespace tarnvale
