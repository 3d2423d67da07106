/*
 * Keeps a disk in memory as two maps from name to file: one as the running process sees it, one as
 * the last directory syncs left it. File and directory operations pass through file_operation,
 * which logs and counts them, lets intrusions act and may answer an error; apart from close, they
 * change the disk or the open handles only after it answered 0. Writing touches a file's live
 * fields, sync copies data and time to its durable fields, and sync_directory does the same for
 * names. crash_outcomes combines both levels into possible disks, and restart_on begins a new
 * process on one of them.
 */
#include "tests/fake/fake_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnvale::testing {

namespace {

constexpr int SYMBOLIC_LINK_LIMIT = 40;  // as Linux follows
// One device for every file, so the inode alone tells two files apart.
constexpr std::uint64_t DEVICE = 1;

// Splits at the last backslash: "sub\\CONFIG.SYS" gives "sub". A bare "CONFIG.SYS" gives ".", the
// directory name for which key_in adds no prefix.
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('\\');
  return slash == std::string::npos ? "." : name.substr(0, slash);
}

// Null for an absent name, so comparing the results for two disks also covers names that only one
// of them has.
std::shared_ptr<FakeFile> state_of(const FakeDisk& disk, const std::string& name) {
  const auto found = disk.find(name);
  return found == disk.end() ? nullptr : found->second;
}

// What a crash may leave of a file: the data and time it had at its last
// sync, or prefixes of what was written since with the latest time, down to
// nothing for a file never synced; complete data may come with either time.
std::vector<FakeFile> surviving_states(const FakeFile& file) {
  // The synced state comes first, so the list is never empty, and a file with nothing pending has
  // this state alone.
  FakeFile durable = file;
  durable.data = file.durable;
  durable.modified = file.durable_modified;
  durable.modified_nanoseconds = file.durable_modified_nanoseconds;
  std::vector<FakeFile> kept{durable};
  const auto with_data = [&](const std::string& data) {
    FakeFile state = file;
    state.data = data;
    kept.push_back(state);
  };
  if (file.data.rfind(file.durable, 0) != 0) {
    with_data(file.data);  // rewritten in place: old or new
  } else {
    // With "ab" synced and "abcdef" written, the middle is (2 + 6) / 2 = 4, which adds "abcd" and
    // "abcdef".
    const std::size_t middle = (file.durable.size() + file.data.size()) / 2;
    for (const std::size_t length : {middle, file.data.size()}) {
      // Leaves out a length already kept: with 2 bytes synced and 3 written, the middle is 2 again
      // and only the full 3 bytes are added.
      if (length > kept.back().data.size()) {
        with_data(file.data.substr(0, length));
      }
    }
  }
  const bool time_pending = file.modified != file.durable_modified ||
                            file.modified_nanoseconds != file.durable_modified_nanoseconds;
  if (time_pending && file.data != file.durable) {
    // with_data gives its states the latest time, so complete data beside the old time needs a
    // state of its own.
    FakeFile old_time = durable;
    old_time.data = file.data;
    kept.push_back(old_time);
  }
  // What survived is what the disk now holds, so a second crash starts from this state and not
  // from the earlier sync.
  for (FakeFile& state : kept) {
    state.durable = state.data;
    state.durable_modified = state.modified;
    state.durable_modified_nanoseconds = state.modified_nanoseconds;
  }
  return kept;
}

// A symbolic link's size is the length of its target, since the target is kept as its data.
FileStatus status_from(const FakeFile& file) {
  FileStatus status;
  status.type = file.type;
  status.device = DEVICE;
  status.inode = file.inode;
  status.size = file.data.size();
  status.modified_seconds = file.modified;
  status.modified_nanoseconds = file.modified_nanoseconds;
  status.owner = file.owner;
  status.group = file.group;
  status.permissions = file.permissions;
  return status;
}

}  // namespace

// Slashes are turned first, so that "./" is stripped like ".\\", and repeatedly: "././CONFIG.SYS"
// becomes "CONFIG.SYS". A ".." is left as it stands. The path must not be null.
std::string fake_name(const char* dos_path) {
  std::string name(dos_path);
  std::replace(name.begin(), name.end(), '/', '\\');
  while (name.rfind(".\\", 0) == 0) {
    name.erase(0, 2);
  }
  return name;
}

