#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support.h"

namespace tarnvale::testing {
namespace {

// Must stay above PADDED, which is built from it: within one source file such constants are
// initialised from top to bottom.
const std::string& DAYLIGHT_LINE = sample_reply();
// The 2 before 612.2 stands in the H column of the report's heading. A value other than 0 there, 2
// or -1 in these cases, ends the run with status 75 and no attempt on the clock.
const std::string UNHEALTHY_LINE = "\n54180 07-03-21 14:05:09 50 0 2 612.2 UTC(NIST) *\n";
const std::string REFUSED_CLOCK = "Unable to set the system clock: Operation not permitted\n";

// Builds the report that -v prints. The heading has no newline because `text`, the reply as
// received, starts with one. A reply cut short has none at its end either, so the announcement
// then follows on the same line. `new_time` is the weekday with Sunday as 0, the date, the local
// time and the offset in whole hours west of UTC, as in "3 21-03-2007 07:05:09 7".
std::string report(const std::string& text, const std::string& announcements,
                   const std::string& new_time) {
  return "Time message received:\n"
         "                        D  L\n"
         " MJD  YY MM DD HH MM SS ST S H  Adv." +
         text + announcements + "New time is: " + new_time + "\n";
}

// One run and its exact outcome: both streams are compared whole, so a changed space or newline
// fails the case.
struct EndToEndCase {
  // Becomes the end of the test's name, so it has to be a plain identifier and unique among the
  // cases of its suite.
  const char* name;
  std::optional<ServerPlan> server;  // none: nothing listens on port 13
  std::vector<std::string> arguments;
  // Only eight bits of an exit status reach the parent, so a program that returns -1 shows up here
  // as 255.
  int status;
  std::string out;
  std::string err;
};

class EndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(EndToEnd, RunsTheBinaryOverRealTcp) {
  const EndToEndCase& c = GetParam();
  std::optional<ServerThread> server;
  if (c.server) {
    server.emplace(*c.server);
    // Without this check, a port 13 that could not be opened would look like a program that fails
    // to connect.
    ASSERT_TRUE(server->listening());
  }
  WorkingDirectory directory;
  const BinaryRun run = run_tarnvale(c.arguments, {}, directory.path());
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  // No case may leave a file behind, including those that pass a time-zone name as in -s8,PST.
  EXPECT_EQ(directory_listing(directory.path()), "");
}

// A server that sends `reply` in one go. The last two fields matter to the split mode, the only
// case here that sets them.
ServerPlan sends(std::string reply) {
  return ServerPlan{ServeMode::send, std::move(reply), 0, 0};
}

// Longer than the 1023 bytes the program takes from a reply, so the report must show the text cut
// at that length.
const std::string PADDED = DAYLIGHT_LINE + std::string(1500, 'p');
// One character more than the 63 a DNS label may have, so the name can never be resolved.
const std::string LONG_NAME(64, 'n');

// Status 255 stands for no usable reply, 1 for an unknown server name, 2 for a refused clock and
// 75 for an unhealthy server. The unknown name is reported on standard output, the other failures
// on standard error, except the unhealthy server, whose message precedes the report on standard
// output. With code 50 the -d offset applies: 14:05:09 less 7 hours is 07:05:09. In the split case
// a line laid out like UNHEALTHY_LINE reaches its health digit at byte 31, so the first segment
// alone holds enough fields to be accepted.
INSTANTIATE_TEST_SUITE_P(
    Binary, EndToEnd,
    ::testing::Values(
        EndToEndCase{"ConnectionRefused",
                     std::nullopt,
                     {"-s8", "127.0.0.1"},
                     255,
                     "",
                     "Failed to connect to time server: 51\n"},
        EndToEndCase{"ClosedWithoutData",
                     ServerPlan{ServeMode::close, "", 0, 0},
                     {"-s8", "127.0.0.1"},
                     255,
                     "",
                     "No response from NIST server.\n"},
        EndToEndCase{"UnresolvableName",
                     std::nullopt,
                     {"-s8", "nosuchhost.invalid"},
                     1,
                     "Can't find address for server nosuchhost.invalid\n",
                     ""},
        EndToEndCase{"OverlongName",
                     std::nullopt,
                     {"-s8", LONG_NAME},
                     1,
                     "Can't find address for server " + LONG_NAME + "\n",
                     ""},
        EndToEndCase{"HealthyVerbose",
                     sends(DAYLIGHT_LINE),
                     {"-s8", "-d7", "-v", "127.0.0.1"},
                     2,
                     report(DAYLIGHT_LINE, "Daylight Saving Time now in effect\n",
                            "3 21-03-2007 07:05:09 7"),
                     REFUSED_CLOCK},
        // UTC+5:30 in minutes: the local time is 5 h 30 min ahead, and the
        // report's hours drop the half hour.
        EndToEndCase{"EastOfGreenwichInMinutes",
                     sends(DAYLIGHT_LINE),
                     {"-s-330", "-v", "127.0.0.1"},
                     2,
                     report(DAYLIGHT_LINE, "Daylight Saving Time now in effect\n",
                            "3 21-03-2007 19:35:09 -5"),
                     REFUSED_CLOCK},
        EndToEndCase{"HealthyQuiet",
                     sends(DAYLIGHT_LINE),
                     {"-s8", "-d7", "127.0.0.1"},
                     2,
                     "",
                     REFUSED_CLOCK},
        EndToEndCase{"UnhealthyVerbose",
                     sends(UNHEALTHY_LINE),
                     {"-s8", "-d7", "-v", "127.0.0.1"},
                     75,
                     "Server is not healthy, time not set." +
                         report(UNHEALTHY_LINE, "Daylight Saving Time now in effect\n",
                                "3 21-03-2007 07:05:09 7"),
                     ""},
        EndToEndCase{"NegativeHealthLeavesTheClockAlone",
                     sends("\n54180 07-03-21 14:05:09 50 0 -1 612.2 UTC(NIST) *\n"),
                     {"-s8", "-d7", "127.0.0.1"},
                     75,
                     "Server is not healthy, time not set.",
                     ""},
        EndToEndCase{"ShortReply",
                     sends("\n54180 07-03-21 14:05:09 50 0\n"),
                     {"-s8", "-v", "127.0.0.1"},
                     255,
                     "",
                     "Unrecognised reply from time server.\n"},
        EndToEndCase{"TwoSegmentsOnlyTheFirstCounts",
                     ServerPlan{ServeMode::split, DAYLIGHT_LINE, 31, 2000},
                     {"-s8", "-d7", "-v", "127.0.0.1"},
                     2,
                     report(DAYLIGHT_LINE.substr(0, 31), "Daylight Saving Time now in effect\n",
                            "3 21-03-2007 07:05:09 7"),
                     REFUSED_CLOCK},
        EndToEndCase{"ReplyOver1023Bytes",
                     sends(PADDED),
                     {"-v", "-s0", "127.0.0.1"},
                     2,
                     report(PADDED.substr(0, 1023), "Daylight Saving Time now in effect\n",
                            "3 21-03-2007 14:05:09 0"),
                     REFUSED_CLOCK}),
    [](const auto& info) { return std::string(info.param.name); });

// What a hostile server, or anyone between it and us, may send.
std::string garbage(std::size_t length, bool with_zeros) {
  std::string bytes;
  // A fixed seed makes the bytes the same in each run, so a failure can be repeated. It must not
  // be 0, since the shifts and exclusive-ors below would then yield 0 for ever.
  std::uint32_t state = 2463534242U;
  for (std::size_t i = 0; i < length; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The remainder by 256 can give any byte, zero included; the other branch gives only 'a' to
    // 'z', a single long word without digits or spaces.
    const auto byte = static_cast<char>(with_zeros ? state % 256 : 'a' + state % 26);
    bytes += byte;
  }
  return bytes;
}

const std::string UNRECOGNISED = "Unrecognised reply from time server.\n";
// The date comes from the day number, not from the YY-MM-DD fields: 54180 is 21 March 2007, and
// the month 99 changes nothing in the result.
const std::string MONTH_99 = "\n54180 07-99-21 14:05:09 50 0 0 0.0 UTC(NIST) *\n";
// Excess hours carry into the date: 99 hours are 4 days and 3 hours, so 21 March becomes 25 March
// at 03:05:09.
const std::string HOUR_99 = "\n54180 07-03-21 99:05:09 00 0 0 0.0 UTC(NIST) *\n";
// A code above 50 means standard time with a change to come. The expected 99 days are 150 less 51,
// and the -s offset applies: 14:05:09 less 8 hours is 06:05:09.
const std::string TT_150 = "\n54180 07-03-21 14:05:09 150 0 0 0.0 UTC(NIST) *\n";
// A negative code announces neither kind of time and takes the -s offset. The 1 after it is what
// brings the leap second announcement.
const std::string TT_MINUS_5 = "\n54180 07-03-21 14:05:09 -5 1 0 0.0 UTC(NIST) *\n";
// The seconds since 1970 wrap at 2 to the 32nd: (2147483647 - 40587) * 86400 leaves 788164096,
// which is 23 December 1994, 06:28:16.
const std::string HUGE_MJD = "\n2147483647 07-03-21 00:00:00 00 0 0 0.0 UTC(NIST) *\n";
const std::string STANDARD = "Standard Time now in effect\n";

// The first four replies do not yield enough numeric fields and must end with 255 and an empty
// standard output, even with -v; "54180 07-03-21 14" stops after five of them. The other five are
// well formed but out of range: the program does not reject them but calculates with them, and the
// expected times pin down that arithmetic.
INSTANTIATE_TEST_SUITE_P(
    HostileServer, EndToEnd,
    ::testing::Values(EndToEndCase{"Garbage",
                                   sends(garbage(1023, false)),
                                   {"-s8,PST", "-v", "127.0.0.1"},
                                   255,
                                   "",
                                   UNRECOGNISED},
                      EndToEndCase{"BinaryWithZeros",
                                   sends(garbage(1023, true)),
                                   {"-s8,PST", "-v", "127.0.0.1"},
                                   255,
                                   "",
                                   UNRECOGNISED},
                      EndToEndCase{"StopsAfterTheFifthField",
                                   sends("\n54180 07-03-21 14"),
                                   {"-s8,PST", "-v", "127.0.0.1"},
                                   255,
                                   "",
                                   UNRECOGNISED},
                      EndToEndCase{"CtimeLineOfAPlainDaytimeServer",
                                   sends("Mon Dec 21 22:54:13 2026\r\n"),
                                   {"-s8,PST", "-v", "127.0.0.1"},
                                   255,
                                   "",
                                   UNRECOGNISED},
                      EndToEndCase{"Month99",
                                   sends(MONTH_99),
                                   {"-s8", "-d7", "-v", "127.0.0.1"},
                                   2,
                                   report(MONTH_99, "Daylight Saving Time now in effect\n",
                                          "3 21-03-2007 07:05:09 7"),
                                   REFUSED_CLOCK},
                      EndToEndCase{"Hour99",
                                   sends(HOUR_99),
                                   {"-v", "-s0", "127.0.0.1"},
                                   2,
                                   report(HOUR_99, STANDARD, "0 25-03-2007 03:05:09 0"),
                                   REFUSED_CLOCK},
                      EndToEndCase{
                          "DaylightCode150",
                          sends(TT_150),
                          {"-s8", "-d7", "-v", "127.0.0.1"},
                          2,
                          report(TT_150, STANDARD + "Change to Daylight Saving Time in 99 days\n",
                                 "3 21-03-2007 06:05:09 8"),
                          REFUSED_CLOCK},
                      EndToEndCase{"DaylightCodeMinus5",
                                   sends(TT_MINUS_5),
                                   {"-s8", "-d7", "-v", "127.0.0.1"},
                                   2,
                                   report(TT_MINUS_5, "Leap Second to be added at end of month\n",
                                          "3 21-03-2007 06:05:09 8"),
                                   REFUSED_CLOCK},
                      EndToEndCase{"MjdNear2To31",
                                   sends(HUGE_MJD),
                                   {"-v", "127.0.0.1"},
                                   2,
                                   report(HUGE_MJD, STANDARD, "5 23-12-1994 06:28:16 0"),
                                   REFUSED_CLOCK}),
    [](const auto& info) { return std::string(info.param.name); });

// The second the kernel is handed, read where the kernel sees it (the
// argument of clock_settime, or clock_settime64 on a 32-bit machine): the
// reply's own, past 2038 and at the wrap to 2106 too, on every architecture.
TEST(Binary, TheKernelIsGivenTheRepliesSecondPast2038AndAtTheWrap) {
  TARNVALE_REQUIRE({"strace"}, false);
  // Worked out from the day number, with 40587 as 1 January 1970: (66320 - 40587) * 86400 + 43200
  // is 2223374400, beyond a signed 32-bit second. Day 40586 at noon is -43200, which wraps to
  // 4294967296 - 43200 = 4294924096.
  const struct {
    const char* reply;
    const char* second;
  } cases[] = {
      {"\n66320 40-06-15 12:00:00 00 0 0 0.0 UTC(NIST) *\n", "2223374400"},  // 2040-06-15 12:00
      {"\n40586 69-12-31 12:00:00 00 0 0 0.0 UTC(NIST) *\n", "4294924096"},  // wraps to 2106
  };
  for (const auto& c : cases) {
    // Made anew for each reply: it serves one connection, and its destructor frees port 13 for the
    // next round.
    ServerThread server(sends(c.reply));
    WorkingDirectory directory;
    RunSettings settings;
    settings.directory = directory.path();
    settings.strace = {"-o", "trace", "-e", "trace=clock_settime,clock_settime64"};
    const BinaryRun run = run_tarnvale({"-s0", "127.0.0.1"}, settings);
    // The kernel refuses the call, but strace records its arguments all the same.
    EXPECT_EQ(run.status, 2) << c.second;
    // strace wrote this file in settings.directory, so the bare name finds it only while that is
    // also the test's own current directory.
    std::ifstream trace("trace");
    std::stringstream text;
    text << trace.rdbuf();
    EXPECT_NE(text.str().find(std::string("{tv_sec=") + c.second + ", tv_nsec=0}"),
              std::string::npos)
        << text.str();
  }
}

TEST(Binary, NoArgumentsPrintTheUsageTextWithStatusZero) {
  const BinaryRun run = run_tarnvale({});
  EXPECT_EQ(run.status, 0);
  // A search with rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(run.out.rfind("TARNVALE: V1.0 21-MAR-2007 ", 0), 0U);
  // These are the last 20 characters, so the text must end without a newline.
  EXPECT_EQ(run.out.substr(run.out.size() - 20), "checking CONFIG.SYS.");
}

// Both streams go to one file, so the message on standard output has to be written out before the
// error that follows it. It ends without a newline, which is why ".\CONFIG.SYS" comes right after
// "not set.". The unhealthy server does not keep the run from turning to CONFIG.SYS, and the
// missing file does not change status 75.
TEST(Binary, ALogHoldingBothStreamsReadsInTheOrderThingsHappened) {
  ServerThread server(ServerPlan{ServeMode::send, UNHEALTHY_LINE, 0, 0});
  WorkingDirectory directory;
  RunSettings settings;
  settings.environment = {"SYSTEM_INI=."};
  settings.directory = directory.path();
  settings.output = Output::one_file;
  const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.out,
            "Server is not healthy, time not set..\\CONFIG.SYS: No such file or directory\n");
}

TEST(Binary, AReaderThatWentAwayStopsNeitherTheClockSetNorTheRewrite) {
  ServerThread server(ServerPlan{ServeMode::send, DAYLIGHT_LINE, 0, 0});
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  RunSettings settings;
  settings.environment = {"SYSTEM_INI=."};
  settings.directory = directory.path();
  settings.output = Output::closed_pipe;
  const BinaryRun run = run_tarnvale({"-s8,PST", "-d7,PDT", "-v", "127.0.0.1"}, settings);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 2);
  // With closed_pipe the harness sends standard error to the file read back as `out`, so the
  // clock's message is found here and the report is not.
  EXPECT_EQ(run.out, REFUSED_CLOCK);
  // Code 50 in the reply selects the -d name, PDT; the backup keeps the line as it was.
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=PDT\r\n");
  EXPECT_EQ(read_file("CONFIG.snt"), "SET TZ=OLD\r\n");
}

