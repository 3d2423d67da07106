/*
 * Carries out the file operations through Linux system calls, answering 0 or an error code. Paths
 * go through NativePath first, and its error must be checked before its text is used. Handles are
 * plain descriptors: the opening calls hand them out, the reading, writing, attribute and sync
 * calls work on them, and the caller closes them. Where a file system lacks a feature, the three
 * answer functions fold the several errno values for that into one named code and pass other
 * errors through.
 */
#include "platform/linux_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/link_walk.h"
#include "platform/linux_system_call.h"

namespace tarnvale {

namespace {

constexpr mode_t PERMISSION_BITS = 07777;
// Nobody else may read a copy before its own bits are set.
constexpr mode_t PRIVATE_FILE = 0600;
constexpr int LOCK_POLL_MILLISECONDS = 20;
constexpr int MILLISECONDS_PER_SECOND = 1000;

// The Linux form of a DOS path, or ENAMETOOLONG.
struct NativePath {
  // Members are initialised in declaration order, so text must stay ahead of error: the
  // initialiser of error fills text, and zeroing it afterwards would wipe the path.
  char text[LINUX_PATH_SIZE];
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
  // st_mode also carries the file type: 0100644 for a regular file becomes 0644.
  status.permissions = native.st_mode & PERMISSION_BITS;
  return status;
}

ErrorCode status_at(const char* dos_path, int flags, FileStatus& status) {
  const NativePath path(dos_path);
  if (path.error != 0) {
    return path.error;
  }
  struct stat native {};
  if (::fstatat(AT_FDCWD, path.text, &native, flags) < 0) {
    return errno;
  }
  status = status_from(native);
  return 0;
}

// flock that gives up after about `seconds`; polling keeps it free of alarms.
ErrorCode lock_with_limit(int directory, int seconds) {
  // Counts the nominal sleeps, not a clock. With seconds 1 the lock is tried at 0, 20 and so on up
  // to 1000, 51 tries in all; with 0 it is tried once.
  for (int waited = 0;; waited += LOCK_POLL_MILLISECONDS) {
    if (::flock(directory, LOCK_EX | LOCK_NB) == 0) {
      return 0;
    }
    // An interrupted try counts as a busy one and is repeated after the sleep.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return errno;
    }
    if (waited >= seconds * MILLISECONDS_PER_SECOND) {
      return LOCK_BUSY;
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
  // The descriptor serves both for locking and for fsync. O_CLOEXEC keeps a program started by
  // exec from inheriting it and so holding the lock after this process closes its own.
  directory = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return result_of(directory);
}

// Never waits on a FIFO, never takes a terminal.
ErrorCode open_reading(const char* dos_path, int flags, FileHandle& file) {
  const NativePath native(dos_path);
  if (native.error != 0) {
    return native.error;
  }
  file = ::open(native.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
  return result_of(file);
}

}  // namespace

// EEXIST is not among the cases, so it reaches the caller unchanged as NAME_EXISTS.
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

ErrorCode LinuxFiles::lock_directory_of(const char* path, int seconds, FileHandle& lock) {
  int directory = -1;
  if (const ErrorCode error = open_directory_of(path, directory)) {
    return error;
  }
  // The directory must be closed here on failure: lock is not set yet, so the caller has no handle
  // to close.
  if (const ErrorCode error = lock_with_limit(directory, seconds)) {
    (void)::close(directory);
    return error;
  }
  lock = directory;
  return 0;
}

ErrorCode LinuxFiles::open_for_reading(const char* path, FileHandle& file) {
  return open_reading(path, 0, file);
}

ErrorCode LinuxFiles::open_name_for_reading(const char* path, FileHandle& file) {
  // O_NOFOLLOW concerns the last component alone: a link there fails with ELOOP, while links among
  // the directories before it are still followed.
  return open_reading(path, O_NOFOLLOW, file);
}

ErrorCode LinuxFiles::create_exclusive(const char* path, FileHandle& file) {
  const NativePath native(path);
  if (native.error != 0) {
    return native.error;
  }
  // O_CREAT with O_EXCL checks for the name and creates it in one step, so of two processes racing
  // for it just one succeeds.
  file = ::open(native.text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                PRIVATE_FILE);
  return result_of(file);
}

ErrorCode LinuxFiles::status_of_file(FileHandle file, FileStatus& status) {
  struct stat native {};
  if (::fstatat(file, "", &native, AT_EMPTY_PATH) < 0) {
    return errno;
  }
  status = status_from(native);
  return 0;
}

ErrorCode LinuxFiles::status_of_name(const char* path, FileStatus& status) {
  return status_at(path, AT_SYMLINK_NOFOLLOW, status);
}

ErrorCode LinuxFiles::status_of_target(const char* path, FileStatus& status) {
  return status_at(path, 0, status);
}

ErrorCode LinuxFiles::resolves_through(const char* path, const char* name, bool& through) {
  const NativePath start(path);
  const NativePath wanted(name);
  if (start.error != 0 || wanted.error != 0) {
    return ENAMETOOLONG;
  }
  return walk_links(system_link_walk_calls(), start.text, wanted.text, through);
}

ErrorCode LinuxFiles::read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) {
  // A count below length is not yet the end of the file, so a caller reads on until count is 0.
  return retry_interrupted([&] { return ::read(file, buffer, length); }, count);
}

ErrorCode LinuxFiles::rewind(FileHandle file) {
  return result_of(::lseek(file, 0, SEEK_SET));
}

ErrorCode LinuxFiles::write(FileHandle file, const char* data, std::size_t length) {
  // The kernel may take part of the data: if 4 of 10 bytes are written, the next turn offers the
  // remaining 6. A length of 0 makes no call and succeeds.
  while (length > 0) {
    std::size_t count = 0;
    if (const ErrorCode error =
            retry_interrupted([&] { return ::write(file, data, length); }, count)) {
      return error;
    }
    data += count;
    length -= count;
  }
  return 0;
}

ErrorCode LinuxFiles::set_owner(FileHandle file, unsigned owner, unsigned group) {
  // Changing the owner can clear the set-user-ID and set-group-ID bits, so set_permissions has to
  // come after this if they are to survive.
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
  // The first entry is the access time, which UTIME_OMIT leaves alone. A later write would move
  // the modified time again, so this belongs after the last one.
  const struct timespec times[] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  if (::futimens(file, times) < 0) {
    return times_answer(errno);
  }
  return 0;
}

ErrorCode LinuxFiles::sync(FileHandle file) {
  // This covers the file's contents, not its name; a new name needs sync_directory_of as well.
  return result_of(::fsync(file));
}

ErrorCode LinuxFiles::close(FileHandle file) {
  // Not retried when interrupted: Linux has released the descriptor by then, and a second close
  // could hit a file that has since been given the same number.
  return result_of(::close(file));
}

ErrorCode LinuxFiles::link(const char* from, const char* to) {
  const NativePath source(from);
  const NativePath target(to);
  if (source.error != 0 || target.error != 0) {
    return ENAMETOOLONG;
  }
  // Names on two different file systems give EXDEV, which link_answer returns as it is.
  if (::linkat(AT_FDCWD, source.text, AT_FDCWD, target.text, 0) < 0) {
    return link_answer(errno);
  }
  return 0;
}

ErrorCode LinuxFiles::replace(const char* from, const char* to) {
  const NativePath source(from);
  const NativePath target(to);
  if (source.error != 0 || target.error != 0) {
    return ENAMETOOLONG;
  }
  // If both names are already hard links to one file, rename succeeds and does nothing, so the
  // source name remains.
  return result_of(std::rename(source.text, target.text));
}

ErrorCode LinuxFiles::DosDelete(const char* path) {
  const NativePath native(path);
  if (native.error != 0) {
    return native.error;
  }
  // Only ENOENT counts as done; ENOTDIR, from a path that runs through a plain file, is still a
  // failure.
  if (::unlink(native.text) < 0 && errno != ENOENT) {
    return errno;
  }
  return 0;
}

ErrorCode LinuxFiles::sync_directory_of(const char* path) {
  int directory = -1;
  if (const ErrorCode error = open_directory_of(path, directory)) {
    return error;
  }
  // The result is taken before the close, which could otherwise overwrite errno.
  const ErrorCode error = result_of(::fsync(directory));
  (void)::close(directory);  // read-only: nothing is lost if it fails
  return error;
}

}  // namespace tarnvale
