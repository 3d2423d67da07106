/*
 * Stands in for the whole platform in one object, answering network, clock and signal calls from
 * scripted fields and file calls from a map of names to shared FakeFile objects. File calls go
 * through file_operation, which logs them and lets the crash or a fault refuse them before the
 * disk changes; close differs in dropping its handle first. Open handles sit in a table of their
 * own and share ownership of their file, so they outlast the removal of its name. The put
 * functions and data work on the map directly, without a log entry or a count.
 */
#include "tests/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux_platform.h"

namespace tarnvale::testing {

namespace {

// Eight links in a row are followed and a ninth counts as a loop, both in data and in
// open_for_reading.
constexpr int SYMBOLIC_LINK_LIMIT = 8;
// The same for every file, so in a FileStatus only the inode tells two files apart.
constexpr std::uint64_t DEVICE = 1;

// Expects a name from fake_name, as it looks for backslashes only: "OS2\A.SYS" gives "OS2", a bare
// "A.SYS" gives ".".
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('\\');
  return slash == std::string::npos ? "." : name.substr(0, slash);
}

}  // namespace

std::string fake_name(const char* dos_path) {
  std::string name(dos_path);
  std::replace(name.begin(), name.end(), '/', '\\');
  // Repeated prefixes go too: "././A.SYS" becomes ".\.\A.SYS" and then "A.SYS". A name that starts
  // with "..\" stays as it is.
  while (name.rfind(".\\", 0) == 0) {
    name.erase(0, 2);
  }
  return name;
}

FakePlatform::FakePlatform() = default;

// The path becomes the key unchanged, so it must already have the form fake_name gives, or the
// file calls will not find it. Putting over an existing name makes a new file with a new inode;
// other hard links to the old file keep the old data.
void FakePlatform::put(const std::string& path, const std::string& data, unsigned permissions) {
  auto file = make_file(FileType::regular);
  file->data = data;
  file->permissions = permissions;
  names[path] = file;
}

void FakePlatform::put_link(const std::string& path, const std::string& target) {
  auto file = make_file(FileType::symbolic_link);
  file->data = target;
  file->permissions = 0777;
  names[path] = file;
}

void FakePlatform::put_special(const std::string& path, FileType type) {
  names[path] = make_file(type);
}

void FakePlatform::put_hard_link(const std::string& path, const std::string& existing) {
  // Both names share one FakeFile, so a change through either shows in both. A missing `existing`
  // makes at() throw before the new name is inserted.
  names[path] = names.at(existing);
}

std::string FakePlatform::data(const std::string& path) const {
  std::string name = path;
  for (int depth = 0; depth <= SYMBOLIC_LINK_LIMIT; ++depth) {
    const auto found = names.find(name);
    if (found == names.end()) {
      return "<missing>";
    }
    if (found->second->type != FileType::symbolic_link) {
      return found->second->data;
    }
    // A target is looked up as a complete key, not relative to the link's directory, and without
    // fake_name's conversion.
    name = found->second->data;
  }
  return "<loop>";
}

std::string FakePlatform::listing() const {
  std::string text;
  for (const auto& [name, file] : names) {
    text += (text.empty() ? "" : " ") + name;
  }
  return text;
}

// The names stay, and so does next_handle_: a handle kept from the old process is never given out
// again and answers EBADF. Clearing call_counts_ makes the occurrences of new faults count from 1
// again.
void FakePlatform::restart() {
  open_.clear();
  locked_.clear();
  faults.clear();
  call_counts_.clear();
  calls.clear();
  crash_after = 0;
  file_operations = 0;
  signals_held = false;
}

std::vector<std::string> FakePlatform::calls_starting(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (const std::string& call : calls) {
    // Matches the start of the entry, not a whole word: "sync" also finds the "sync_directory_of"
    // entries.
    if (call.rfind(prefix, 0) == 0) {
      matching.push_back(call);
    }
  }
  return matching;
}

ErrorCode FakePlatform::injected(const std::string& call) {
  // Counted even when no fault is set, so a fault added in the middle of a run must allow for the
  // calls already made.
  const int occurrence = ++call_counts_[call];
  for (const Fault& fault : faults) {
    if (fault.call == call && fault.occurrence == occurrence) {
      return fault.error;
    }
  }
  return 0;
}

