/*
 * Answers network calls in a test from preset fields, opening no real socket. Each call adds an
 * entry to the shared log, so their order can be checked. The timeout, address and receive length
 * are kept for the test to inspect.
 */
#include "tests/fake/fake_network.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarnvale::testing {

namespace {

constexpr FileHandle FAKE_SOCKET = 7;

}  // namespace

FakeNetwork::FakeNetwork(CallLog& log) : log_(log) {}

ErrorCode FakeNetwork::gethostbyname(const char* name, HostRecord& found) {
  log_.add(std::string("gethostbyname ") + name);
  // The lookup is already logged here, and found stays untouched on failure.
  if (!host) {
    return NO_SUCH_HOST;
  }
  found = *host;
  return 0;
}

ErrorCode FakeNetwork::sock_init() {
  log_.add("sock_init");
  return 0;
}

ErrorCode FakeNetwork::calloc(std::size_t count, std::size_t size, void*& memory) {
  log_.add("calloc");
  // Real zeroed memory, which the caller must give back through free below.
  memory = allocation_fails ? nullptr : std::calloc(count, size);
  return memory == nullptr ? ENOMEM : 0;
}

void FakeNetwork::free(void* memory) {
  log_.add("free");
  std::free(memory);
}

ErrorCode FakeNetwork::socket(SocketDomain domain, SocketType type, SocketProtocol protocol,
                              FileHandle& socket) {
  const bool internet_stream = domain == SocketDomain::internet && type == SocketType::stream &&
                               protocol == SocketProtocol::of_the_type;
  log_.add(internet_stream ? "socket internet stream of_the_type" : "socket of another kind");
  // Set even when socket_error is not 0, so only the returned code tells failure.
  socket = FAKE_SOCKET;
  return socket_error;
}

ErrorCode FakeNetwork::set_socket_timeouts(FileHandle socket, int seconds) {
  log_.add("set_socket_timeouts " + std::to_string(socket) + " " + std::to_string(seconds));
  socket_timeout = seconds;
  return 0;
}

ErrorCode FakeNetwork::connect(FileHandle socket, const SocketAddress& address) {
  log_.add("connect " + std::to_string(socket));
  connected_to = address;
  return connect_error;
}

ErrorCode FakeNetwork::recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                            std::size_t& count) {
  log_.add("recv " + std::to_string(socket) + " " + std::to_string(flags));
  recv_length = length;
  count = 0;
  if (!reply) {
    return recv_error;
  }
  // The reply is not used up: with length 4 and a 10-byte reply, every call copies the same first
  // 4 bytes. An empty reply is a success with count 0, while no reply returns recv_error.
  count = std::min(length, reply->size());
  std::memcpy(buffer, reply->data(), count);
  return 0;
}

ErrorCode FakeNetwork::soclose(FileHandle socket) {
  log_.add("soclose " + std::to_string(socket));
  return 0;
}

}  // namespace tarnvale::testing
