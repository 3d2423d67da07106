/*
 * Runs query_daytime against a scripted fake network and checks the outcome, both streams, the
 * reply buffer and the calls made. The helper query owns the buffer and streams for one exchange.
 * A successful exchange is checked call by call, a long reply for where it is cut, and each
 * failure for its single message and for the later calls it must prevent.
 */
#include "daytime/daytime_query.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fake/fake_network.h"
#include "tests/support.h"

namespace tarnvale {
namespace {

using testing::CallLog;
using testing::FakeNetwork;
using testing::MemoryStream;

struct QueryRun {
  QueryOutcome outcome;
  std::string out;
  std::string err;
  std::string reply;
};

// An unterminated buffer comes back as an empty string, so a test that expects a reply fails on
// the comparison instead of reading past the array.
QueryRun query(FakeNetwork& network, const char* server = "time.example") {
  MemoryStream out;
  MemoryStream err;
  char reply[REPLY_BUFFER_SIZE];
  // Filled with a byte other than zero, so that a terminator found later must have been written by
  // the query and not left over from the stack.
  std::memset(reply, 'x', sizeof(reply));
  const QueryOutcome outcome = query_daytime(network, server, reply, out.file(), err.file());
  const bool terminated = std::memchr(reply, '\0', sizeof(reply)) != nullptr;
  return {outcome, out.text(), err.text(), terminated ? std::string(reply) : std::string()};
}

TEST(DaytimeQuery, ReceivesOneReplyFromPort13OfTheFirstAddress) {
  CallLog log;
  FakeNetwork network(log);
  network.host = HostRecord{2, {192, 0, 2, 7}};
  network.reply = "\n54321 07-11-04 09:00:00 01 0 0 0.0 UTC(NIST) *\n";
  const QueryRun run = query(network);
  EXPECT_EQ(run.outcome, QueryOutcome::received);
  EXPECT_EQ(run.reply, *network.reply);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(network.connected_to.family, 2);
  // The port travels in network byte order: 13 is 0x000D, which swapped is 0x0D00, or 3328.
  EXPECT_EQ(network.connected_to.port, bswap(13));
  EXPECT_EQ(network.connected_to.address, (std::array<std::uint8_t, 4>{192, 0, 2, 7}));
  EXPECT_EQ(network.connected_to.zero, (std::array<std::uint8_t, 8>{}));
  // One byte fewer than a 1024-byte buffer, which leaves room for the terminating zero after a
  // full read.
  EXPECT_EQ(network.recv_length, 1023U);
  EXPECT_EQ(network.socket_timeout, SERVER_WAIT_SECONDS);
  // The whole sequence is compared, so order counts: the name is resolved before the socket layer
  // starts, the timeouts are in force before connect can block, and the socket is closed and the
  // memory freed at the end. The 7 is the descriptor the fake gives out.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"gethostbyname time.example", "sock_init",
                                                 "calloc", "socket internet stream of_the_type",
                                                 "set_socket_timeouts 7 30", "connect 7",
                                                 "recv 7 0", "soclose 7", "free"}));
}

// Of the 1500 bytes offered, 1023 are kept and 477 dropped, and a reply cut this way still counts
// as received.
TEST(DaytimeQuery, KeepsOnlyWhatFitsBeforeTheTerminatingZero) {
  CallLog log;
  FakeNetwork network(log);
  network.reply = std::string(1500, 'a');
  const QueryRun run = query(network);
  EXPECT_EQ(run.outcome, QueryOutcome::received);
  EXPECT_EQ(run.reply, std::string(1023, 'a'));
}

struct FailureCase {
  const char* name;
  void (*script)(FakeNetwork&);
  QueryOutcome outcome;
  const char* out;
  const char* err;
  // Prefixes of log entries that must be absent. "socket" does not match "sock_init", so the case
  // without memory may still have started the socket layer.
  std::vector<std::string> not_called;
};

class DaytimeQueryFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DaytimeQueryFailure, WritesItsOneMessage) {
  CallLog log;
  FakeNetwork network(log);
  GetParam().script(network);
  const QueryRun run = query(network, "time.example");
  EXPECT_EQ(run.outcome, GetParam().outcome);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, GetParam().err);
  for (const std::string& call : GetParam().not_called) {
    EXPECT_TRUE(log.starting(call).empty()) << call;
  }
}

// Only the unresolvable name is reported on the output stream; the other failures write to the
// error stream. The connect failure prints 51 for ETIMEDOUT, a number that differs from Linux's
// own 110, so the host's errno is not printed as it stands. A connection closed without data and a
// receive that times out share one message.
INSTANTIATE_TEST_SUITE_P(
    DaytimeQuery, DaytimeQueryFailure,
    ::testing::Values(FailureCase{"NoHostRecord",
                                  [](FakeNetwork& p) { p.host.reset(); },
                                  QueryOutcome::unresolvable,
                                  "Can't find address for server time.example\n",
                                  "",
                                  {"sock_init", "socket"}},
                      FailureCase{"NoMemory",
                                  [](FakeNetwork& p) { p.allocation_fails = true; },
                                  QueryOutcome::failed,
                                  "",
                                  "Unable to allocate memory for socket info.\n",
                                  {"socket"}},
                      FailureCase{"NoSocket",
                                  [](FakeNetwork& p) { p.socket_error = EMFILE; },
                                  QueryOutcome::failed,
                                  "",
                                  "Socket creation error.\n",
                                  {"connect"}},
                      FailureCase{"ConnectRefused",
                                  [](FakeNetwork& p) { p.connect_error = ETIMEDOUT; },
                                  QueryOutcome::failed,
                                  "",
                                  "Failed to connect to time server: 51\n",
                                  {"recv"}},
                      FailureCase{"ClosedWithoutData",
                                  [](FakeNetwork& p) { p.recv_error = 0; },
                                  QueryOutcome::failed,
                                  "",
                                  "No response from NIST server.\n",
                                  {}},
                      FailureCase{"ReceiveTimedOut",
                                  [](FakeNetwork& p) { p.recv_error = EAGAIN; },
                                  QueryOutcome::failed,
                                  "",
                                  "No response from NIST server.\n",
                                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvale
