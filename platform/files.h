// The file system, named by DOS-form paths ("C:\CONFIG.SYS", ".\CONFIG.SYS").
// Unless an operation says otherwise, a failure changes nothing on disk and
// leaves its outputs unset.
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
  // An exclusive advisory lock on the directory holding `path`, in `lock`,
  // waited for at most about `seconds`: LOCK_BUSY when another holder kept
  // it that long. Closing `lock` releases it.
  virtual ErrorCode lock_directory_of(const char* path, int seconds, FileHandle& lock) = 0;
  // Opens `path` for reading from its first byte, through symbolic links,
  // without waiting on a FIFO or taking a terminal.
  virtual ErrorCode open_for_reading(const char* path, FileHandle& file) = 0;
  // Opens the name `path` itself for reading, as open_for_reading does, but
  // never through a symbolic link: a link there answers a failure.
  virtual ErrorCode open_name_for_reading(const char* path, FileHandle& file) = 0;
  // Creates `path` as a new empty regular file open for writing, readable
  // and writable by its owner alone. NAME_EXISTS when any name stands there,
  // a symbolic link (even a dangling one) included: nothing is ever created
  // or written through a name that exists.
  virtual ErrorCode create_exclusive(const char* path, FileHandle& file) = 0;
  // The status of the open `file`.
  virtual ErrorCode status_of_file(FileHandle file, FileStatus& status) = 0;
  // The status of the name `path` itself: a symbolic link is not followed.
  virtual ErrorCode status_of_name(const char* path, FileStatus& status) = 0;
  // The status of the file `path` leads to, through symbolic links.
  virtual ErrorCode status_of_target(const char* path, FileStatus& status) = 0;
  // `through` true when `path` is a symbolic link whose chain of links,
  // followed one link at a time, reaches the very name `name` (the same
  // entry of the same directory, however it is spelt); else false. A chain
  // ends at a missing name; any other failed look along it is a failure,
  // never a "false".
  virtual ErrorCode resolves_through(const char* path, const char* name, bool& through) = 0;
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
  // nanoseconds since 1970; its access time stays. NO_FILE_TIMES where the
  // file system sets its own; the file then keeps the time it has.
  virtual ErrorCode set_modified_time(FileHandle file, std::int64_t seconds,
                                      std::int64_t nanoseconds) = 0;
  // Returns once the data of the open `file` is on the disk.
  virtual ErrorCode sync(FileHandle file) = 0;
  // Closes `file` (or releases a lock); the handle is gone whatever the
  // result, and a failure may mean that written data was lost.
  virtual ErrorCode close(FileHandle file) = 0;
  // A second name `to` for what the name `from` stands for (a symbolic link
  // there gets the name itself, it is not followed). NAME_EXISTS when any
  // name stands at `to`; NO_HARD_LINKS where the file system cannot give
  // this file a second name.
  virtual ErrorCode link(const char* from, const char* to) = 0;
  // Renames `from` to `to` in one step, replacing what `to` named; on
  // failure both names are as they were.
  virtual ErrorCode replace(const char* from, const char* to) = 0;
  // Removes the name `path` (a symbolic link itself, never its target); a
  // missing name is no failure.
  virtual ErrorCode DosDelete(const char* path) = 0;
  // Returns once the names in the directory holding `path` (created, renamed
  // or removed) are on the disk.
  virtual ErrorCode sync_directory_of(const char* path) = 0;

 protected:
  ~Files() = default;
};

}  // namespace tarnvale