// The entry is logged first, so refused calls show up in the log too. With crash_after at 2,
// operations 1 and 2 run and the third gets EIO, as does each one after it. The count then stays
// at 2, and calls refused this way do not advance the occurrence counts of the faults. An
// operation that fails by a fault does count towards the crash.
ErrorCode FakePlatform::file_operation(const std::string& call, const std::string& entry) {
  log(entry);
  if (crash_after > 0 && file_operations >= crash_after) {
    return EIO;
  }
  ++file_operations;
  return injected(call);
}

std::shared_ptr<FakeFile> FakePlatform::make_file(FileType type) {
  auto file = std::make_shared<FakeFile>();
  file->type = type;
  file->inode = next_inode_++;
  return file;
}

FakePlatform::OpenFile* FakePlatform::find_open(FileHandle file) {
  const auto found = open_.find(file);
  // A directory lock has a handle but no file; giving null for it makes reads, writes and the
  // other file calls answer EBADF.
  return found == open_.end() || !found->second.file ? nullptr : &found->second;
}

FileHandle FakePlatform::open_handle(OpenFile open) {
  const FileHandle handle = next_handle_++;
  open_[handle] = std::move(open);
  return handle;
}

FileStatus FakePlatform::status_from(const FakeFile& file) const {
  FileStatus status;
  status.type = file.type;
  status.device = DEVICE;
  status.inode = file.inode;
  // Links are counted from the names rather than stored, so link, replace and DosDelete need no
  // bookkeeping. A file that is still open but has lost its last name reports 0.
  status.links = static_cast<std::uint64_t>(std::count_if(
      names.begin(), names.end(), [&](const auto& entry) { return entry.second.get() == &file; }));
  status.owner = file.owner;
  status.group = file.group;
  status.permissions = file.permissions;
  return status;
}

ErrorCode FakePlatform::ignore_write_signals() {
  log("ignore_write_signals");
  write_signals_ignored = true;
  return 0;
}

ErrorCode FakePlatform::hold_signals() {
  log("hold_signals");
  signals_held = true;
  return 0;
}

ErrorCode FakePlatform::release_signals() {
  log("release_signals");
  signals_held = false;
  return 0;
}

const char* const* FakePlatform::environment() {
  // Rebuilt on each call, so the array returned earlier is good only until the next call or a
  // change to environment_entries. The closing null marks the end for the reader.
  environment_pointers_.clear();
  for (const std::string& entry : environment_entries) {
    environment_pointers_.push_back(entry.c_str());
  }
  environment_pointers_.push_back(nullptr);
  return environment_pointers_.data();
}

ErrorCode FakePlatform::gethostbyname(const char* name, HostRecord& found) {
  log(std::string("gethostbyname ") + name);
  if (!host) {
    return NO_SUCH_HOST;
  }
  found = *host;
  return 0;
}

ErrorCode FakePlatform::sock_init() {
  log("sock_init");
  return 0;
}

ErrorCode FakePlatform::calloc(std::size_t count, std::size_t size, void*& memory) {
  log("calloc");
  // Without std:: this would call the member function again; the same holds for free.
  memory = allocation_fails ? nullptr : std::calloc(count, size);
  return memory == nullptr ? ENOMEM : 0;
}

void FakePlatform::free(void* memory) {
  log("free");
  std::free(memory);
}

ErrorCode FakePlatform::socket(int domain, int type, int protocol, FileHandle& socket) {
  log("socket " + std::to_string(domain) + " " + std::to_string(type) + " " +
      std::to_string(protocol));
  // Set even when socket_error reports a failure.
  socket = 7;
  return socket_error;
}

ErrorCode FakePlatform::set_socket_timeouts(FileHandle socket, int seconds) {
  log("set_socket_timeouts " + std::to_string(socket) + " " + std::to_string(seconds));
  socket_timeout = seconds;
  return 0;
}

ErrorCode FakePlatform::connect(FileHandle socket, const SocketAddress& address) {
  log("connect " + std::to_string(socket));
  // Recorded before the result is given, so a test can check the address of a refused connection
  // too.
  connected_to = address;
  return connect_error;
}

