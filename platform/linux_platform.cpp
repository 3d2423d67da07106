/*
 * Carries out the platform's calls on Linux: signals, name lookup and sockets, the clock, and file
 * work on DOS paths. Failures come back as an ErrorCode, mostly the errno of the call that failed.
 * Methods that take a path first build a NativePath and give up with ENAMETOOLONG before any
 * system call. Handles belong to the caller until close or soclose. For a new file to outlast a
 * crash, sync comes before link or replace, and sync_directory_of after.
 */
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/datetime_seconds.h"
#include "platform/dos_path.h"

namespace tarnvale {

namespace {

// The set-user-ID, set-group-ID and sticky bits are included, while the file type bits above them
// fall away: 0100644 becomes 0644.
constexpr mode_t PERMISSION_BITS = 07777;
// Nobody else may read a copy before its own bits are set.
constexpr mode_t PRIVATE_FILE = 0600;
constexpr int LOCK_POLL_MILLISECONDS = 20;
constexpr int MILLISECONDS_PER_SECOND = 1000;
constexpr int HELD_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

ErrorCode result_of(int call_result) {
  return call_result < 0 ? errno : 0;
}

// The Linux form of a DOS path, or ENAMETOOLONG.
struct NativePath {
  char text[LINUX_PATH_SIZE];
  // Members are initialised in order of declaration, so text is zeroed before this member's
  // initialiser has linux_path fill it. Swapped, the zeroing would wipe the path.
  ErrorCode error;
  explicit NativePath(const char* dos_path)
      : text{}, error(linux_path(dos_path, text) ? 0 : ENAMETOOLONG) {}
};

FileType type_of(mode_t mode) {
  if (S_ISREG(mode)) {
    return FileType::regular;
  }
  if (S_ISDIR(mode)) {
    return FileType::directory;
  }
  // A link shows up only when the status call did not follow it, as in status_of_name.
  return S_ISLNK(mode) ? FileType::symbolic_link : FileType::other;
}

FileStatus status_from(const struct stat& native) {
  FileStatus status;
  status.type = type_of(native.st_mode);
  status.device = native.st_dev;
  status.inode = native.st_ino;
  status.links = native.st_nlink;
  status.owner = native.st_uid;
  status.group = native.st_gid;
  status.permissions = native.st_mode & PERMISSION_BITS;
  return status;
}

// A read or receive, repeated when a signal interrupted it: its byte count,
// or the error.
template <typename Call>
ErrorCode transfer(Call call, std::size_t& count) {
  ssize_t result = 0;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    return errno;
  }
  count = static_cast<std::size_t>(result);
  return 0;
}

// Holding and releasing go through the same signal list, so nothing held is left blocked. The
// former mask is not saved: a single release undoes any number of holds.
ErrorCode change_held_signals(int how) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : HELD_SIGNALS) {
    sigaddset(&set, signal);
  }
  return result_of(::sigprocmask(how, &set, nullptr));
}

// flock that gives up after about `seconds`; polling keeps it free of alarms.
ErrorCode lock_with_limit(int directory, int seconds) {
  // Time is counted in polls, not read from a clock. With seconds 1 the lock is tried at 0, 20 and
  // so on up to 1000 ms, 51 tries in all; with 0 it is tried once. A try cut short by a signal
  // counts like a busy one.
  for (int waited = 0;; waited += LOCK_POLL_MILLISECONDS) {
    if (::flock(directory, LOCK_EX | LOCK_NB) == 0) {
      return 0;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return errno;
    }
    if (waited >= seconds * MILLISECONDS_PER_SECOND) {
      return EWOULDBLOCK;
    }
    (void)::poll(nullptr, 0, LOCK_POLL_MILLISECONDS);
  }
}

ErrorCode open_directory_of(const char* dos_path, int& directory) {
  const NativePath path(dos_path);
  char parent[LINUX_PATH_SIZE];
  if (path.error != 0 || !parent_directory(path.text, parent)) {
    return ENAMETOOLONG;
  }
  directory = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return result_of(directory);
}

}  // namespace

ErrorCode LinuxPlatform::ignore_write_signals() {
  struct sigaction ignore {};  // zeroed: no signal masked meanwhile
  ignore.sa_handler = SIG_IGN;
  if (::sigaction(SIGPIPE, &ignore, nullptr) < 0) {
    return errno;
  }
  return result_of(::sigaction(SIGXFSZ, &ignore, nullptr));
}