// The name must already be in `names`, or the lookup would enter a null file in both maps. Both
// maps then share one file object, so only the file's own durable fields tell which data would
// survive.
void FakeFiles::settle(const std::string& name) {
  durable_names_[name] = names[name];
}

// Gives the name a new file with a new inode; handles and hard links to the former file keep that
// one.
void FakeFiles::put(const std::string& path, const std::string& data, unsigned permissions) {
  auto file = make_file(FileType::regular);
  file->data = data;
  file->durable = data;
  file->permissions = permissions;
  names[path] = file;
  settle(path);
}

// The original must exist, or at() throws. The copy has an inode of its own, and the time put
// stamped on it is overwritten, live and durable alike, so that no crash brings it back.
void FakeFiles::put_copy(const std::string& path, const std::string& original) {
  const FakeFile& from = *names.at(original);
  put(path, from.data, from.permissions);
  FakeFile& copy = *names.at(path);
  copy.modified = copy.durable_modified = from.modified;
  copy.modified_nanoseconds = copy.durable_modified_nanoseconds = from.modified_nanoseconds;
}

// The target is looked up as a whole key, not relative to the link's directory: a link to
// CONFIG.SYS in "sub" needs the target "sub\\CONFIG.SYS".
void FakeFiles::put_link(const std::string& path, const std::string& target) {
  auto file = make_file(FileType::symbolic_link);
  file->data = target;
  file->durable = target;
  file->permissions = 0777;
  names[path] = file;
  settle(path);
}

// The error concerns opening only; asking for the status of the name still works.
void FakeFiles::put_special(const std::string& path, FileType type, ErrorCode open_error) {
  names[path] = make_file(type);
  names[path]->open_error = open_error;
  settle(path);
}

// Both names hold the same file object, so a write through one shows through the other and both
// tell the same inode.
void FakeFiles::put_hard_link(const std::string& path, const std::string& existing) {
  names[path] = names.at(existing);
  settle(path);
}

// The file object stays, so its inode is kept and open handles see the new data. The time is made
// durable only after stamp has set it.
void FakeFiles::write_in_place(const std::string& path, const std::string& data) {
  FakeFile& file = *names.at(path);
  file.data = data;
  file.durable = data;
  stamp(file);
  file.durable_modified = file.modified;
  file.durable_modified_nanoseconds = file.modified_nanoseconds;
}

// Only the permissions carry over from the former file; put makes a new one with a new inode, a
// new time and default owners.
void FakeFiles::save_by_rename(const std::string& path, const std::string& data) {
  put(path, data, names.at(path)->permissions);
}

void FakeFiles::save(const std::string& path, const std::string& data, SaveKind kind) {
  // A copy, not a reference: the cases below change the file or put another in its place, and its
  // old time and owners are needed afterwards.
  const FakeFile before = *names.at(path);
  switch (kind) {
    case SaveKind::new_time:
      write_in_place(path, data);
      return;
    case SaveKind::new_inode:
      save_by_rename(path, data);
      break;
    case SaveKind::time_kept:
      write_in_place(path, data);
      break;
    case SaveKind::same_second: {
      // This stamps a time more than two seconds on, which is then replaced by the old time plus
      // one nanosecond: 2 s 1234567 ns becomes 2 s 1234568 ns with a grain of 1.
      write_in_place(path, data);
      FakeFile& file = *names.at(path);
      constexpr std::int64_t NANOSECONDS = 1000000000;
      // One nanosecond on, in the grain: within a coarser grain the time
      // stays as it was.
      const std::int64_t time =
          in_grain(before.modified * NANOSECONDS + before.modified_nanoseconds + 1);
      file.modified = time / NANOSECONDS;
      file.modified_nanoseconds = time % NANOSECONDS;
      file.durable_modified = file.modified;
      file.durable_modified_nanoseconds = file.modified_nanoseconds;
      return;
    }
  }
  // Only new_inode and time_kept get here. The file is looked up anew because save_by_rename put
  // another object under the name; restoring time and owners leaves the inode or the size as the
  // one difference.
  FakeFile& file = *names.at(path);
  file.modified = file.durable_modified = before.modified;
  file.modified_nanoseconds = file.durable_modified_nanoseconds = before.modified_nanoseconds;
  file.owner = before.owner;
  file.group = before.group;
}

// Rounds down to a whole grain: with a 2-second grain, 5 s becomes 4 s. The grain must not be 0,
// as it is a divisor.
std::int64_t FakeFiles::in_grain(std::int64_t nanoseconds) const {
  return nanoseconds - nanoseconds % time_grain;
}