ErrorCode FakePlatform::recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                             std::size_t& count) {
  log("recv " + std::to_string(socket) + " " + std::to_string(flags));
  recv_length = length;
  count = 0;
  if (!reply) {
    return recv_error;
  }
  // A reply longer than the buffer is cut, and nothing is consumed: a second call delivers the
  // same bytes from the start.
  count = std::min(length, reply->size());
  std::memcpy(buffer, reply->data(), count);
  return 0;
}

ErrorCode FakePlatform::soclose(FileHandle socket) {
  log("soclose " + std::to_string(socket));
  return 0;
}

ErrorCode FakePlatform::DosSetDateTime(const DATETIME& setting) {
  log("DosSetDateTime");
  // The setting is kept even when the scripted result is a failure.
  date_times_set.push_back(setting);
  return set_date_time_result;
}

ErrorCode FakePlatform::lock_directory_of(const char* path, int seconds, FileHandle& lock) {
  const std::string directory = directory_of(fake_name(path));
  if (const ErrorCode error =
          file_operation("lock_directory_of", "lock_directory_of " + directory)) {
    return error;
  }
  // Nothing waits here: the time is only noted, and a held lock is refused at once. It is noted
  // before the checks below, so a refused lock leaves it behind as well.
  last_lock_wait = seconds;
  if (!directory_locks) {
    return ENOLCK;
  }
  // A second lock from this same process is refused like one held elsewhere, until close releases
  // the first.
  if (locked_elsewhere.count(directory) != 0 || locked_.count(directory) != 0) {
    return EWOULDBLOCK;
  }
  locked_.insert(directory);
  lock = open_handle(OpenFile{nullptr, directory, 0});
  return 0;
}

ErrorCode FakePlatform::open_for_reading(const char* path, FileHandle& file) {
  std::string name = fake_name(path);
  if (const ErrorCode error = file_operation("open_for_reading", "open_for_reading " + name)) {
    return error;
  }
  for (int depth = 0;; ++depth) {
    const auto found = names.find(name);
    if (found == names.end()) {
      return ENOENT;
    }
    if (found->second->type != FileType::symbolic_link) {
      // The handle holds the file itself, not its name, so a later replace or DosDelete does not
      // change what it reads. Directories open too; read is what refuses them.
      file = open_handle(OpenFile{found->second, "", 0});
      return 0;
    }
    if (depth == SYMBOLIC_LINK_LIMIT) {
      return ELOOP;
    }
    name = found->second->data;
  }
}

ErrorCode FakePlatform::create_exclusive(const char* path, FileHandle& file) {
  const std::string name = fake_name(path);
  if (const ErrorCode error = file_operation("create_exclusive", "create_exclusive " + name)) {
    return error;
  }
  // A symbolic link counts as an existing name even if its target is missing, since it is not
  // followed.
  if (names.count(name) != 0) {
    return EEXIST;
  }
  auto created = make_file(FileType::regular);
  created->permissions = created_permissions;
  names[name] = created;
  file = open_handle(OpenFile{created, "", 0});
  return 0;
}

ErrorCode FakePlatform::status_of_file(FileHandle file, FileStatus& status) {
  if (const ErrorCode error = file_operation("status_of_file", "status_of_file")) {
    return error;
  }
  const OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  status = status_from(*open->file);
  return 0;
}

ErrorCode FakePlatform::status_of_name(const char* path, FileStatus& status) {
  const std::string name = fake_name(path);
  if (const ErrorCode error = file_operation("status_of_name", "status_of_name " + name)) {
    return error;
  }
  const auto found = names.find(name);
  if (found == names.end()) {
    return ENOENT;
  }
  status = status_from(*found->second);
  return 0;
}

ErrorCode FakePlatform::read(FileHandle file, char* buffer, std::size_t length,
                             std::size_t& count) {
  // Set before any failure can return, so the caller never sees an old count.
  count = 0;
  if (const ErrorCode error = file_operation("read", "read")) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  if (open->file->type == FileType::directory) {
    return EISDIR;
  }
  const std::string& data = open->file->data;
  // Reads may come up short, so callers have to loop until the count is 0: 10 bytes with a
  // read_block of 4 and a length of 8 arrive as 4, 4, 2 and then 0.
  count = std::min({length, read_block, data.size() - std::min(open->position, data.size())});
  std::memcpy(buffer, data.data() + open->position, count);
  open->position += count;
  return 0;
}

