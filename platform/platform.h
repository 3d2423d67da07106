// The one boundary between tarnvale and the operating system. The stages call
// only this interface; the Linux implementation lives in linux_platform.cpp and
// the unit tests use an in-memory double.
//
// Every operation that can fail returns an ErrorCode: 0 on success, else the
// system's error number (or one of the codes below), whose text error_text
// gives. Results come back through reference parameters.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tarnvale {

using ErrorCode = int;

// Codes of our own, beside the system's error numbers (which are positive).
inline constexpr ErrorCode NO_SUCH_HOST = -1;        // the name has no IPv4 address
inline constexpr ErrorCode NOT_A_REGULAR_FILE = -2;  // a FIFO, device or socket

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

// The system date-time record taken by DosSetDateTime.
struct DATETIME {
  std::uint8_t hours;
  std::uint8_t minutes;
  std::uint8_t seconds;
  std::uint8_t hundredths;
  std::uint8_t day;       // 1-31
  std::uint8_t month;     // 1-12
  std::uint16_t year;     // full year
  std::int16_t timezone;  // minutes, positive west of Greenwich
  std::uint8_t weekday;   // 0 = Sunday
  bool operator==(const DATETIME&) const = default;
};

// An open file, socket or directory lock of the platform.
using FileHandle = int;
inline constexpr FileHandle NO_FILE = -1;

enum class FileType { regular, directory, symbolic_link, other };

// What the file system says about a file or a name.
struct FileStatus {
  FileType type = FileType::other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;  // names the file has
  unsigned owner = 0;
  unsigned group = 0;
  unsigned permissions = 0;  // the bits of 07777
};

// 16-bit host-to-network byte order.
constexpr std::uint16_t bswap(std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::big) {
    return value;
  }
  return static_cast<std::uint16_t>((value << 8U) | (value >> 8U));
}

class Platform {
 public:
  virtual ~Platform() = default;

  // Process. Signals whose default would end a run in mid-write (SIGPIPE,
  // SIGXFSZ) are ignored from then on, so such writes fail instead.
  virtual ErrorCode ignore_write_signals() = 0;
  // SIGTERM, SIGINT, SIGHUP and SIGQUIT wait until release_signals.
  virtual ErrorCode hold_signals() = 0;
  virtual ErrorCode release_signals() = 0;
  // "NAME=value" entries, ended by a null pointer.
  virtual const char* const* environment() = 0;

  // Socket library. NO_SUCH_HOST when the name has no address.
  virtual ErrorCode gethostbyname(const char* name, HostRecord& host) = 0;
  // Readies the socket library; nothing depends on its result.
  virtual ErrorCode sock_init() = 0;
  // Zeroed memory, or ENOMEM.
  virtual ErrorCode calloc(std::size_t count, std::size_t size, void*& memory) = 0;
  virtual void free(void* memory) = 0;
  virtual ErrorCode socket(int domain, int type, int protocol, FileHandle& socket) = 0;
  // Neither connect nor recv on `socket` waits longer than `seconds`.
  virtual ErrorCode set_socket_timeouts(FileHandle socket, int seconds) = 0;
  virtual ErrorCode connect(FileHandle socket, const SocketAddress& address) = 0;
  // One receive of at most `length` bytes; `count` 0 when the peer closed.
  virtual ErrorCode recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                         std::size_t& count) = 0;
  virtual ErrorCode soclose(FileHandle socket) = 0;

  // Sets the system date, time and time zone from the record.
  virtual ErrorCode DosSetDateTime(const DATETIME& setting) = 0;

  // Files, named by DOS-form paths ("C:\CONFIG.SYS").
  //
  // An exclusive advisory lock on the directory holding `path`, waited for at
  // most `seconds`: EWOULDBLOCK when another holder kept it that long. Closing
  // `lock` releases it.
  virtual ErrorCode lock_directory_of(const char* path, int seconds, FileHandle& lock) = 0;
  // Opens for reading through symbolic links, without waiting on a FIFO.
  virtual ErrorCode open_for_reading(const char* path, FileHandle& file) = 0;
  // Creates `path` for writing, private to its owner; EEXIST when any name,
  // a symbolic link included, is already there.
  virtual ErrorCode create_exclusive(const char* path, FileHandle& file) = 0;
  virtual ErrorCode status_of_file(FileHandle file, FileStatus& status) = 0;
  // The name itself: a symbolic link is not followed.
  virtual ErrorCode status_of_name(const char* path, FileStatus& status) = 0;
  // Up to `length` bytes; `count` 0 at the end.
  virtual ErrorCode read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) = 0;
  // Back to the first byte.
  virtual ErrorCode rewind(FileHandle file) = 0;
  // All `length` bytes, or an error.
  virtual ErrorCode write(FileHandle file, const char* data, std::size_t length) = 0;
  virtual ErrorCode set_owner(FileHandle file, unsigned owner, unsigned group) = 0;
  virtual ErrorCode set_permissions(FileHandle file, unsigned permissions) = 0;
  virtual ErrorCode sync(FileHandle file) = 0;
  virtual ErrorCode close(FileHandle file) = 0;
  // A second name `to` for the file named `from` (a symbolic link there is
  // linked itself, not followed); EEXIST when `to` exists.
  virtual ErrorCode link(const char* from, const char* to) = 0;
  // Renames `from` to `to` in one step, replacing a file named `to`.
  virtual ErrorCode replace(const char* from, const char* to) = 0;
  // Removes the name `path`; a missing name is no failure.
  virtual ErrorCode DosDelete(const char* path) = 0;
  // Makes the directory entries of the directory holding `path` durable.
  virtual ErrorCode sync_directory_of(const char* path) = 0;

  // The text for an error code.
  virtual const char* error_text(ErrorCode code) = 0;
};

}  // namespace tarnvale