void FakeFiles::stamp(FakeFile& file) {
  constexpr std::int64_t NANOSECONDS = 1000000000;
  // Past FAT's 2-second grain, so that every change shows in every grain.
  constexpr std::int64_t TICK = 2 * NANOSECONDS + 1234567;
  // The clock keeps its unrounded value and only the file's time is rounded. The first stamp is 2
  // s 1234567 ns with a grain of 1, and 2 s 0 ns with FAT's; the second falls in 4 s either way.
  // The durable time is left to the caller or to sync.
  clock_ += TICK;
  const std::int64_t time = in_grain(clock_);
  file.modified = time / NANOSECONDS;
  file.modified_nanoseconds = time % NANOSECONDS;
}

// A broken link or a loop of links also gives "<missing>". Nothing is logged or counted, so a test
// can look without shifting the numbers of faults.
std::string FakeFiles::data(const std::string& path) const {
  std::string name = path;
  if (resolve(name) != 0) {
    return "<missing>";
  }
  return names.at(name)->data;
}

std::string FakeFiles::listing() const {
  std::string text;
  for (const auto& [name, file] : names) {
    text += (text.empty() ? "" : " ") + name;
  }
  return text;
}

// Chooses the old or new state of each pending name, and for each choice every mix of file states.
// If all is synced but one new file with 4 bytes written, there is 1 disk without the name and 4
// with it (empty, 2 bytes, 4 bytes, 4 bytes with the old time), so 5 in all.
std::vector<FakeDisk> FakeFiles::crash_outcomes() const {
  // Names from both maps, since a removed name is only in the durable one and a created name only
  // in the live one.
  std::set<std::string> all;
  for (const FakeDisk* disk : {&names, &durable_names_}) {
    for (const auto& entry : *disk) {
      all.insert(entry.first);
    }
  }
  std::vector<std::string> pending;
  for (const std::string& name : all) {
    // Compares file objects, not contents: a name replaced by an identical file is still pending,
    // while unsynced data under an unchanged name is left to surviving_states.
    if (state_of(names, name) != state_of(durable_names_, name)) {
      pending.push_back(name);
    }
  }
  std::vector<FakeDisk> outcomes;
  // Bit i set means pending[i] has its new state. After a rename of A over B, the masks 0 to 3
  // give the old disk, A gone with the old B, both names on the new file, and the finished rename.
  // Each further pending name doubles the count.
  for (std::size_t mask = 0; mask < (std::size_t{1} << pending.size()); ++mask) {
    FakeDisk chosen;
    for (const std::string& name : all) {
      const auto at = std::find(pending.begin(), pending.end(), name);
      const bool renewed =
          at != pending.end() && (mask >> static_cast<std::size_t>(at - pending.begin())) & 1U;
      if (auto file = state_of(renewed ? names : durable_names_, name)) {
        chosen[name] = file;
      }
    }
    // Then every combination of what each file's data kept.
    std::vector<const FakeFile*> files;
    // Lists a file once however many names it has, so that hard links agree on what the crash left
    // of it.
    for (const auto& entry : chosen) {
      if (std::find(files.begin(), files.end(), entry.second.get()) == files.end()) {
        files.push_back(entry.second.get());
      }
    }
    // choice[i] picks one of the surviving states of files[i]. The loop runs once even with no
    // files, so an empty disk is an outcome too.
    std::vector<std::size_t> choice(files.size(), 0);
    for (bool more = true; more;) {
      std::map<const FakeFile*, std::shared_ptr<FakeFile>> copies;
      for (std::size_t i = 0; i < files.size(); ++i) {
        // Fresh objects for each outcome, so a run on one of them changes neither the others nor
        // this disk.
        copies[files[i]] = std::make_shared<FakeFile>(surviving_states(*files[i])[choice[i]]);
      }
      FakeDisk disk;
      for (const auto& [name, file] : chosen) {
        disk[name] = copies.at(file.get());
      }
      outcomes.push_back(disk);
      more = false;
      // Counts like an odometer: with 2 and 3 states the choices go 00, 10, 01, 11, 02, 12. Then
      // every place has wrapped to 0, `more` stays false and the loop ends.
      for (std::size_t i = 0; i < files.size() && !more; ++i) {
        more = ++choice[i] < surviving_states(*files[i]).size();
        if (!more) {
          choice[i] = 0;
        }
      }
    }
  }
  return outcomes;
}

