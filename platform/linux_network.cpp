/*
 * Answers resolver, memory and socket requests through the C library and turns their results into
 * an ErrorCode: 0, an errno, or NO_SUCH_HOST. A descriptor from socket stays the caller's until
 * soclose. Its timeouts belong before connect, because connect itself is bounded by the send
 * timeout.
 */
#include "platform/linux_network.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux_system_call.h"

namespace tarnvale {

ErrorCode LinuxNetwork::gethostbyname(const char* name, HostRecord& host) {
  const hostent* found = ::gethostbyname(name);
  // The record lives in the resolver's own storage, which the next lookup may overwrite, so the
  // bytes are copied out. A shorter address would make the copy read past its end.
  if (found == nullptr || found->h_addr_list[0] == nullptr ||
      found->h_length < static_cast<int>(host.first_address.size())) {
    return NO_SUCH_HOST;
  }
  host.address_type = found->h_addrtype;
  std::memcpy(host.first_address.data(), found->h_addr_list[0], host.first_address.size());
  return 0;
}

ErrorCode LinuxNetwork::sock_init() {
  return 0;
}

ErrorCode LinuxNetwork::calloc(std::size_t count, std::size_t size, void*& memory) {
  memory = std::calloc(count, size);
  return memory == nullptr ? ENOMEM : 0;
}

void LinuxNetwork::free(void* memory) {
  std::free(memory);
}

ErrorCode LinuxNetwork::socket(int domain, int type, int protocol, FileHandle& socket) {
  socket = ::socket(domain, type | SOCK_CLOEXEC, protocol);
  return result_of(socket);
}

// Linux bounds connect by the send timeout and recv by the receive timeout.
ErrorCode LinuxNetwork::set_socket_timeouts(FileHandle socket, int seconds) {
  // Zero seconds would mean no limit at all.
  const timeval limit{seconds, 0};
  for (const int option : {SO_SNDTIMEO, SO_RCVTIMEO}) {
    if (const ErrorCode error =
            result_of(::setsockopt(socket, SOL_SOCKET, option, &limit, sizeof(limit)))) {
      return error;
    }
  }
  return 0;
}

ErrorCode LinuxNetwork::connect(FileHandle socket, const SocketAddress& address) {
  sockaddr_in native{};
  static_assert(sizeof(native) == sizeof(address));
  std::memcpy(&native, &address, sizeof(native));
  return result_of(::connect(socket, reinterpret_cast<const sockaddr*>(&native), sizeof(native)));
}

ErrorCode LinuxNetwork::recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                             std::size_t& count) {
  return retry_interrupted([&] { return ::recv(socket, buffer, length, flags); }, count);
}

ErrorCode LinuxNetwork::soclose(FileHandle socket) {
  // Linux frees the descriptor even when close fails, so a second try could close a descriptor
  // opened since.
  return result_of(::close(socket));
}

}  // namespace tarnvale