ErrorCode FakePlatform::rewind(FileHandle file) {
  if (const ErrorCode error = file_operation("rewind", "rewind")) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  open->position = 0;
  return 0;
}

ErrorCode FakePlatform::write(FileHandle file, const char* data, std::size_t length) {
  if (const ErrorCode error = file_operation("write", "write")) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  // Data goes to the end whatever the handle's position, and the position does not move.
  open->file->data.append(data, length);
  return 0;
}

ErrorCode FakePlatform::set_owner(FileHandle file, unsigned owner, unsigned group) {
  if (const ErrorCode error = file_operation("set_owner", "set_owner")) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  open->file->owner = owner;
  open->file->group = group;
  return 0;
}

ErrorCode FakePlatform::set_permissions(FileHandle file, unsigned permissions) {
  if (const ErrorCode error = file_operation("set_permissions", "set_permissions")) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  // Checked after the handle, so a bad handle gives EBADF even without Unix modes.
  if (!unix_modes) {
    return ENOSYS;
  }
  open->file->permissions = permissions;
  return 0;
}

ErrorCode FakePlatform::sync(FileHandle file) {
  if (const ErrorCode error = file_operation("sync", "sync")) {
    return error;
  }
  // The disk keeps no separate durable copy: what was written stays after a crash with or without
  // a sync, and only the handle is checked here.
  return find_open(file) != nullptr ? 0 : EBADF;
}

ErrorCode FakePlatform::close(FileHandle file) {
  const auto found = open_.find(file);
  if (found == open_.end()) {
    // An unknown handle is logged but counts neither towards the crash nor towards a fault's
    // occurrence.
    log("close");
    return EBADF;
  }
  // The lock is released even if the crash or a fault then makes close fail.
  if (!found->second.locked_directory.empty()) {
    locked_.erase(found->second.locked_directory);
  }
  open_.erase(found);
  // The handle is gone whatever close then says.
  return file_operation("close", "close");
}

ErrorCode FakePlatform::link(const char* from, const char* to) {
  const std::string source = fake_name(from);
  const std::string target = fake_name(to);
  if (const ErrorCode error = file_operation("link", "link " + source + " " + target)) {
    return error;
  }
  if (!hard_links) {
    return EPERM;
  }
  const auto found = names.find(source);
  if (found == names.end()) {
    return ENOENT;
  }
  if (names.count(target) != 0) {
    return EEXIST;
  }
  // The source is not followed: linking a symbolic link gives a second name to the link itself.
  names[target] = found->second;
  return 0;
}

ErrorCode FakePlatform::replace(const char* from, const char* to) {
  const std::string source = fake_name(from);
  const std::string target = fake_name(to);
  if (const ErrorCode error = file_operation("replace", "replace " + source + " " + target)) {
    return error;
  }
  const auto found = names.find(source);
  if (found == names.end()) {
    return ENOENT;
  }
  const auto existing = names.find(target);
  if (existing != names.end() && existing->second->type == FileType::directory) {
    return EISDIR;
  }
  // The old target loses this name in the same step, so there is no moment without a file under
  // it. Handles open on the old file still read the old data.
  names[target] = found->second;
  names.erase(source);
  return 0;
}

ErrorCode FakePlatform::DosDelete(const char* path) {
  const std::string name = fake_name(path);
  if (const ErrorCode error = file_operation("DosDelete", "DosDelete " + name)) {
    return error;
  }
  const auto found = names.find(name);
  if (found == names.end()) {
    // Deleting a name that is not there counts as success.
    return 0;
  }
  if (found->second->type == FileType::directory) {
    return EISDIR;
  }
  names.erase(found);
  return 0;
}

ErrorCode FakePlatform::sync_directory_of(const char* path) {
  // Only logs, counts and may fail; the directory need not exist on the disk.
  return file_operation("sync_directory_of", "sync_directory_of " + directory_of(fake_name(path)));
}

const char* FakePlatform::error_text(ErrorCode code) {
  return text_of_error(code);
}

}  // namespace tarnvale::testing
