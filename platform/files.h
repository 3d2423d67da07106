// The file system. A caller opens one directory and names every file in it
// by a name with no directory part ("CONFIG.SYS"), relative to that handle:
// a directory renamed away and replaced meanwhile keeps receiving the calls,
// so no later call can land in another directory. Unless an operation says
// otherwise, a failure changes nothing on disk and leaves its outputs unset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "platform/handle.h"

namespace tarnvale {

enum class FileType { regular, directory, symbolic_link, other };

// One file as the file system tells it.
struct FileStatus {
  FileType type = FileType::other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;  // bytes
  // The last change of the data: seconds and nanoseconds since 1970.
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  unsigned owner = 0;
  unsigned group = 0;
  unsigned permissions = 0;  // the bits of 07777
};

class Files {
 public:
  // Opens, for reading, the directory that holds the file the DOS-form
  // `dos_path` names ("C:\CONFIG.SYS" lies in the root, ".\CONFIG.SYS" in
  // the working directory), converting the path this once; closing
  // `directory` closes it and releases its lock. A directory that may be
  // searched but not read is refused (it could be neither locked nor synced).
  virtual ErrorCode open_directory_of(const char* dos_path, FileHandle& directory) = 0;
  // An exclusive advisory lock on the open `directory`, waited for at most
  // about `seconds` (an interrupted wait goes on): LOCK_BUSY when another
  // holder kept it that long; any other failure is the system's (a file
  // system without locks, as NFS without its lock service). Closing
  // `directory` releases it.
  virtual ErrorCode lock(FileHandle directory, int seconds) = 0;
  // Opens `name` in `directory` for reading from its first byte, through
  // symbolic links, without waiting on a FIFO or taking a terminal.
  virtual ErrorCode open_for_reading(FileHandle directory, const char* name, FileHandle& file) = 0;
  // Opens the name itself for reading, as open_for_reading does, but never
  // through a symbolic link: a link there answers a failure.
  virtual ErrorCode open_name_for_reading(FileHandle directory, const char* name,
                                          FileHandle& file) = 0;
  // Creates `name` in `directory` as a new empty regular file open for
  // writing, readable and writable by its owner alone. NAME_EXISTS when any
  // name stands there, a symbolic link (even a dangling one) included:
  // nothing is ever created or written through a name that exists.
  virtual ErrorCode create_exclusive(FileHandle directory, const char* name, FileHandle& file) = 0;
  // The status of the open `file`.
  virtual ErrorCode status_of_file(FileHandle file, FileStatus& status) = 0;
  // The status of `name` in `directory` itself: a symbolic link is not
  // followed.
  virtual ErrorCode status_of_name(FileHandle directory, const char* name, FileStatus& status) = 0;
  // The status of the file `name` in `directory` leads to, through symbolic
  // links.
  virtual ErrorCode status_of_target(FileHandle directory, const char* name,
                                     FileStatus& status) = 0;
  // Up to `length` bytes from the file's position into `buffer`; `count` the
  // bytes read, 0 at the end. On failure `count` is 0.
  virtual ErrorCode read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) = 0;
  // Moves the file's position back to its first byte.
  virtual ErrorCode rewind(FileHandle file) = 0;
  // Appends all `length` bytes of `data`. On failure an unknown part of them
  // may have been written.
  virtual ErrorCode write(FileHandle file, const char* data, std::size_t length) = 0;
  // Gives the open `file` the owner and group; where either is refused,
  // neither changes.
  virtual ErrorCode set_owner(FileHandle file, unsigned owner, unsigned group) = 0;
  // Gives the open `file` the bits of 07777 in `permissions`. NO_UNIX_MODES
  // where the file system keeps no such bits; the file keeps those it has.
  virtual ErrorCode set_permissions(FileHandle file, unsigned permissions) = 0;
  // Gives the open `file` the time of its last data change, in seconds and
  // nanoseconds since 1970, and the same access time: both are given, since
  // FUSE file systems such as fusefat ignore a call that leaves one out.
  // NO_FILE_TIMES where the file system refuses to set times; the file then
  // keeps the time it has. A file system may also accept the call and keep
  // a time of its own: only a look at the file tells.
  virtual ErrorCode set_modified_time(FileHandle file, std::int64_t seconds,
                                      std::int64_t nanoseconds) = 0;
  // Returns once the data of the open `file` is on the disk.
  virtual ErrorCode sync(FileHandle file) = 0;
  // Closes `file` (or a directory, releasing its lock); the handle is gone
  // whatever the result, and a failure may mean that written data was lost.
  virtual ErrorCode close(FileHandle file) = 0;
  // A second name `to` in `directory` for what its name `from` stands for (a
  // symbolic link there gets the name itself, it is not followed).
  // NAME_EXISTS when any name stands at `to`; NO_HARD_LINKS where the file
  // system cannot give this file a second name.
  virtual ErrorCode link(FileHandle directory, const char* from, const char* to) = 0;
  // Renames `from` to `to` within `directory` in one step, replacing what
  // `to` named; on failure both names are as they were.
  virtual ErrorCode replace(FileHandle directory, const char* from, const char* to) = 0;
  // Removes `name` from `directory` (a symbolic link itself, never its
  // target); a missing name is no failure. A directory there is not
  // removed: IS_A_DIRECTORY.
  virtual ErrorCode DosDelete(FileHandle directory, const char* name) = 0;
  // Returns once the names in `directory` (created, renamed or removed) are
  // on the disk.
  virtual ErrorCode sync_directory(FileHandle directory) = 0;

 protected:
  ~Files() = default;
};

}  // namespace tarnvale
