// The socket part of the real platform: the C library's resolver and POSIX
// sockets.
#pragma once

#include "platform/network.h"

namespace tarnvale {

// Maps the socket operations onto the C library and POSIX sockets; a caller opens a socket, sets
// its time limits, connects, receives and finally closes it.
class LinuxNetwork final : public Network {
 public:
  ErrorCode gethostbyname(const char* name, HostRecord& host) override;
  ErrorCode sock_init() override;
  ErrorCode calloc(std::size_t count, std::size_t size, void*& memory) override;
  void free(void* memory) override;
  ErrorCode socket(SocketDomain domain, SocketType type, SocketProtocol protocol,
                   FileHandle& socket) override;
  // The limits belong to this one socket and must be set before connect if they are to bound it.
  ErrorCode set_socket_timeouts(FileHandle socket, int seconds) override;
  ErrorCode connect(FileHandle socket, const SocketAddress& address) override;
  ErrorCode recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                 std::size_t& count) override;
  ErrorCode soclose(FileHandle socket) override;
};

}  // namespace tarnvale
