// The socket library, under its OS/2 names.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "platform/handle.h"

namespace tarnvale {

// What gethostbyname yields for a name: the address type of the host record
// and the first entry of its address list (network byte order).
struct HostRecord {
  int address_type = 0;
  std::array<std::uint8_t, 4> first_address{};
};

// The 16-byte IPv4 socket address record, laid out like sockaddr_in.
struct SocketAddress {
  std::uint16_t family;
  std::uint16_t port;                   // network byte order
  std::array<std::uint8_t, 4> address;  // network byte order
  std::array<std::uint8_t, 8> zero;
};
static_assert(sizeof(SocketAddress) == 16);

// What a socket is, in the platform's own terms: the numbers the system
// gives these differ between architectures (a stream socket is 2 on MIPS).
enum class SocketDomain { internet };  // IPv4
enum class SocketType { stream };
enum class SocketProtocol { of_the_type };  // the one protocol the type has

// 16-bit host-to-network byte order.
constexpr std::uint16_t bswap(std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::big) {
    return value;
  }
  return static_cast<std::uint16_t>((value << 8U) | (value >> 8U));
}

class Network {
 public:
  // The host record of `name`, passed on unchanged (a dotted address too):
  // the first IPv4 address the resolver gives for it. NO_SUCH_HOST when the
  // name has no IPv4 address or the lookup fails; `host` is then unchanged.
  virtual ErrorCode gethostbyname(const char* name, HostRecord& host) = 0;
  // Readies the socket library before the first socket call; nothing
  // depends on its result.
  virtual ErrorCode sock_init() = 0;
  // `count` zeroed objects of `size` bytes in `memory`, released by free; on
  // failure ENOMEM and `memory` null.
  virtual ErrorCode calloc(std::size_t count, std::size_t size, void*& memory) = 0;
  // Releases what calloc gave; null is harmless.
  virtual void free(void* memory) = 0;
  // A new socket of `domain`, `type` and `protocol` in `socket`, closed by
  // soclose; on failure `socket` is not valid.
  virtual ErrorCode socket(SocketDomain domain, SocketType type, SocketProtocol protocol,
                           FileHandle& socket) = 0;
  // From now on neither connect nor recv on `socket` waits longer than
  // `seconds`; a wait that runs out is that call's failure.
  virtual ErrorCode set_socket_timeouts(FileHandle socket, int seconds) = 0;
  // Connects `socket` to the 16-byte `address`.
  virtual ErrorCode connect(FileHandle socket, const SocketAddress& address) = 0;
  // One receive of at most `length` bytes into `buffer`, with `flags`;
  // `count` the bytes received, 0 when the peer closed without sending.
  // On failure `count` is 0.
  virtual ErrorCode recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                         std::size_t& count) = 0;
  // Closes `socket`; it is gone whatever the result.
  virtual ErrorCode soclose(FileHandle socket) = 0;

 protected:
  ~Network() = default;
};

}  // namespace tarnvale