// Both name maps stay, so what was unsynced is still pending. The clock and the inode and handle
// counters run on too, so new files get later times and unused inodes, and a handle from before
// the restart stays invalid.
void FakeFiles::restart() {
  open_.clear();
  locked_.clear();
  faults.clear();
  faults_fired.clear();
  intrusions.clear();
  call_counts_.clear();
  operations_.clear();
  crash_after = 0;
  file_operations = 0;
}

// The maps take over the file objects of `disk` rather than copies, so what the new process writes
// shows in the caller's disk as well.
void FakeFiles::restart_on(const FakeDisk& disk) {
  restart();
  names = disk;
  durable_names_ = disk;
}

// Fits crash_after: for operation n, a crash_after of n stops the machine right after it, and n -
// 1 (if above 0) right before it.
int FakeFiles::operation_number(const std::string& prefix) const {
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    if (operations_[i].rfind(prefix, 0) == 0) {
      return static_cast<int>(i) + 1;
    }
  }
  return -1;
}

ErrorCode FakeFiles::file_operation(const std::string& call, const std::string& entry) {
  log_.add(entry);
  operations_.push_back(entry);
  // A stopped machine still logs the request, but counts nothing and lets no intrusion or fault
  // act.
  if (crash_after > 0 && file_operations >= crash_after) {
    return EIO;
  }
  ++file_operations;
  // Counts the operation by its name and by its whole entry. After "write A", "write B", "write
  // A", the last is occurrence 3 of "write" and 2 of "write A". An entry without a name equals the
  // call and must not be counted twice.
  const int of_call = ++call_counts_[call];
  const int of_entry = entry == call ? of_call : ++call_counts_[entry];
  const auto due = [&](const std::string& name, int occurrence) {
    return (name == call && occurrence == of_call) || (name == entry && occurrence == of_entry);
  };
  // Intrusions come before faults, so another program's change happens even if the call then
  // fails. An action must not alter `intrusions`, which is being walked here; put, save and their
  // like do not come back through this method.
  for (const Intrusion& intrusion : intrusions) {
    if (due(intrusion.call, intrusion.occurrence)) {
      intrusion.act(*this);
    }
  }
  // The first due fault wins, and later ones due at the same call are not recorded as fired.
  for (const Fault& fault : faults) {
    if (due(fault.call, fault.occurrence)) {
      faults_fired.push_back(entry);
      return fault.error;
    }
  }
  return 0;
}

// An unknown handle has no name to log, so its entry is the bare call; the caller finds out for
// itself that the handle is not open.
ErrorCode FakeFiles::handle_operation(const std::string& call, FileHandle file) {
  const auto found = open_.find(file);
  return file_operation(call, found == open_.end() ? call : call + " " + found->second.name);
}

// The new file has no name yet, which the caller must give it. Its durable data is empty and its
// durable time is that of its creation, so a crash before the first sync can leave it empty.
std::shared_ptr<FakeFile> FakeFiles::make_file(FileType type) {
  auto file = std::make_shared<FakeFile>();
  file->type = type;
  file->inode = next_inode_++;
  stamp(*file);
  file->durable_modified = file->modified;
  file->durable_modified_nanoseconds = file->modified_nanoseconds;
  return file;
}

// Rewrites `name` at each step, so after an error it holds the last name reached, not the one
// asked for.
ErrorCode FakeFiles::resolve(std::string& name) const {
  for (int depth = 0;; ++depth) {
    const auto found = names.find(name);
    if (found == names.end()) {
      return ENOENT;
    }
    if (found->second->type != FileType::symbolic_link) {
      return 0;
    }
    // Tested only once the name proved to be another link: a chain of 40 links to a file resolves,
    // and a 41st link gives ELOOP. Links that point at each other end here too.
    if (depth == SYMBOLIC_LINK_LIMIT) {
      return ELOOP;
    }
    name = found->second->data;
  }
}

// The pointer leads into the handle map and holds until that handle is closed or the process
// restarts.
FakeFiles::OpenFile* FakeFiles::find_open(FileHandle file) {
  const auto found = open_.find(file);
  return found == open_.end() || !found->second.file ? nullptr : &found->second;
}

// Numbers are not reused, so a closed handle cannot come to mean another file.
FileHandle FakeFiles::open_handle(OpenFile open) {
  const FileHandle handle = next_handle_++;
  open_[handle] = std::move(open);
  return handle;
}

