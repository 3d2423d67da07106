#include "platform/linux_platform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/datetime_seconds.h"
#include "platform/dos_path.h"

namespace tarnvale {

namespace {

constexpr mode_t PERMISSION_BITS = 07777;
constexpr mode_t PRIVATE_UNTIL_CHMOD = 0600;

ErrorCode last_error() {
  return errno;
}

ErrorCode result_of(int call_result) {
  return call_result < 0 ? last_error() : 0;
}

// A link to the new name, then the old name removed: where renameat2 cannot
// refuse to replace, link can, and it never replaces either.
ErrorCode move_by_link(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) < 0) {
    return last_error();
  }
  if (::unlink(from.c_str()) < 0) {
    const ErrorCode error = last_error();
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

bool rename_noreplace_unsupported(ErrorCode error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

std::string parent_directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<HostRecord> LinuxPlatform::gethostbyname(const char* name) {
  const hostent* host = ::gethostbyname(name);
  if (host == nullptr) {
    return std::nullopt;
  }
  HostRecord record;
  record.address_type = host->h_addrtype;
  while (host->h_addr_list[record.address_count] != nullptr) {
    ++record.address_count;
  }
  if (record.address_count > 0 && host->h_length >= 4) {
    std::memcpy(record.first_address.data(), host->h_addr_list[0], record.first_address.size());
  } else {
    record.address_count = 0;
  }
  return record;
}

int LinuxPlatform::sock_init() {
  return 0;
}

void* LinuxPlatform::calloc(std::size_t count, std::size_t size) {
  return std::calloc(count, size);
}

void LinuxPlatform::free(void* memory) {
  std::free(memory);
}

int LinuxPlatform::socket(int domain, int type, int protocol) {
  return ::socket(domain, type | SOCK_CLOEXEC, protocol);
}

int LinuxPlatform::connect(int socket, const SocketAddress& address) {
  sockaddr_in native{};
  static_assert(sizeof(native) == sizeof(address));
  std::memcpy(&native, &address, sizeof(native));
  int result = 0;
  do {
    result = ::connect(socket, reinterpret_cast<const sockaddr*>(&native), sizeof(native));
  } while (result < 0 && errno == EINTR);
  return result;
}

int LinuxPlatform::set_receive_timeout(int socket, int seconds) {
  const timeval limit{seconds, 0};
  return ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
}

long LinuxPlatform::recv(int socket, char* buffer, std::size_t length, int flags) {
  ssize_t count = 0;
  do {
    count = ::recv(socket, buffer, length, flags);
  } while (count < 0 && errno == EINTR);
  return count;
}

int LinuxPlatform::soclose(int socket) {
  return ::close(socket);
}

std::uint16_t LinuxPlatform::bswap(std::uint16_t value) {
  return htons(value);
}

ErrorCode LinuxPlatform::DosSetDateTime(const DATETIME& setting) {
  // The zone goes first: the kernel's first zone call after boot may shift
  // the clock, which the absolute set below then undoes. It refuses zones
  // beyond +-15 hours; the time is set all the same.
  const struct timezone zone { setting.timezone, 0 };
  ::settimeofday(nullptr, &zone);
  const timespec second{static_cast<time_t>(datetime_utc_seconds(setting)), 0};
  return result_of(::clock_settime(CLOCK_REALTIME, &second));
}

const char* const* LinuxPlatform::environment() {
  return environ;
}

ErrorCode LinuxPlatform::open_for_reading(const char* path, FileHandle& file) {
  file = ::open(linux_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  return result_of(file);
}

ErrorCode LinuxPlatform::open_for_writing(const char* path, FileHandle like, FileHandle& file) {
  struct stat model {};
  if (::fstat(like, &model) < 0) {
    return last_error();
  }
  file = ::open(linux_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                PRIVATE_UNTIL_CHMOD);
  if (file < 0) {
    return last_error();
  }
  // Owner before bits: a change of owner clears the set-id bits. Only a
  // privileged process may give the file away; others keep their own.
  (void)::fchown(file, model.st_uid, model.st_gid);
  if (::fchmod(file, model.st_mode & PERMISSION_BITS) < 0) {
    const ErrorCode error = last_error();
    ::close(file);
    file = NO_FILE;
    return error;
  }
  return 0;
}

ReadResult LinuxPlatform::read(FileHandle file, char* buffer, std::size_t length) {
  ssize_t count = 0;
  do {
    count = ::read(file, buffer, length);
  } while (count < 0 && errno == EINTR);
  return count < 0 ? -static_cast<ReadResult>(last_error()) : count;
}

ErrorCode LinuxPlatform::write(FileHandle file, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t count = ::write(file, data, length);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return last_error();
    }
    data += count;
    length -= static_cast<std::size_t>(count);
  }
  return 0;
}

ErrorCode LinuxPlatform::sync(FileHandle file) {
  return result_of(::fsync(file));
}

ErrorCode LinuxPlatform::close(FileHandle file) {
  return result_of(::close(file));
}

ErrorCode LinuxPlatform::DosMove(const char* from, const char* to) {
  const std::string source = linux_path(from);
  const std::string target = linux_path(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const ErrorCode error = last_error();
  return rename_noreplace_unsupported(error) ? move_by_link(source, target) : error;
}

ErrorCode LinuxPlatform::DosDelete(const char* path) {
  if (::unlink(linux_path(path).c_str()) < 0 && errno != ENOENT) {
    return last_error();
  }
  return 0;
}

ErrorCode LinuxPlatform::sync_directory_of(const char* path) {
  const int directory =
      ::open(parent_directory(linux_path(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    return last_error();
  }
  const ErrorCode error = result_of(::fsync(directory));
  ::close(directory);
  return error;
}

const char* LinuxPlatform::error_text(ErrorCode code) {
  return std::strerror(code);
}

}  // namespace tarnvale
