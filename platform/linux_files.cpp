/*
 * Carries out the file operations with Linux system calls. A DOS path is converted once, when its
 * directory is opened; the calls that take a name then resolve it against that directory's handle.
 * Small helpers share the work of locking, opening for reading and reading a status. Results are 0
 * or an errno, except that a few errnos become the platform's own answers, such as NO_HARD_LINKS,
 * so a caller can tell a missing feature from a failure. No state is kept between calls: the
 * caller holds each handle until it closes it.
 */
#include "platform/linux_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/dos_path.h"
#include "platform/linux_system_call.h"

namespace tarnvale {

namespace {

constexpr mode_t PERMISSION_BITS = 07777;
// Nobody else may read a copy before its own bits are set.
constexpr mode_t PRIVATE_FILE = 0600;
constexpr int LOCK_POLL_MILLISECONDS = 20;
constexpr int MILLISECONDS_PER_SECOND = 1000;

FileType type_of(mode_t mode) {
  if (S_ISREG(mode)) {
    return FileType::regular;
  }
  if (S_ISDIR(mode)) {
    return FileType::directory;
  }
  return S_ISLNK(mode) ? FileType::symbolic_link : FileType::other;
}

FileStatus status_from(const struct stat& native) {
  FileStatus status;
  status.type = type_of(native.st_mode);
  status.device = native.st_dev;
  status.inode = native.st_ino;
  status.size = static_cast<std::uint64_t>(native.st_size);
  status.modified_seconds = native.st_mtim.tv_sec;
  status.modified_nanoseconds = native.st_mtim.tv_nsec;
  status.owner = native.st_uid;
  status.group = native.st_gid;
  // st_mode carries the file type as well; the mask drops it, so 0100644 becomes 0644.
  status.permissions = native.st_mode & PERMISSION_BITS;
  return status;
}

// With `flags` 0 a symbolic link is followed. `status` is written only once the call has
// succeeded.
ErrorCode status_at(int directory, const char* name, int flags, FileStatus& status) {
  struct stat native {};
  if (::fstatat(directory, name, &native, flags) < 0) {
    return errno;
  }
  status = status_from(native);
  return 0;
}

// flock that gives up after about `seconds`; polling keeps it free of alarms.
ErrorCode lock_with_limit(int directory, int seconds) {
  for (int waited = 0;; waited += LOCK_POLL_MILLISECONDS) {
    if (::flock(directory, LOCK_EX | LOCK_NB) == 0) {
      return 0;
    }
    // EWOULDBLOCK means another holder has the lock, EINTR that a signal came; both lead to
    // another try, anything else ends the wait.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return errno;
    }
    // Tested after the try, so 0 seconds still tries once. With 1 second the tries come at 0, 20,
    // up to 1000 counted milliseconds: 51 tries, 50 pauses.
    if (waited >= seconds * MILLISECONDS_PER_SECOND) {
      return LOCK_BUSY;
    }
    (void)::poll(nullptr, 0, LOCK_POLL_MILLISECONDS);
  }
}

// Never waits on a FIFO, never takes a terminal.
ErrorCode open_reading(int directory, const char* name, int flags, FileHandle& file) {
  file = ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
  return result_of(file);
}

}  // namespace

// EEXIST is left to the default, so a name already standing at the target is not mistaken for a
// file system without hard links.
ErrorCode link_answer(int system_error) {
  switch (system_error) {
    case EPERM:       // the file system has no hard links, or refuses them for this file
    case EOPNOTSUPP:  // a network or FUSE file system without them
    case ENOSYS:
    case EMLINK:  // the file has as many names as it may
      return NO_HARD_LINKS;
    default:
      return system_error;
  }
}

ErrorCode permissions_answer(int system_error) {
  switch (system_error) {
    case EPERM:  // FAT through FUSE, or a mount that fixes every mode
    case EOPNOTSUPP:
    case ENOSYS:
      return NO_UNIX_MODES;
    default:
      return system_error;
  }
}

ErrorCode times_answer(int system_error) {
  switch (system_error) {
    case EPERM:  // a file system, or its mount, that keeps its own times
    case EOPNOTSUPP:
    case ENOSYS:
      return NO_FILE_TIMES;
    default:
      return system_error;
  }
}

ErrorCode LinuxFiles::open_directory_of(const char* dos_path, FileHandle& directory) {
  char path[LINUX_PATH_SIZE];
  char parent[LINUX_PATH_SIZE];
  if (!linux_path(dos_path, path) || !parent_directory(path, parent)) {
    return ENAMETOOLONG;
  }
  directory = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return result_of(directory);
}

