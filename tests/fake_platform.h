// A recording platform for unit tests: scripted network and clock, a given
// environment, and an in-memory file system (names, files with modes and
// link counts, symbolic links, directory locks). Every operation is logged in
// order and can be made to fail; a crash can stop the "disk" after any
// operation.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarnvale::testing {

// The `occurrence`-th call (from 1) of `call` fails with `error`.
struct Fault {
  std::string call;
  int occurrence;
  ErrorCode error;
};

// One file of the in-memory disk.
struct FakeFile {
  FileType type = FileType::regular;
  std::string data;  // a symbolic link's target, for links
  unsigned permissions = 0644;
  unsigned owner = 0;
  unsigned group = 0;
  std::uint64_t inode = 0;
};

class FakePlatform final : public Platform {
 public:
  FakePlatform();

  // Network script.
  std::optional<HostRecord> host = HostRecord{2, {127, 0, 0, 1}};
  bool allocation_fails = false;
  ErrorCode socket_error = 0;
  ErrorCode connect_error = 0;
  std::optional<std::string> reply;  // what the one recv delivers
  ErrorCode recv_error = 0;          // what recv fails with, without a reply
  std::size_t recv_length = 0;       // the length recv was asked for
  int socket_timeout = 0;
  SocketAddress connected_to{};

  // Clock.
  ErrorCode set_date_time_result = 0;
  std::vector<DATETIME> date_times_set;

  // Environment: entries "NAME=value".
  std::vector<std::string> environment_entries;

  // The disk: paths as the program writes them, without a leading ".\".
  std::map<std::string, std::shared_ptr<FakeFile>> names;
  bool hard_links = true;  // false: link fails with EPERM, as on FAT
  bool unix_modes = true;  // false: set_permissions fails with ENOSYS
  unsigned created_permissions = 0600;
  std::set<std::string> locked_elsewhere;  // directories another run holds
  bool directory_locks = true;             // false: the directory cannot be locked
  std::size_t read_block = 65536;          // at most this much per read

  // The files, as tests write and read them.
  void put(const std::string& path, const std::string& data, unsigned permissions = 0644);
  void put_link(const std::string& path, const std::string& target);
  void put_special(const std::string& path, FileType type);
  void put_hard_link(const std::string& path, const std::string& existing);
  // What reading `path` gives, through symbolic links.
  std::string data(const std::string& path) const;
  bool exists(const std::string& path) const { return names.count(path) != 0; }
  // The names on the disk, sorted, joined by blanks.
  std::string listing() const;

  std::vector<Fault> faults;
  // After this many file operations the process "dies": every later
  // operation fails and changes nothing. 0: never.
  int crash_after = 0;
  int file_operations = 0;
  std::vector<std::string> calls;

  // A new process on the same disk: open files, locks and held signals of
  // the old one are gone, and so are the crash and the faults.
  void restart();

  // The calls whose log entry starts with `prefix`.
  std::vector<std::string> calls_starting(const std::string& prefix) const;

  bool signals_held = false;
  bool write_signals_ignored = false;

  ErrorCode ignore_write_signals() override;
  ErrorCode hold_signals() override;
  ErrorCode release_signals() override;
  const char* const* environment() override;
  ErrorCode gethostbyname(const char* name, HostRecord& host) override;
  ErrorCode sock_init() override;
  ErrorCode calloc(std::size_t count, std::size_t size, void*& memory) override;
  void free(void* memory) override;
  ErrorCode socket(int domain, int type, int protocol, FileHandle& socket) override;
  ErrorCode set_socket_timeouts(FileHandle socket, int seconds) override;
  ErrorCode connect(FileHandle socket, const SocketAddress& address) override;
  ErrorCode recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                 std::size_t& count) override;
  ErrorCode soclose(FileHandle socket) override;
  ErrorCode DosSetDateTime(const DATETIME& setting) override;
  ErrorCode lock_directory_of(const char* path, int seconds, FileHandle& lock) override;
  ErrorCode open_for_reading(const char* path, FileHandle& file) override;
  ErrorCode create_exclusive(const char* path, FileHandle& file) override;
  ErrorCode status_of_file(FileHandle file, FileStatus& status) override;
  ErrorCode status_of_name(const char* path, FileStatus& status) override;
  ErrorCode read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) override;
  ErrorCode rewind(FileHandle file) override;
  ErrorCode write(FileHandle file, const char* data, std::size_t length) override;
  ErrorCode set_owner(FileHandle file, unsigned owner, unsigned group) override;
  ErrorCode set_permissions(FileHandle file, unsigned permissions) override;
  ErrorCode sync(FileHandle file) override;
  ErrorCode close(FileHandle file) override;
  ErrorCode link(const char* from, const char* to) override;
  ErrorCode replace(const char* from, const char* to) override;
  ErrorCode DosDelete(const char* path) override;
  ErrorCode sync_directory_of(const char* path) override;
  const char* error_text(ErrorCode code) override;

  int last_lock_wait = 0;  // seconds the last lock_directory_of would wait

 private:
  struct OpenFile {
    std::shared_ptr<FakeFile> file;  // null for a directory lock
    std::string locked_directory;
    std::size_t position = 0;
  };

  // Logs `entry`; a fault or the crash gives its error.
  ErrorCode file_operation(const std::string& call, const std::string& entry);
  ErrorCode injected(const std::string& call);
  void log(const std::string& entry) { calls.push_back(entry); }
  std::shared_ptr<FakeFile> make_file(FileType type);
  // An open file (not a directory lock), or null.
  OpenFile* find_open(FileHandle file);
  FileHandle open_handle(OpenFile open);
  FileStatus status_from(const FakeFile& file) const;

  std::map<FileHandle, OpenFile> open_;
  std::set<std::string> locked_;
  FileHandle next_handle_ = 3;
  std::uint64_t next_inode_ = 1;
  std::map<std::string, int> call_counts_;
  std::vector<const char*> environment_pointers_;
};

// A path as the double keys it: ".\CONFIG.SYS" is "CONFIG.SYS".
std::string fake_name(const char* dos_path);

}  // namespace tarnvale::testing