// A bad directory handle is noted in the call log only: it takes no operation number and sets off
// no intrusion, fault or crash.
ErrorCode FakeFiles::named_operation(const std::string& call, FileHandle directory,
                                     const char* name, std::string& key) {
  if (!key_in(directory, name, key)) {
    log_.add(call);
    return EBADF;
  }
  return file_operation(call, call + " " + key);
}

ErrorCode FakeFiles::two_names_operation(const std::string& call, FileHandle directory,
                                         const char* from, const char* to, std::string& source,
                                         std::string& target) {
  if (!key_in(directory, from, source) || !key_in(directory, to, target)) {
    log_.add(call);
    return EBADF;
  }
  return file_operation(call, call + " " + source + " " + target);
}

// Only the directory part of the path counts. This is an ordinary logged operation that moves the
// counts, and NO_FILE comes back if it fails.
FileHandle FakeFiles::open_working_directory() {
  FileHandle directory = NO_FILE;
  (void)open_directory_of(".\\CONFIG.SYS", directory);
  return directory;
}

bool FakeFiles::key_in(FileHandle directory, const char* name, std::string& key) const {
  const auto found = open_.find(directory);
  // An open handle without a file is a directory's, so a file's handle is refused here.
  if (found == open_.end() || found->second.file) {
    return false;
  }
  const std::string& in = found->second.name;
  key = in == "." ? std::string(name) : in + "\\" + name;
  return true;
}

// The directory needs no entry on the disk; the handle just keeps its name, and opening one that
// holds nothing succeeds.
ErrorCode FakeFiles::open_directory_of(const char* dos_path, FileHandle& directory) {
  const std::string name = directory_of(fake_name(dos_path));
  if (const ErrorCode error = file_operation("open_directory_of", "open_directory_of " + name)) {
    return error;
  }
  if (!directory_readable) {
    return EACCES;
  }
  directory = open_handle(OpenFile{nullptr, name, 0});
  return 0;
}

ErrorCode FakeFiles::lock(FileHandle directory, int seconds) {
  if (const ErrorCode error = handle_operation("lock", directory)) {
    return error;
  }
  const auto found = open_.find(directory);
  if (found == open_.end() || found->second.file) {
    return EBADF;
  }
  // Recorded before the refusals below, so a test can check the wait of a lock that failed. The
  // double itself does not wait.
  last_lock_wait = seconds;
  if (!directory_locks) {
    return ENOLCK;
  }
  const std::string& name = found->second.name;
  // A directory this process has already locked is busy as well, even for the handle that holds
  // the lock.
  if (locked_elsewhere.count(name) != 0 || locked_.count(name) != 0) {
    return LOCK_BUSY;
  }
  locked_.insert(name);
  found->second.locked = true;
  return 0;
}

ErrorCode FakeFiles::open_for_reading(FileHandle directory, const char* name, FileHandle& file) {
  return open_reading("open_for_reading", directory, name, true, file);
}

ErrorCode FakeFiles::open_name_for_reading(FileHandle directory, const char* name,
                                           FileHandle& file) {
  return open_reading("open_name_for_reading", directory, name, false, file);
}

ErrorCode FakeFiles::open_reading(const std::string& call, FileHandle directory, const char* name,
                                  bool follow, FileHandle& file) {
  std::string key;
  if (const ErrorCode error = named_operation(call, directory, name, key)) {
    return error;
  }
  // Kept from before links are followed: later log entries and read_skew_name go by the name asked
  // for, while the handle holds the target's file.
  const std::string opened = key;
  if (const ErrorCode error = follow ? resolve(key) : (exists(key) ? 0 : ENOENT)) {
    return error;
  }
  // Refuses a link as the last name with ELOOP, as open with O_NOFOLLOW does on Linux.
  if (!follow && names.at(key)->type == FileType::symbolic_link) {
    return ELOOP;
  }
  if (const ErrorCode error = names.at(key)->open_error) {
    return error;
  }
  file = open_handle(OpenFile{names.at(key), opened, 0});
  return 0;
}

