// The socket library of a test: a scripted lookup, connection and reply.
#pragma once

#include <optional>
#include <string>

#include "platform/network.h"
#include "tests/fake/call_log.h"

namespace tarnvale::testing {

class FakeNetwork final : public Network {
 public:
  // Out of line: GCC 12 takes the inline one's std::optional for uninitialised.
  explicit FakeNetwork(CallLog& log);

  std::optional<HostRecord> host = HostRecord{2, {127, 0, 0, 1}};
  bool allocation_fails = false;
  ErrorCode socket_error = 0;
  ErrorCode connect_error = 0;
  std::optional<std::string> reply;  // what the one recv delivers
  ErrorCode recv_error = 0;          // what recv fails with, without a reply
  std::size_t recv_length = 0;       // the length recv was asked for
  int socket_timeout = 0;
  SocketAddress connected_to{};

  ErrorCode gethostbyname(const char* name, HostRecord& host) override;
  ErrorCode sock_init() override;
  ErrorCode calloc(std::size_t count, std::size_t size, void*& memory) override;
  void free(void* memory) override;
  ErrorCode socket(SocketDomain domain, SocketType type, SocketProtocol protocol,
                   FileHandle& socket) override;
  ErrorCode set_socket_timeouts(FileHandle socket, int seconds) override;
  ErrorCode connect(FileHandle socket, const SocketAddress& address) override;
  ErrorCode recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                 std::size_t& count) override;
  ErrorCode soclose(FileHandle socket) override;

 private:
  CallLog& log_;
};

}  // namespace tarnvale::testing
