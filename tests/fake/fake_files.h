// An in-memory file system for tests: names in directories, files with
// modes, owners and times, symbolic and hard links, directory handles and
// their locks. Every operation is logged (a name as the double keys it, so
// "sub\\CONFIG.SYS" for CONFIG.SYS in the directory "sub") and can be made
// to fail; another program can act before any call; a crash can stop the
// "disk" after any operation.
//
// What survives a crash (a power loss, not just the process's death): each
// file keeps the data it had at its last sync (files present before the run
// count as synced); of what was written since, any prefix. Each name
// created, renamed or removed since the last sync of its directory is,
// independently of the others, in its old or its new state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "tests/fake/call_log.h"

namespace tarnvale::testing {

class FakeFiles;

// The `occurrence`-th call (from 1) of `call` fails with `error`. `call` is
// an operation's name ("write") or a whole log entry ("write CONFIG.snt").
struct Fault {
  std::string call;
  int occurrence;
  ErrorCode error;
};

// Another program's action, taken just before the `occurrence`-th call of
// `call` (named as for a Fault).
struct Intrusion {
  std::string call;
  int occurrence;
  std::function<void(FakeFiles&)> act;
};

// How another program saves a file, each seen by one field of a status
// alone: the same size with a new time; a new size with the time kept (as
// `touch -r` leaves it); the same size in the same second with other
// nanoseconds; and a new file (a new inode) of the same size and time
// renamed over the name.
enum class SaveKind { new_time, time_kept, same_second, new_inode };

struct FakeFile {
  FileType type = FileType::regular;
  std::string data;     // a symbolic link's target, for links
  std::string durable;  // the data at the last sync
  unsigned permissions = 0644;
  unsigned owner = 0;
  unsigned group = 0;
  std::uint64_t inode = 0;
  // The double's clock at the last change of the data or the time, in the
  // file system's grain.
  std::int64_t modified = 0;
  std::int64_t modified_nanoseconds = 0;
  // The time as of the last sync: a crash may leave it beside complete data.
  std::int64_t durable_modified = 0;
  std::int64_t durable_modified_nanoseconds = 0;
  ErrorCode open_error = 0;  // what opening it answers (a socket's ENXIO)
};

// Names, as the program writes paths without a leading ".\", and the files
// they stand for; names that share a file are hard links.
using FakeDisk = std::map<std::string, std::shared_ptr<FakeFile>>;

class FakeFiles final : public Files {
 public:
  explicit FakeFiles(CallLog& log) : log_(log) {}

  bool hard_links = true;  // false: link answers NO_HARD_LINKS, as on FAT
  bool unix_modes = true;  // false: set_permissions answers NO_UNIX_MODES
  unsigned created_permissions = 0600;
  std::set<std::string> locked_elsewhere;  // directories another run holds
  bool directory_locks = true;             // false: the directory cannot be locked
  // false: a directory may be searched but not read, so it does not open.
  bool directory_readable = true;
  std::size_t read_block = 65536;  // at most this much per read
  // 0 to 255: what each read leaves in the rest of the caller's buffer, so
  // that a reader that looks past the bytes a read returned goes wrong.
  int fill_after_read = -1;
  std::vector<std::size_t> read_sizes;  // else: the n-th read at most read_sizes[n % size]
  // Reads of `read_skew_name` end this many bytes before the size its
  // status tells (negative), or give this many more bytes (positive), as a
  // file system whose sizes and reads disagree.
  std::string read_skew_name;
  long read_skew = 0;
  // The grain of the file system's times, in nanoseconds: 1 (ext4), a
  // second, or FAT's 2 seconds. Every time it keeps is a whole grain.
  std::int64_t time_grain = 1;
  bool file_times = true;  // false: set_modified_time answers NO_FILE_TIMES
  // true: set_modified_time answers 0 and the file keeps its time, as
  // fusefat does when a call leaves the access time out.
  bool file_times_ignored = false;
  std::vector<Fault> faults;
  std::vector<std::string> faults_fired;  // the log entries of the faults that fired
  std::vector<Intrusion> intrusions;
  // After this many file operations the machine stops: every later
  // operation fails with EIO and changes nothing. 0: never.
  int crash_after = 0;
  int file_operations = 0;
  int last_lock_wait = 0;                  // seconds the last lock_directory_of would wait
  std::vector<std::size_t> write_lengths;  // of every write that went through

  FakeDisk names;

  // The disk before the run; all of it is durable.
  void put(const std::string& path, const std::string& data, unsigned permissions = 0644);
  void put_link(const std::string& path, const std::string& target);
  void put_special(const std::string& path, FileType type, ErrorCode open_error = 0);
  void put_hard_link(const std::string& path, const std::string& existing);
  // A copy of `original` with its data and time, as `cp -p` makes one.
  void put_copy(const std::string& path, const std::string& original);
  // Another program saves `path`: in place, or as a new file renamed over it.
  void write_in_place(const std::string& path, const std::string& data);
  void save_by_rename(const std::string& path, const std::string& data);
  // Another program saves `path` (a regular file) the way `kind` says; the
  // data must be of the same size for every kind but time_kept.
  void save(const std::string& path, const std::string& data, SaveKind kind);