ErrorCode FakeFiles::create_exclusive(FileHandle directory, const char* name, FileHandle& file) {
  std::string key;
  if (const ErrorCode error = named_operation("create_exclusive", directory, name, key)) {
    return error;
  }
  // A symbolic link counts as an existing name even if its target is missing, as with O_EXCL.
  if (names.count(key) != 0) {
    return NAME_EXISTS;
  }
  auto created = make_file(FileType::regular);
  created->permissions = created_permissions;
  // Entered in the live names only, so until sync_directory a crash may lose the name, even if the
  // file itself was synced.
  names[key] = created;
  file = open_handle(OpenFile{created, key, 0});
  return 0;
}

ErrorCode FakeFiles::status_of_file(FileHandle file, FileStatus& status) {
  if (const ErrorCode error = handle_operation("status_of_file", file)) {
    return error;
  }
  // Goes by the handle's file, so it still answers after the name was deleted or given to another
  // file.
  const OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  status = status_from(*open->file);
  return 0;
}

ErrorCode FakeFiles::status_of_name(FileHandle directory, const char* name, FileStatus& status) {
  std::string key;
  if (const ErrorCode error = named_operation("status_of_name", directory, name, key)) {
    return error;
  }
  const auto found = names.find(key);
  if (found == names.end()) {
    return ENOENT;
  }
  status = status_from(*found->second);
  return 0;
}

ErrorCode FakeFiles::status_of_target(FileHandle directory, const char* name, FileStatus& status) {
  std::string key;
  if (const ErrorCode error = named_operation("status_of_target", directory, name, key)) {
    return error;
  }
  if (const ErrorCode error = resolve(key)) {
    return error;
  }
  status = status_from(*names.at(key));
  return 0;
}

ErrorCode FakeFiles::read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) {
  count = 0;
  if (const ErrorCode error = handle_operation("read", file)) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  if (open->file->type == FileType::directory) {
    return EISDIR;
  }
  // The bytes reads give: the data, cut short or followed by '+' where the
  // reads are skewed; nothing is copied but what a read returns.
  const std::string& data = open->file->data;
  // For 10 bytes of data, a skew of -3 makes reads end after 7 bytes, and +3 makes them give 13.
  std::size_t readable = data.size();
  if (open->name == read_skew_name && read_skew < 0) {
    readable -= std::min(readable, static_cast<std::size_t>(-read_skew));
  } else if (open->name == read_skew_name) {
    readable += static_cast<std::size_t>(read_skew);
  }
  // The sizes are taken in turn across all handles, not afresh for each file.
  const std::size_t most =
      read_sizes.empty() ? read_block : read_sizes[reads_++ % read_sizes.size()];
  // The inner min keeps the subtraction from wrapping when the position lies past the end, as
  // after another program shortened the file. A count of 0 with no error is the end of the file.
  count = std::min({length, most, readable - std::min(open->position, readable)});
  // The part of the count that real data covers: with 10 bytes, a skew of +3, position 8 and a
  // large buffer, count is 5 and stored is 2, so three '+' follow.
  const std::size_t stored = std::min(count, data.size() - std::min(open->position, data.size()));
  std::memcpy(buffer, data.data() + std::min(open->position, data.size()), stored);
  std::memset(buffer + stored, '+', count - stored);
  if (fill_after_read >= 0) {
    std::memset(buffer + count, fill_after_read, length - count);
  }
  open->position += count;
  return 0;
}

ErrorCode FakeFiles::rewind(FileHandle file) {
  if (const ErrorCode error = handle_operation("rewind", file)) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  open->position = 0;
  return 0;
}

ErrorCode FakeFiles::write(FileHandle file, const char* data, std::size_t length) {
  if (const ErrorCode error = handle_operation("write", file)) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  // Appends wherever the handle's read position stands, and leaves that position alone. Until
  // sync, a crash may keep only part of these bytes.
  open->file->data.append(data, length);
  stamp(*open->file);
  write_lengths.push_back(length);
  return 0;
}

ErrorCode FakeFiles::set_owner(FileHandle file, unsigned owner, unsigned group) {
  if (const ErrorCode error = handle_operation("set_owner", file)) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  // Owners, like permissions, have no durable counterpart: a change holds in every crash outcome
  // without a sync.
  open->file->owner = owner;
  open->file->group = group;
  return 0;
}

ErrorCode FakeFiles::set_permissions(FileHandle file, unsigned permissions) {
  if (const ErrorCode error = handle_operation("set_permissions", file)) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  if (!unix_modes) {
    return NO_UNIX_MODES;
  }
  open->file->permissions = permissions;
  return 0;
}

