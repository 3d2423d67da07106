// The one boundary between tarnvale and the operating system. The stages call
// only this interface; the Linux implementation lives in linux_platform.cpp and
// the tests use a recording double.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarnvale {

// What gethostbyname yields for a name: the address type of the host record
// and the first entry of its address list (network byte order), if any.
struct HostRecord {
  int address_type = 0;
  int address_count = 0;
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
};

// An open file of the platform; -1 is none.
using FileHandle = int;
inline constexpr FileHandle NO_FILE = -1;

// Result of an operation that can fail: 0 on success, else the system's error
// number, whose text error_text gives.
using ErrorCode = int;

// Result of a read: a byte count (0 at the end) or, when negative, -error.
using ReadResult = long;

class Platform {
 public:
  virtual ~Platform() = default;

  // Socket library. Results follow the BSD calls: negative means failure.
  virtual std::optional<HostRecord> gethostbyname(const char* name) = 0;
  virtual int sock_init() = 0;
  virtual void* calloc(std::size_t count, std::size_t size) = 0;
  virtual void free(void* memory) = 0;
  virtual int socket(int domain, int type, int protocol) = 0;
  virtual int connect(int socket, const SocketAddress& address) = 0;
  // Bounds how long one recv may wait; a recv that times out returns -1.
  virtual int set_receive_timeout(int socket, int seconds) = 0;
  virtual long recv(int socket, char* buffer, std::size_t length, int flags) = 0;
  virtual int soclose(int socket) = 0;
  virtual std::uint16_t bswap(std::uint16_t value) = 0;

  // Sets the system date, time and time zone from the record.
  virtual ErrorCode DosSetDateTime(const DATETIME& setting) = 0;

  // The process environment: "NAME=value" entries, ended by a null pointer.
  virtual const char* const* environment() = 0;

  // Files, named by DOS-form paths ("C:\CONFIG.SYS").
  virtual ErrorCode open_for_reading(const char* path, FileHandle& file) = 0;
  // Creates or empties `path` without following a symbolic link there, with
  // the permission bits (and, where allowed, owner) of the open file `like`.
  virtual ErrorCode open_for_writing(const char* path, FileHandle like, FileHandle& file) = 0;
  virtual ReadResult read(FileHandle file, char* buffer, std::size_t length) = 0;
  // Writes all `length` bytes or fails.
  virtual ErrorCode write(FileHandle file, const char* data, std::size_t length) = 0;
  virtual ErrorCode sync(FileHandle file) = 0;
  virtual ErrorCode close(FileHandle file) = 0;
  // Moves `from` to `to`; fails, leaving both alone, when `to` exists.
  virtual ErrorCode DosMove(const char* from, const char* to) = 0;
  // Deletes `path`; a missing file is no failure.
  virtual ErrorCode DosDelete(const char* path) = 0;
  // Makes the directory entries of the directory holding `path` durable.
  virtual ErrorCode sync_directory_of(const char* path) = 0;

  // The system's text for an error number.
  virtual const char* error_text(ErrorCode code) = 0;
};

}  // namespace tarnvale