ErrorCode LinuxPlatform::hold_signals() {
  return change_held_signals(SIG_BLOCK);
}

// A signal that waited may be delivered before this call returns, and its default action would end
// the process here.
ErrorCode LinuxPlatform::release_signals() {
  return change_held_signals(SIG_UNBLOCK);
}

ErrorCode LinuxPlatform::gethostbyname(const char* name, HostRecord& host) {
  const hostent* found = ::gethostbyname(name);
  // Checked before host is written, so a failed lookup leaves it unchanged.
  if (found == nullptr || found->h_addr_list[0] == nullptr ||
      found->h_length < static_cast<int>(host.first_address.size())) {
    return NO_SUCH_HOST;
  }
  host.address_type = found->h_addrtype;
  std::memcpy(host.first_address.data(), found->h_addr_list[0], host.first_address.size());
  return 0;
}

ErrorCode LinuxPlatform::sock_init() {
  return 0;
}

ErrorCode LinuxPlatform::calloc(std::size_t count, std::size_t size, void*& memory) {
  memory = std::calloc(count, size);
  return memory == nullptr ? ENOMEM : 0;
}

void LinuxPlatform::free(void* memory) {
  std::free(memory);
}

ErrorCode LinuxPlatform::socket(int domain, int type, int protocol, FileHandle& socket) {
  socket = ::socket(domain, type | SOCK_CLOEXEC, protocol);
  return result_of(socket);
}

// Linux bounds connect by the send timeout and recv by the receive timeout.
ErrorCode LinuxPlatform::set_socket_timeouts(FileHandle socket, int seconds) {
  // Zero seconds would mean no limit at all.
  const timeval limit{seconds, 0};
  if (::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) < 0) {
    return errno;
  }
  return result_of(::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)));
}

ErrorCode LinuxPlatform::connect(FileHandle socket, const SocketAddress& address) {
  sockaddr_in native{};
  static_assert(sizeof(native) == sizeof(address));
  std::memcpy(&native, &address, sizeof(native));
  return result_of(::connect(socket, reinterpret_cast<const sockaddr*>(&native), sizeof(native)));
}

ErrorCode LinuxPlatform::recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                              std::size_t& count) {
  return transfer([&] { return ::recv(socket, buffer, length, flags); }, count);
}

ErrorCode LinuxPlatform::soclose(FileHandle socket) {
  return result_of(::close(socket));
}

ErrorCode LinuxPlatform::DosSetDateTime(const DATETIME& setting) {
  // The zone goes first: the kernel's first zone call after boot may shift
  // the clock, which the absolute set below then undoes. It refuses zones
  // beyond +-15 hours; the time is set all the same.
  const struct timezone zone { setting.timezone, 0 };
  (void)::settimeofday(nullptr, &zone);
  const timespec second{static_cast<time_t>(datetime_utc_seconds(setting)), 0};
  return result_of(::clock_settime(CLOCK_REALTIME, &second));
}

// The lock belongs to the open directory, so closing the handle releases it. It binds only
// programs that also take flock. `lock` is written on success alone.
ErrorCode LinuxPlatform::lock_directory_of(const char* path, int seconds, FileHandle& lock) {
  int directory = -1;
  if (const ErrorCode error = open_directory_of(path, directory)) {
    return error;
  }
  if (const ErrorCode error = lock_with_limit(directory, seconds)) {
    (void)::close(directory);
    return error;
  }
  lock = directory;
  return 0;
}