  // What reading `path` gives, through symbolic links.
  std::string data(const std::string& path) const;
  bool exists(const std::string& path) const { return names.count(path) != 0; }
  // The file a name stands for (a link itself, not followed), or null.
  const FakeFile* file(const std::string& path) const {
    const auto found = names.find(path);
    return found == names.end() ? nullptr : found->second.get();
  }
  // The names on the disk, sorted, joined by blanks.
  std::string listing() const;
  // Every disk a crash at this moment could leave; the one the running
  // process sees is among them.
  std::vector<FakeDisk> crash_outcomes() const;
  // The number (from 1) of the first file operation this process asked for
  // whose log entry starts with `prefix`, or -1.
  int operation_number(const std::string& prefix) const;
  // Every file operation this process asked for, in order, by log entry.
  const std::vector<std::string>& operations() const { return operations_; }

  // The working directory ("."), open as a run opens its boot drive's, for
  // a test that names files in it itself.
  FileHandle open_working_directory();

  // A new process on this disk: open files, locks, faults, intrusions and
  // the crash are gone.
  void restart();
  // A new process after a crash that left `disk`.
  void restart_on(const FakeDisk& disk);

  ErrorCode open_directory_of(const char* dos_path, FileHandle& directory) override;
  ErrorCode lock(FileHandle directory, int seconds) override;
  ErrorCode open_for_reading(FileHandle directory, const char* name, FileHandle& file) override;
  ErrorCode open_name_for_reading(FileHandle directory, const char* name,
                                  FileHandle& file) override;
  ErrorCode create_exclusive(FileHandle directory, const char* name, FileHandle& file) override;
  ErrorCode status_of_file(FileHandle file, FileStatus& status) override;
  ErrorCode status_of_name(FileHandle directory, const char* name, FileStatus& status) override;
  ErrorCode status_of_target(FileHandle directory, const char* name, FileStatus& status) override;
  ErrorCode read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) override;
  ErrorCode rewind(FileHandle file) override;
  ErrorCode write(FileHandle file, const char* data, std::size_t length) override;
  ErrorCode set_owner(FileHandle file, unsigned owner, unsigned group) override;
  ErrorCode set_permissions(FileHandle file, unsigned permissions) override;
  ErrorCode set_modified_time(FileHandle file, std::int64_t seconds,
                              std::int64_t nanoseconds) override;
  ErrorCode sync(FileHandle file) override;
  ErrorCode close(FileHandle file) override;
  ErrorCode link(FileHandle directory, const char* from, const char* to) override;
  ErrorCode replace(FileHandle directory, const char* from, const char* to) override;
  ErrorCode DosDelete(FileHandle directory, const char* name) override;
  ErrorCode sync_directory(FileHandle directory) override;

 private:
  struct OpenFile {
    std::shared_ptr<FakeFile> file;  // null for a directory
    std::string name;                // as opened, or the directory's
    std::size_t position = 0;
    bool locked = false;  // a directory this handle holds the lock of
  };

  // Logs `entry`; an intrusion acts, then a fault or the crash gives its error.
  ErrorCode file_operation(const std::string& call, const std::string& entry);
  // The same for an operation on an open handle, logged with its name.
  ErrorCode handle_operation(const std::string& call, FileHandle file);
  // The same for an operation on `name` in the open `directory`, logged
  // with its key, which it gives; EBADF for a handle that is no directory.
  ErrorCode named_operation(const std::string& call, FileHandle directory, const char* name,
                            std::string& key);
  // The same for an operation on two names in the open `directory`.
  ErrorCode two_names_operation(const std::string& call, FileHandle directory, const char* from,
                                const char* to, std::string& source, std::string& target);
  std::shared_ptr<FakeFile> make_file(FileType type);
  // The name `name` leads to through symbolic links, or an error.
  ErrorCode resolve(std::string& name) const;
  ErrorCode open_reading(const std::string& call, FileHandle directory, const char* name,
                         bool follow, FileHandle& file);
  // An open file (not a directory), or null.
  OpenFile* find_open(FileHandle file);
  // The double's key of `name` in the open `directory`, or false for a
  // handle that is no open directory.
  bool key_in(FileHandle directory, const char* name, std::string& key) const;
  FileHandle open_handle(OpenFile open);
  // The name is as durable as the rest of the disk before the run.
  void settle(const std::string& name);
  // The clock moves on (by two seconds and some nanoseconds, so that both
  // fields change in every grain) and `file` takes its time, in the grain.
  void stamp(FakeFile& file);
  std::int64_t in_grain(std::int64_t nanoseconds) const;

  CallLog& log_;
  FakeDisk durable_names_;  // every name as the last sync of its directory left it
  std::map<FileHandle, OpenFile> open_;
  std::set<std::string> locked_;
  FileHandle next_handle_ = 3;
  std::uint64_t next_inode_ = 1;
  std::int64_t clock_ = 0;  // nanoseconds since 1970
  std::size_t reads_ = 0;
  std::unordered_map<std::string, int> call_counts_;  // by operation and by whole entry
  std::vector<std::string> operations_;               // every file operation asked for, in order
};

// A path as the double keys it: ".\CONFIG.SYS" is "CONFIG.SYS".
std::string fake_name(const char* dos_path);

}  // namespace tarnvale::testing