// Takes 30 seconds by design: a server whose handshake never completes (its
// accept queue is full, so the SYN is dropped).
TEST(BinarySlow, AHandshakeThatNeverCompletesIsAConnectFailureAfterThirtySeconds) {
  const int listener = listen_on_loopback(13, 0);
  ASSERT_GE(listener, 0);
  // This connection is never accepted and takes up the queue; without it the run's own handshake
  // would complete, and the run would wait for data instead.
  const int queued = connect_to_loopback(13);
  ASSERT_GE(queued, 0);
  const BinaryRun run = run_tarnvale({"-s8", "127.0.0.1"});
  ::close(queued);
  ::close(listener);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "Failed to connect to time server: 51\n");
  // The lower bound leaves a second of tolerance. The upper one lies well below the harness's 90
  // seconds, after which the run would be killed and its status be -1.
  EXPECT_GE(run.seconds, 29.0);
  EXPECT_LT(run.seconds, 45.0);
}

// Takes 30 seconds by design: a server that accepts and never sends.
TEST(BinarySlow, ASilentServerIsNoResponseAfterThirtySeconds) {
  ServerThread server(ServerPlan{ServeMode::silent, "", 0, 0});
  ASSERT_TRUE(server.listening());
  const BinaryRun run = run_tarnvale({"-s8", "127.0.0.1"});
  EXPECT_EQ(run.status, 255);
  // The same message as for a server that closes without sending; only the time taken tells the
  // two apart.
  EXPECT_EQ(run.err, "No response from NIST server.\n");
  EXPECT_GE(run.seconds, 29.0);
  EXPECT_LT(run.seconds, 45.0);
}

}  // namespace
}  // namespace tarnvale::testing