ErrorCode LinuxPlatform::open_for_reading(const char* path, FileHandle& file) {
  const NativePath native(path);
  if (native.error != 0) {
    return native.error;
  }
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. A symbolic link in the name is
  // followed.
  file = ::open(native.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return result_of(file);
}

ErrorCode LinuxPlatform::create_exclusive(const char* path, FileHandle& file) {
  const NativePath native(path);
  if (native.error != 0) {
    return native.error;
  }
  // O_EXCL makes an existing name fail with EEXIST, even a dangling link, so nothing already there
  // is overwritten.
  file = ::open(native.text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                PRIVATE_FILE);
  return result_of(file);
}

ErrorCode LinuxPlatform::status_of_file(FileHandle file, FileStatus& status) {
  struct stat native {};
  // Asks about the open file itself, so the answer holds even if the name has since been given to
  // another file.
  if (::fstatat(file, "", &native, AT_EMPTY_PATH) < 0) {
    return errno;
  }
  status = status_from(native);
  return 0;
}

ErrorCode LinuxPlatform::status_of_name(const char* path, FileStatus& status) {
  const NativePath native_path(path);
  if (native_path.error != 0) {
    return native_path.error;
  }
  struct stat native {};
  if (::fstatat(AT_FDCWD, native_path.text, &native, AT_SYMLINK_NOFOLLOW) < 0) {
    return errno;
  }
  status = status_from(native);
  return 0;
}

ErrorCode LinuxPlatform::read(FileHandle file, char* buffer, std::size_t length,
                              std::size_t& count) {
  return transfer([&] { return ::read(file, buffer, length); }, count);
}

ErrorCode LinuxPlatform::rewind(FileHandle file) {
  return ::lseek(file, 0, SEEK_SET) < 0 ? errno : 0;
}

// The system may take only part of the data: of 10 bytes, 4 written leaves data 4 further on and 6
// to go. On an error, earlier parts stay written.
ErrorCode LinuxPlatform::write(FileHandle file, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t count = ::write(file, data, length);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    data += count;
    length -= static_cast<std::size_t>(count);
  }
  return 0;
}

ErrorCode LinuxPlatform::set_owner(FileHandle file, unsigned owner, unsigned group) {
  // Linux may clear the set-user-ID and set-group-ID bits on a change of owner, so set_permissions
  // belongs after this call.
  return result_of(::fchown(file, owner, group));
}

ErrorCode LinuxPlatform::set_permissions(FileHandle file, unsigned permissions) {
  return result_of(::fchmod(file, static_cast<mode_t>(permissions & PERMISSION_BITS)));
}

ErrorCode LinuxPlatform::sync(FileHandle file) {
  return result_of(::fsync(file));
}

ErrorCode LinuxPlatform::close(FileHandle file) {
  return result_of(::close(file));
}

ErrorCode LinuxPlatform::link(const char* from, const char* to) {
  const NativePath source(from);
  const NativePath target(to);
  if (source.error != 0 || target.error != 0) {
    return ENAMETOOLONG;
  }
  // An existing target gives EEXIST and is left as it was. With flags of 0, a symbolic link as
  // source gets the second name itself, not the file it points at.
  return result_of(::linkat(AT_FDCWD, source.text, AT_FDCWD, target.text, 0));
}

ErrorCode LinuxPlatform::replace(const char* from, const char* to) {
  const NativePath source(from);
  const NativePath target(to);
  if (source.error != 0 || target.error != 0) {
    return ENAMETOOLONG;
  }
  // The switch is atomic: other programs see either the old file or the new one under the name.
  // Both paths must lie on one file system, else EXDEV.
  return result_of(std::rename(source.text, target.text));
}

ErrorCode LinuxPlatform::DosDelete(const char* path) {
  const NativePath native(path);
  if (native.error != 0) {
    return native.error;
  }
  // A name already gone counts as deleted, so a repeated call succeeds.
  if (::unlink(native.text) < 0 && errno != ENOENT) {
    return errno;
  }
  return 0;
}

ErrorCode LinuxPlatform::sync_directory_of(const char* path) {
  int directory = -1;
  if (const ErrorCode error = open_directory_of(path, directory)) {
    return error;
  }
  // Writes the directory's entries to disk, without which a finished link or replace could be lost
  // in a crash. The result is taken before close can change errno.
  const ErrorCode error = result_of(::fsync(directory));
  (void)::close(directory);  // read-only: nothing is lost if it fails
  return error;
}

const char* LinuxPlatform::error_text(ErrorCode code) {
  return text_of_error(code);
}

// The text from strerror may be overwritten by its next call, so it should be used at once.
const char* text_of_error(ErrorCode code) {
  switch (code) {
    case NO_SUCH_HOST:
      return "Unknown host";
    case NOT_A_REGULAR_FILE:
      return "Not a regular file";
    default:
      return std::strerror(code);
  }
}

}  // namespace tarnvale