ErrorCode LinuxFiles::lock(FileHandle directory, int seconds) {
  return lock_with_limit(directory, seconds);
}

ErrorCode LinuxFiles::open_for_reading(FileHandle directory, const char* name, FileHandle& file) {
  return open_reading(directory, name, 0, file);
}

ErrorCode LinuxFiles::open_name_for_reading(FileHandle directory, const char* name,
                                            FileHandle& file) {
  return open_reading(directory, name, O_NOFOLLOW, file);
}

ErrorCode LinuxFiles::create_exclusive(FileHandle directory, const char* name, FileHandle& file) {
  // O_EXCL makes the check and the creation one step: of two callers racing for a name, only one
  // creates it. The umask can only take bits away from PRIVATE_FILE.
  file = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  PRIVATE_FILE);
  return result_of(file);
}

ErrorCode LinuxFiles::status_of_file(FileHandle file, FileStatus& status) {
  // The empty name with AT_EMPTY_PATH asks about the handle itself, so renaming the file meanwhile
  // does not matter.
  return status_at(file, "", AT_EMPTY_PATH, status);
}

ErrorCode LinuxFiles::status_of_name(FileHandle directory, const char* name, FileStatus& status) {
  return status_at(directory, name, AT_SYMLINK_NOFOLLOW, status);
}

ErrorCode LinuxFiles::status_of_target(FileHandle directory, const char* name, FileStatus& status) {
  return status_at(directory, name, 0, status);
}

ErrorCode LinuxFiles::read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) {
  // A count below `length` need not mean the end; only 0 does.
  return retry_interrupted([&] { return ::read(file, buffer, length); }, count);
}

ErrorCode LinuxFiles::rewind(FileHandle file) {
  return result_of(::lseek(file, 0, SEEK_SET));
}

ErrorCode LinuxFiles::write(FileHandle file, const char* data, std::size_t length) {
  while (length > 0) {
    std::size_t count = 0;
    if (const ErrorCode error =
            retry_interrupted([&] { return ::write(file, data, length); }, count)) {
      return error;
    }
    // One call may take only a part: if 4 of 10 bytes went out, `data` moves on by 4 and 6 remain.
    data += count;
    length -= count;
  }
  return 0;
}

ErrorCode LinuxFiles::set_owner(FileHandle file, unsigned owner, unsigned group) {
  // Linux may clear the set-user-ID and set-group-ID bits on a change of owner, so permissions
  // that include them must be set after this.
  return result_of(::fchown(file, owner, group));
}

ErrorCode LinuxFiles::set_permissions(FileHandle file, unsigned permissions) {
  if (::fchmod(file, static_cast<mode_t>(permissions & PERMISSION_BITS)) < 0) {
    return permissions_answer(errno);
  }
  return 0;
}

ErrorCode LinuxFiles::set_modified_time(FileHandle file, std::int64_t seconds,
                                        std::int64_t nanoseconds) {
  const struct timespec time { static_cast<time_t>(seconds), static_cast<long>(nanoseconds) };
  // futimens takes the access time first, then the modification time.
  const struct timespec times[] = {time, time};
  if (::futimens(file, times) < 0) {
    return times_answer(errno);
  }
  return 0;
}

ErrorCode LinuxFiles::sync(FileHandle file) {
  return result_of(::fsync(file));
}

ErrorCode LinuxFiles::close(FileHandle file) {
  // Not repeated on EINTR: Linux has already released the descriptor, and a second close could hit
  // a file opened since under the same number.
  return result_of(::close(file));
}

ErrorCode LinuxFiles::link(FileHandle directory, const char* from, const char* to) {
  if (::linkat(directory, from, directory, to, 0) < 0) {
    return link_answer(errno);
  }
  return 0;
}

ErrorCode LinuxFiles::replace(FileHandle directory, const char* from, const char* to) {
  return result_of(::renameat(directory, from, directory, to));
}

ErrorCode LinuxFiles::DosDelete(FileHandle directory, const char* name) {
  // Without AT_REMOVEDIR, unlinkat refuses a directory. ENOENT counts as success, so a removal can
  // be repeated.
  if (::unlinkat(directory, name, 0) < 0 && errno != ENOENT) {
    return errno;
  }
  return 0;
}

ErrorCode LinuxFiles::sync_directory(FileHandle directory) {
  return result_of(::fsync(directory));
}

}  // namespace tarnvale
