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

namespace {

// The system's numbers for the platform's kinds, from its own headers.
int system_domain(SocketDomain domain) {
  switch (domain) {
    case SocketDomain::internet:
      break;
  }
  return AF_INET;
}

int system_type(SocketType type) {
  switch (type) {
    case SocketType::stream:
      break;
  }
  return SOCK_STREAM;
}

int system_protocol(SocketProtocol protocol) {
  switch (protocol) {
    case SocketProtocol::of_the_type:
      break;
  }
  return 0;
}

}  // namespace

// Built on getaddrinfo, the resolver's own IPv4 answer for a stream: its
// first address, as the host record's first entry would be. Any failure of
// the lookup is a name that does not resolve.
ErrorCode LinuxNetwork::gethostbyname(const char* name, HostRecord& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0) {
    return NO_SUCH_HOST;
  }
  ErrorCode error = NO_SUCH_HOST;
  if (found != nullptr && found->ai_family == AF_INET && found->ai_addr != nullptr &&
      found->ai_addrlen >= sizeof(sockaddr_in)) {
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof(address));
    static_assert(sizeof(address.sin_addr) == std::tuple_size_v<decltype(host.first_address)>);
    host.address_type = found->ai_family;
    std::memcpy(host.first_address.data(), &address.sin_addr, host.first_address.size());
    error = 0;
  }
  ::freeaddrinfo(found);
  return error;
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

ErrorCode LinuxNetwork::socket(SocketDomain domain, SocketType type, SocketProtocol protocol,
                               FileHandle& socket) {
  socket =
      ::socket(system_domain(domain), system_type(type) | SOCK_CLOEXEC, system_protocol(protocol));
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