ErrorCode FakeFiles::set_modified_time(FileHandle file, std::int64_t seconds,
                                       std::int64_t nanoseconds) {
  if (const ErrorCode error = handle_operation("set_modified_time", file)) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  if (!file_times) {
    return NO_FILE_TIMES;
  }
  // The caller is told of success, so only a new look at the status shows that the time did not
  // change.
  if (file_times_ignored) {
    return 0;
  }
  constexpr std::int64_t NANOSECONDS = 1000000000;
  // Rounded as the file system would keep it: 5 s 7 ns becomes 4 s 0 ns with a 2-second grain. The
  // durable time stays as it was until sync.
  const std::int64_t time = in_grain(seconds * NANOSECONDS + nanoseconds);
  open->file->modified = time / NANOSECONDS;
  open->file->modified_nanoseconds = time % NANOSECONDS;
  return 0;
}

ErrorCode FakeFiles::sync(FileHandle file) {
  if (const ErrorCode error = handle_operation("sync", file)) {
    return error;
  }
  OpenFile* open = find_open(file);
  if (open == nullptr) {
    return EBADF;
  }
  // Covers data and time but not the name. Syncing a new file before replace puts it over the old
  // one keeps partly written data out of every crash outcome under that name.
  FakeFile& synced = *open->file;
  synced.durable = synced.data;
  synced.durable_modified = synced.modified;
  synced.durable_modified_nanoseconds = synced.modified_nanoseconds;
  return 0;
}

ErrorCode FakeFiles::close(FileHandle file) {
  const auto found = open_.find(file);
  if (found == open_.end()) {
    log_.add("close");
    return EBADF;
  }
  // Built before the handle is erased, as the name goes with it.
  const std::string entry = "close " + found->second.name;
  if (found->second.locked) {
    locked_.erase(found->second.name);
  }
  open_.erase(found);
  // The handle is gone whatever close then says.
  return file_operation("close", entry);
}

ErrorCode FakeFiles::link(FileHandle directory, const char* from, const char* to) {
  std::string source;
  std::string target;
  if (const ErrorCode error = two_names_operation("link", directory, from, to, source, target)) {
    return error;
  }
  const auto found = names.find(source);
  if (found == names.end()) {
    return ENOENT;
  }
  // Checked before hard_links, so a taken target answers NAME_EXISTS even on a disk without hard
  // links.
  if (names.count(target) != 0) {
    return NAME_EXISTS;
  }
  if (!hard_links) {
    return NO_HARD_LINKS;
  }
  names[target] = found->second;
  return 0;
}

ErrorCode FakeFiles::replace(FileHandle directory, const char* from, const char* to) {
  std::string source;
  std::string target;
  if (const ErrorCode error = two_names_operation("replace", directory, from, to, source, target)) {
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
  // The target changes hands in one step, so no operation sees it missing; handles on the former
  // file keep reading that one. The durable names keep both old entries until sync_directory.
  names[target] = found->second;
  names.erase(source);
  return 0;
}

ErrorCode FakeFiles::DosDelete(FileHandle directory, const char* name) {
  std::string key;
  if (const ErrorCode error = named_operation("DosDelete", directory, name, key)) {
    return error;
  }
  const auto found = names.find(key);
  // Deleting an absent name succeeds, so a cleanup may be repeated.
  if (found == names.end()) {
    return 0;
  }
  if (found->second->type == FileType::directory) {
    return EISDIR;
  }
  names.erase(found);
  return 0;
}

ErrorCode FakeFiles::sync_directory(FileHandle directory) {
  if (const ErrorCode error = handle_operation("sync_directory", directory)) {
    return error;
  }
  const auto handle = open_.find(directory);
  if (handle == open_.end() || handle->second.file) {
    return EBADF;
  }
  const std::string in = handle->second.name;
  std::set<std::string> here;
  // Takes names from both maps, so that a removed name is found and its removal made durable. Only
  // direct entries match: "sub\\CONFIG.SYS" belongs to "sub", not to ".".
  for (const FakeDisk* disk : {&names, &durable_names_}) {
    for (const auto& entry : *disk) {
      if (directory_of(entry.first) == in) {
        here.insert(entry.first);
      }
    }
  }
  for (const std::string& name : here) {
    if (auto file = state_of(names, name)) {
      // Makes the name durable, not the contents: a file not synced itself may still come back
      // from a crash cut short.
      durable_names_[name] = file;
    } else {
      durable_names_.erase(name);
    }
  }
  return 0;
}

}  // namespace tarnvale::testing
