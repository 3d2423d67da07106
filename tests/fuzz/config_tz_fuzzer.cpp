// The whole rewrite of CONFIG.SYS on the in-memory double: a fuzzed text and
// TZ string; a file system with or without hard links, Unix modes and
// directory locks, with reads of a chosen size and a chosen byte past each
// read; CONFIG.SYS maybe a symbolic link to a file beside it, or of mode
// 06755 with an owner that cannot be given; maybe a backup there (other
// bytes; a byte-identical copy with the original's time; the same bytes and
// seconds but other nanoseconds; the same size and time with bytes that
// differ only past the first block; what a killed run left; the very file a
// linked CONFIG.SYS leads to, or another name of it) or a leftover copy; one
// failing call and a crash after any operation, or instead another
// program's save at a chosen call (one of the double's kinds, each seen by
// one field of a status alone, on a file system of a chosen time grain), or
// instead reads of CONFIG.SYS or of the backup that give another count than
// the size; and whatever stands at CONFIG.tp1 before the run (nothing, a
// leftover, a FIFO, a symbolic link to the data, to CONFIG.SYS, to the
// backup, to a directory, to another file or nowhere, a second name of the
// data, a directory empty or not), or CONFIG.SYS itself a link to the data
// at CONFIG.tp1. The
// copy's blocks are 100 bytes in this build, so texts of a few hundred
// bytes span several. For every disk a crash may leave (durable data and
// names only), and after one more run without faults:
//  - CONFIG.SYS is the original or the complete rewrite; a symbolic link's
//    file is never written;
//  - a backup this run completed holds the original, and a completed
//    rewrite leaves it: the link itself with hard links, else a copy;
//  - no backup is removed or changed but one this run made or took over as
//    a second name of CONFIG.SYS;
//  - without the lock nothing is created, removed or renamed, and a run
//    without faults says why;
//  - no file but the original has a set-id bit with another owner;
//  - what the rule for the temporary name keeps (a link, the open file, a
//    directory) is never removed: the run and the rerun change nothing and
//    say so with the temporary path, and a leftover or FIFO is removed;
//  - every message is judged, on faulted and crashed runs too: a fault at a
//    call the run made is said with that call's path (but where the rule is
//    silent: a refused owner, the read-only closes), a failed removal of
//    the undo comes last, the backup's before the copy's, every line is one
//    of the rewrite's paths with a text, and a crash before a call whose
//    failure is said is said;
//  - with the lock, no temporary file survives the next run (but the copy
//    under both names, where a crash left the rename half on disk: the
//    open file is never removed at the temporary name), and the next run
//    completes the rewrite where nothing stands in its way;
// and for a save by another program:
//  - the save survives in CONFIG.SYS, unless it came inside the change
//    check itself (between its first look and the rename no look can see
//    it) or the file system's time grain hides it (a save of the same size
//    in the same grain);
//  - with no failing call and nothing there before, a save after the open
//    leaves nothing of this run, and standard error is the change message;
// and for reads that give another count than the size, the outcome the
// read-count rule gives: the change message and nothing changed where a
// copy read to the end, the rewrite as usual where the text copy stopped at
// a Ctrl-Z first in a piece, a backup whose comparison meets such reads
// refused in silence and kept.
//
// Input: flags (bit 0 no hard links, bit 1 no Unix modes, bits 2-3 reads
// that disagree with the size: 1 CONFIG.SYS short, 2 CONFIG.SYS long, 3 the
// backup, bit 4 a leftover copy, bit 5 a symbolic link, bit 6 no directory
// locks, bit 7 mode 06755 and the owner refused), the failing call, its
// occurrence and error, the crash point (0: none; with the backup's reads
// skewed, bit 0 makes them short), the save (bit 0 a save, bit 1 by rename,
// bits 2-4 its occurrence), the call it comes before, the backup (bits 0-2
// its kind, bits 3-7 the count of the skew, or the place of a difference),
// the reads (bits 0-1 the byte past each, bits 2-7 their size: 0 a whole
// block), the TZ string's length, what stands at the temporary name (bits
// 0-3, 0: as bit 4 of the flags says; bit 4 CONFIG.SYS a link to the data
// there), the save's kind (bits 0-1) and the time grain (bits 2-3: the
// nanosecond, the second, FAT's 2 seconds), the string, the text.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dostext/block_io.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/model/dos_text_model.h"
#include "tests/support.h"
#include "tzconfig/config_tz.h"

namespace {

using tarnvale::FileType;
using tarnvale::fuzzing::check;
using tarnvale::testing::FakeDisk;
using tarnvale::testing::FakeFile;
using tarnvale::testing::FakeFiles;
using tarnvale::testing::FakePlatform;

constexpr std::size_t HEADER = 11;
constexpr std::size_t TEXT_LIMIT = 4096;
constexpr unsigned SET_ID_MODE = 06755;
constexpr unsigned SET_ID_BITS = 06000;
constexpr unsigned ADMINISTRATOR = 1000;  // the original's owner, not the run's
const char* const CALLS[] = {"open_for_reading",
                             "status_of_file",
                             "status_of_name",
                             "status_of_target",
                             "open_directory_of",
                             "create_exclusive",
                             "read",
                             "write",
                             "set_owner",
                             "set_permissions",
                             "sync",
                             "close",
                             "link",
                             "rewind",
                             "sync_directory",
                             "replace",
                             "DosDelete",
                             "set_modified_time",
                             "open_name_for_reading",
                             "lock"};
constexpr std::size_t CALL_COUNT = sizeof(CALLS) / sizeof(CALLS[0]);
const int ERRORS[] = {EIO, ENOSPC, EACCES, EPERM, EROFS, EDQUOT};
const std::string EARLIER_BACKUP = "an earlier backup\r\n";
const std::string CHANGE_MESSAGE = ".\\CONFIG.SYS: Changed during the rewrite\n";
const std::string NO_LOCKS = ".\\CONFIG.SYS: No locks available\n";
const std::string TEMPORARY_KEPT = ".\\CONFIG.tp1: File exists\n";
const std::string TEMPORARY_DIRECTORY = ".\\CONFIG.tp1: Is a directory\n";
const char* const CONFIG_PATH = ".\\CONFIG.SYS";
const char* const TEMPORARY_PATH = ".\\CONFIG.tp1";
const char* const BACKUP_PATH = ".\\CONFIG.snt";
constexpr std::int64_t GRAINS[] = {1, 1000000000, 2000000000, 1};
constexpr std::size_t WHOLE_BLOCKS = 65536;

enum class Backup {
  none,
  other_bytes,
  identical_copy,     // as cp -p makes it
  left_by_kill,       // a second name with hard links, else a complete copy with the time
  nanoseconds_apart,  // the same bytes and seconds, other nanoseconds
  the_data_itself,    // the file a linked CONFIG.SYS leads to
  another_name,       // another hard link of that file
  differs_late,       // the same size and time, a byte other past the first block
};

enum class Skew { none, config_short, config_long, backup };

// What stands at CONFIG.tp1 before the run.
enum class AtTemporary {
  as_flags,  // a leftover copy or nothing, as the flags say
  link_to_data,
  link_to_config,
  link_to_backup,
  link_to_directory,
  link_elsewhere,
  dangling_link,
  data_second_name,
  empty_directory,
  full_directory,
  fifo,
  leftover,
};
constexpr unsigned AT_TEMPORARY_KINDS = 12;

struct Setup {
  bool hard_links;
  bool unix_modes;
  bool locks;
  bool symlink;
  bool owner_refused;
  bool leftover;
  Backup backup;
  std::string data_name;  // the file CONFIG.SYS's data is in
  Skew skew;
  long skew_count;
  std::size_t difference_at;  // from the first block's end on
  std::size_t read_block;
  int past_the_read;
  AtTemporary temporary;
  bool config_links_to_temporary;  // the data at CONFIG.tp1, CONFIG.SYS a link to it
  tarnvale::testing::SaveKind save_kind;
  std::int64_t time_grain;
};

// What the rule for the temporary name keeps: the run stops there, with a
// message, and changes nothing.
bool temporary_kept(const Setup& setup) {
  return setup.config_links_to_temporary ||
         (setup.temporary != AtTemporary::as_flags && setup.temporary != AtTemporary::fifo &&
          setup.temporary != AtTemporary::leftover);
}

bool temporary_is_directory(const Setup& setup) {
  return setup.temporary == AtTemporary::empty_directory ||
         setup.temporary == AtTemporary::full_directory;
}

void configure(FakeFiles& files, const Setup& setup) {
  files.hard_links = setup.hard_links;
  files.unix_modes = setup.unix_modes;
  files.directory_locks = setup.locks;
  files.created_permissions = setup.unix_modes ? 0600 : 0700;
  files.read_block = setup.read_block;
  files.fill_after_read = setup.past_the_read;
  files.time_grain = setup.time_grain;
}

void put_at_temporary(FakeFiles& files, const Setup& setup) {
  switch (setup.temporary) {
    case AtTemporary::as_flags:
      if (setup.leftover) {
        files.put("CONFIG.tp1", "half a copy");
      }
      break;
    case AtTemporary::link_to_data:
      files.put_link("CONFIG.tp1", setup.data_name);
      break;
    case AtTemporary::link_to_config:
      files.put_link("CONFIG.tp1", "CONFIG.SYS");
      break;
    case AtTemporary::link_to_backup:
      files.put_link("CONFIG.tp1", "CONFIG.snt");
      break;
    case AtTemporary::link_to_directory:
      files.put_special("DIR", FileType::directory);
      files.put_link("CONFIG.tp1", "DIR");
      break;
    case AtTemporary::link_elsewhere:
      files.put("OTHER.TXT", "another file\r\n");
      files.put_link("CONFIG.tp1", "OTHER.TXT");
      break;
    case AtTemporary::dangling_link:
      files.put_link("CONFIG.tp1", "NOWHERE");
      break;
    case AtTemporary::data_second_name:
      files.put_hard_link("CONFIG.tp1", setup.data_name);
      break;
    case AtTemporary::full_directory:
      files.put("CONFIG.tp1\\INSIDE", "x");
      [[fallthrough]];
    case AtTemporary::empty_directory:
      files.put_special("CONFIG.tp1", FileType::directory);
      break;
    case AtTemporary::fifo:
      files.put_special("CONFIG.tp1", FileType::other);
      break;
    case AtTemporary::leftover:
      files.put("CONFIG.tp1", "half a copy");
      break;
  }
}

// A backup that is no copy of the original's: it blocks every rewrite.
bool foreign(Backup backup) {
  return backup == Backup::other_bytes || backup == Backup::nanoseconds_apart ||
         backup == Backup::the_data_itself || backup == Backup::another_name ||
         backup == Backup::differs_late;
}

// A copy with the original's data and time, the bytes then changed at
// `at` (or the last byte, for a text within one block).
void put_late_difference(FakeFiles& files, const std::string& data_name, std::size_t at) {
  files.put_copy("CONFIG.snt", data_name);
  FakeFile& copy = *files.names.at("CONFIG.snt");
  const std::size_t size = copy.data.size();
  const std::size_t place = size > tarnvale::IO_BLOCK_SIZE
                                ? tarnvale::IO_BLOCK_SIZE + at % (size - tarnvale::IO_BLOCK_SIZE)
                                : size - 1;
  copy.data[place] = static_cast<char>(copy.data[place] ^ 1);
  copy.durable = copy.data;
}

void prepare(FakePlatform& platform, const Setup& setup, const std::string& original) {
  FakeFiles& files = platform.files;
  platform.process.environment_entries = {"SYSTEM_INI=."};
  configure(files, setup);
  const unsigned mode = !setup.unix_modes ? 0700 : setup.owner_refused ? SET_ID_MODE : 0644;
  files.put(setup.data_name, original, mode);
  files.names[setup.data_name]->owner = ADMINISTRATOR;
  files.names[setup.data_name]->group = ADMINISTRATOR;
  if (setup.symlink) {
    files.put_link("CONFIG.SYS", setup.data_name);
  }
  switch (setup.backup) {
    case Backup::none:
    case Backup::the_data_itself:
      break;
    case Backup::other_bytes:
      files.put("CONFIG.snt", EARLIER_BACKUP);
      break;
    case Backup::identical_copy:
      files.put_copy("CONFIG.snt", setup.data_name);
      break;
    case Backup::left_by_kill:
      if (setup.hard_links) {
        files.put_hard_link("CONFIG.snt", "CONFIG.SYS");
      } else {
        files.put_copy("CONFIG.snt", setup.data_name);
      }
      break;
    case Backup::nanoseconds_apart: {
      files.put_copy("CONFIG.snt", setup.data_name);
      FakeFile& copy = *files.names.at("CONFIG.snt");
      copy.modified_nanoseconds = copy.durable_modified_nanoseconds =
          (copy.modified_nanoseconds + 1) % 1000000000;
      break;
    }
    case Backup::another_name:
      files.put_hard_link("CONFIG.snt", setup.data_name);
      break;
    case Backup::differs_late:
      put_late_difference(files, setup.data_name, setup.difference_at);
      break;
  }
  if (setup.backup != Backup::none) {  // as cp -p leaves the owner
    files.names.at("CONFIG.snt")->owner = ADMINISTRATOR;
    files.names.at("CONFIG.snt")->group = ADMINISTRATOR;
  }
  put_at_temporary(files, setup);
  if (setup.owner_refused) {
    for (int occurrence = 1; occurrence <= 4; ++occurrence) {
      files.faults.push_back({"set_owner", occurrence, EPERM});
    }
  }
}

std::string rewrite(FakePlatform& platform, const std::string& tz) {
  tarnvale::testing::MemoryStream err;
  tarnvale::update_config_tz(platform.files, platform.process, tz.c_str(), err.file());
  return err.text();
}

bool is_prefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// A backup the run never made: it must stay as it was, whatever happens.
bool protected_backup(const Setup& setup) {
  return foreign(setup.backup) || setup.backup == Backup::identical_copy ||
         (setup.backup == Backup::left_by_kill && !setup.hard_links);
}

// No set-id bit survives on a file whose owner is not the original's.
void check_set_id(const FakeDisk& disk, std::uint64_t original_inode) {
  for (const auto& [name, file] : disk) {
    if (file->type == FileType::regular && file->inode != original_inode &&
        (file->permissions & SET_ID_BITS) != 0) {
      check(file->owner == ADMINISTRATOR && file->group == ADMINISTRATOR,
            "no set-id bit on a copy whose owner was refused");
    }
  }
}

struct Earlier {
  std::uint64_t inode = 0;
  std::string data;
};

void check_protected(const FakeFiles& files, const Setup& setup, const Earlier& earlier) {
  if (!protected_backup(setup)) {
    return;
  }
  const auto found = files.names.find("CONFIG.snt");
  check(found != files.names.end() && found->second->inode == earlier.inode &&
            found->second->data == earlier.data,
        "a backup this run did not make stays as it was");
}

// Whether the next run may complete the rewrite on this disk: nothing of
// another's is in the way, and what a killed run left can be taken over.
bool next_run_completes(const FakeFiles& files, const Setup& setup, const std::string& original) {
  if (foreign(setup.backup)) {
    return false;
  }
  if (!setup.locks) {
    return false;
  }
  const bool backed_up = files.exists("CONFIG.snt");
  if (!backed_up) {
    return true;
  }
  const FakeFile& backup = *files.names.at("CONFIG.snt");
  const FakeFile& data = *files.names.at(setup.data_name);
  const bool second_name = files.names.at("CONFIG.SYS").get() == &backup;
  const bool complete_copy = backup.type == FileType::regular && backup.data == original &&
                             backup.modified == data.modified &&
                             backup.modified_nanoseconds == data.modified_nanoseconds;
  return second_name || complete_copy;
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The lines of a rewrite's standard error.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    check(end != std::string::npos, "every message ends its line");
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The path a log entry's call concerns: the name it names, and for the
// directory's calls and the rename onto it the configuration path.
const char* path_of_entry(const std::string& entry) {
  if (starts_with(entry, "replace")) {
    return CONFIG_PATH;
  }
  if (entry.find("CONFIG.tp1") != std::string::npos) {
    return TEMPORARY_PATH;
  }
  if (entry.find("CONFIG.snt") != std::string::npos) {
    return BACKUP_PATH;
  }
  return CONFIG_PATH;
}

// A call whose failure the rules pass over: a refused owner (the copy then
// carries no set-id bits), and the closes of what was only read.
bool silent_call(const std::string& entry, const Setup& setup) {
  return starts_with(entry, "set_owner") || entry == "close CONFIG.SYS" || entry == "close ." ||
         (entry == "close CONFIG.snt" && setup.backup != Backup::none);
}

// Every line is one of the rewrite's paths with a text; the undo's failed
// removals come last, the backup's before the copy's.
void check_lines(const std::vector<std::string>& lines) {
  check(lines.size() <= 3, "a stop and at most two failed removals");
  for (const std::string& line : lines) {
    check(starts_with(line, std::string(CONFIG_PATH) + ": ") ||
              starts_with(line, std::string(TEMPORARY_PATH) + ": ") ||
              starts_with(line, std::string(BACKUP_PATH) + ": "),
          "every line names one of the rewrite's paths");
  }
  if (lines.size() == 3) {
    check(starts_with(lines[1], BACKUP_PATH) && starts_with(lines[2], TEMPORARY_PATH),
          "the undo's failures in order: the backup's, then the copy's");
  }
}

// What standard error says of a run with one fault at most, or a crash.
void check_messages(const std::string& err, const FakeFiles& files, const Setup& setup,
                    int crash_after, int error) {
  const std::vector<std::string> lines = lines_of(err);
  check_lines(lines);
  const std::vector<std::string>& operations = files.operations();
  const bool crashed = crash_after > 0 && operations.size() > static_cast<std::size_t>(crash_after);
  if (!files.faults_fired.empty() && !crashed) {
    const std::string& entry = files.faults_fired.front();
    if (silent_call(entry, setup)) {
      return;
    }
    check(!lines.empty(), "a failed call is said");
    const std::string said = lines.front() + "\n";
    const bool named = starts_with(said, path_of_entry(entry)) ||
                       (starts_with(entry, "status_of_name CONFIG.SYS") &&
                        starts_with(said, BACKUP_PATH));  // the recovery test's look
    check(named || said == CHANGE_MESSAGE, "a failed call is said with its path");
    check(said == CHANGE_MESSAGE || said.find(std::strerror(error)) != std::string::npos,
          "a failed call is said with the system's text");
    if (starts_with(entry, "DosDelete")) {
      check(starts_with(lines.back(), path_of_entry(entry)), "a failed removal is said last");
    }
    return;
  }
  if (!crashed) {
    return;
  }
  bool said_after_crash = false;
  for (std::size_t i = static_cast<std::size_t>(crash_after); i < operations.size(); ++i) {
    said_after_crash = said_after_crash || !silent_call(operations[i], setup);
  }
  check(!said_after_crash || !lines.empty(), "a crash is said whenever a call that says failed");
}

// A rerun on what a crash left, without faults: it says nothing but what
// the rules say of what stands there.
void check_rerun_messages(const std::string& err, const Setup& setup, bool half_renamed) {
  if (!setup.locks) {
    check(err == NO_LOCKS, "a rerun without the lock says why");
  } else if (half_renamed) {
    check(err == TEMPORARY_KEPT, "a rerun beside the copy under both names says so");
  } else {
    check(err.empty() || err == TEMPORARY_KEPT, "a rerun says nothing, or that a name is kept");
  }
}

// What the rule for the temporary name keeps stays, and the run and the
// rerun say so; with the lock and no fault, exactly that.
void check_kept_temporary(FakePlatform& platform, const Setup& setup, const std::string& tz,
                          int crash_after, int error) {
  const FakeDisk before = platform.files.names;
  platform.files.crash_after = crash_after;
  const std::string err = rewrite(platform, tz);
  check(platform.files.names == before, "a kept temporary name: nothing made, removed or renamed");
  const std::string said = !setup.locks                    ? NO_LOCKS
                           : temporary_is_directory(setup) ? TEMPORARY_DIRECTORY
                                                           : TEMPORARY_KEPT;
  if (platform.files.faults_fired.empty() && crash_after == 0) {
    check(err == said, "a kept temporary name is said with its path");
  }
  check_messages(err, platform.files, setup, crash_after, error);
  for (const FakeDisk& disk : platform.files.crash_outcomes()) {
    check(disk.size() == before.size(), "a crash beside a kept temporary name changes no name");
    FakePlatform after;
    after.process.environment_entries = {"SYSTEM_INI=."};
    configure(after.files, setup);
    after.files.restart_on(disk);
    check(rewrite(after, tz) == said, "the rerun says it too");
    check(after.files.names == disk, "and changes nothing");
  }
}

void check_crash_outcomes(const FakePlatform& platform, const Setup& setup, const std::string& tz,
                          const std::string& original, const Earlier& earlier,
                          std::uint64_t original_inode, bool backup_done) {
  const std::string rewritten = tarnvale::model::rewritten(original, tz);
  for (const FakeDisk& disk : platform.files.crash_outcomes()) {
    FakePlatform after;
    after.process.environment_entries = {"SYSTEM_INI=."};
    configure(after.files, setup);
    after.files.restart_on(disk);
    const std::string config = after.files.data("CONFIG.SYS");
    const bool backed_up = after.files.exists("CONFIG.snt");
    const std::string backup = after.files.data("CONFIG.snt");
    check(config == original || config == rewritten, "CONFIG.SYS whole");
    if (setup.symlink) {
      check(after.files.data(setup.data_name) == original, "the link's file is never written");
    }
    check_protected(after.files, setup, earlier);
    if (foreign(setup.backup) || (setup.backup != Backup::none && !setup.locks)) {
      check(config == original, "a backup that cannot be taken over blocks the rewrite");
    }
    if (setup.backup == Backup::none && backed_up) {
      check(backup_done ? backup == original : is_prefix(backup, original),
            "this run's backup is the original, or on its way");
    }
    if (setup.backup == Backup::left_by_kill && backed_up) {
      check(backup == original, "a backup taken over holds the original");
    }
    if (config != original) {
      check(backed_up && backup == original, "a completed rewrite leaves the backup");
      if (setup.symlink && setup.backup == Backup::none) {
        check(after.files.names.at("CONFIG.snt")->type ==
                  (setup.hard_links ? FileType::symbolic_link : FileType::regular),
              "a linked CONFIG.SYS's backup is the link, or without hard links a copy");
      }
    }
    check_set_id(disk, original_inode);

    const FakeFile* temporary = after.files.file("CONFIG.tp1");
    const bool half_renamed = temporary != nullptr && temporary == after.files.file("CONFIG.SYS");
    const bool completes = next_run_completes(after.files, setup, original) && !half_renamed;
    check_rerun_messages(rewrite(after, tz), setup, half_renamed);
    if (setup.locks && !half_renamed) {
      check(!after.files.exists("CONFIG.tp1"), "no temporary file after the next run");
    }
    const std::string config_next = after.files.data("CONFIG.SYS");
    const std::string backup_next = after.files.data("CONFIG.snt");
    if (half_renamed) {
      check(config == rewritten && config_next == config && backup_next == backup,
            "the copy under both names is left as it is");
    } else if (completes || config != original) {
      check(config_next == rewritten && backup_next == original,
            "the next run completes the rewrite with the original as the backup");
    } else {
      check(config_next == config && backup_next == backup,
            "the next run is blocked and changes nothing");
    }
    check_protected(after.files, setup, earlier);
    check_set_id(after.files.names, original_inode);
  }
}

struct Save {
  tarnvale::testing::SaveKind kind;
  std::string call;
  int occurrence;
};

// Whether the change check can tell the save from the file seen at the
// open: every kind but a save of the same size within the time grain.
bool save_seen(const Setup& setup) {
  return setup.save_kind != tarnvale::testing::SaveKind::same_second || setup.time_grain == 1;
}

// An editor's save of `saved`: a new file (with the old owner) renamed over
// the name, or the data written in place, through the name as it stands
// now, the way `save.kind` says.
void save_config(FakeFiles& files, const Save& save, const std::string& saved) {
  if (save.kind == tarnvale::testing::SaveKind::new_inode) {
    files.save("CONFIG.SYS", saved, save.kind);
    files.names.at("CONFIG.SYS")->owner = ADMINISTRATOR;
    files.names.at("CONFIG.SYS")->group = ADMINISTRATOR;
    return;
  }
  const FakeFile& named = *files.names.at("CONFIG.SYS");
  files.save(named.type == FileType::symbolic_link ? named.data : "CONFIG.SYS", saved, save.kind);
}

// What the save writes: the same size but for the kind that keeps the time.
std::string saved_text(const std::string& original, const Save& save) {
  if (save.kind == tarnvale::testing::SaveKind::time_kept) {
    return original + "REM saved by an editor\r\n";
  }
  std::string saved = original;
  if (!saved.empty()) {
    saved[saved.size() / 2] = static_cast<char>(saved[saved.size() / 2] ^ 1);
  }
  return saved;
}

// Another program saves CONFIG.SYS while the run goes on; no crash.
void check_save(FakePlatform& platform, const Setup& setup, const std::string& tz,
                const std::string& original, const Save& save, bool fault_injected,
                std::uint64_t original_inode) {
  const std::string saved = saved_text(original, save);
  int saved_before = 0;  // the number of the operation the save came before
  const auto act = [&](FakeFiles& files) {
    saved_before = files.file_operations;
    save_config(files, save, saved);
  };
  platform.files.intrusions.push_back({save.call, save.occurrence, act});
  const std::string listing = platform.files.listing();
  const std::string err = rewrite(platform, tz);
  check_lines(lines_of(err));
  if (saved_before == 0) {
    return;
  }
  FakeFiles& files = platform.files;
  // The run reads what stands at its first look at the open file.
  const int opened = files.operation_number("status_of_file CONFIG.SYS");
  const int synced = files.operation_number("sync_directory");
  const int replaced = files.operation_number("replace");
  const std::string config = files.data("CONFIG.SYS");
  const bool before_open = opened == -1 || saved_before <= opened;
  const bool before_check = !before_open && (synced == -1 || saved_before <= synced);
  const bool after_rename = replaced != -1 && saved_before > replaced;
  if (before_open) {
    check(config == saved || config == tarnvale::model::rewritten(saved, tz),
          "a save before the open is what the run reads");
  } else if ((before_check && save_seen(setup)) || after_rename) {
    check(config == saved, "another program's save survives");
  }
  if (before_check && save_seen(setup) && !fault_injected && setup.backup == Backup::none &&
      !setup.leftover) {
    check(files.listing() == listing, "a save after the open leaves nothing of this run");
    check(err == CHANGE_MESSAGE, "a save after the open: the change message alone");
  }
  check_set_id(files.names, original_inode);

  files.restart();
  (void)rewrite(platform, tz);
  if (setup.locks) {
    check(!files.exists("CONFIG.tp1"), "no temporary file after the next run");
  }
  const std::string config_next = files.data("CONFIG.SYS");
  check(config_next == config || config_next == tarnvale::model::rewritten(config, tz),
        "the next run rewrites what is there, or nothing");
  check_set_id(files.names, original_inode);
}

// A listing of names without `name`.
std::string without(const std::string& listing, const std::string& name) {
  std::string kept;
  std::size_t at = 0;
  while (at <= listing.size()) {
    const std::size_t end = std::min(listing.find(' ', at), listing.size());
    const std::string word = listing.substr(at, end - at);
    if (!word.empty() && word != name) {
      kept += (kept.empty() ? "" : " ") + word;
    }
    at = end + 1;
  }
  return kept;
}

// The bytes reads of `text` give, `count` fewer or more than its size.
std::string as_read(const std::string& text, long count) {
  if (count < 0) {
    return text.substr(0, text.size() - std::min(text.size(), static_cast<std::size_t>(-count)));
  }
  return text + std::string(static_cast<std::size_t>(count), '+');
}

enum class Outcome { rewritten, changed, left_alone, no_lock };

// What the read-count rule makes of a run whose reads of CONFIG.SYS, or of
// the backup, give another count than the size: a copy that reads to the
// end of what disagrees is a change, and so is a comparison's difference
// for the recovery test.
Outcome expected_with_skew(const Setup& setup, const std::string& original) {
  if (!setup.locks) {
    return Outcome::no_lock;
  }
  const std::string read = as_read(original, setup.skew_count);
  const bool differs = read.size() != original.size();
  const bool config_differs = setup.skew != Skew::backup && differs;
  const bool backup_differs = setup.skew == Skew::backup && differs;
  if (config_differs && !tarnvale::model::ends_at_ctrl_z(read)) {
    return Outcome::changed;
  }
  if (setup.backup == Backup::none) {
    return config_differs && !setup.hard_links ? Outcome::changed : Outcome::rewritten;
  }
  if (!setup.locks || foreign(setup.backup)) {
    return Outcome::left_alone;
  }
  if (setup.backup == Backup::left_by_kill && setup.hard_links) {
    return Outcome::rewritten;  // a second name: nothing is compared
  }
  return config_differs || backup_differs ? Outcome::left_alone : Outcome::rewritten;
}

void check_skew(FakePlatform& platform, const Setup& setup, const std::string& tz,
                const std::string& original, const Earlier& earlier) {
  FakeFiles& files = platform.files;
  files.read_skew_name = setup.skew == Skew::backup ? "CONFIG.snt" : "CONFIG.SYS";
  files.read_skew = setup.skew_count;
  std::string listing = files.listing();
  const std::string err = rewrite(platform, tz);
  const Outcome outcome = expected_with_skew(setup, original);
  if (outcome == Outcome::rewritten) {
    check(err.empty(), "a rewrite as usual: nothing said");
    check(files.data("CONFIG.SYS") == tarnvale::model::rewritten(original, tz),
          "a copy ended by a Ctrl-Z first in a piece counts no read past it");
    check(files.data("CONFIG.snt") == original, "the backup is the original");
    check(!files.exists("CONFIG.tp1"), "no temporary file after a rewrite");
    return;
  }
  const std::string said = outcome == Outcome::changed   ? CHANGE_MESSAGE
                           : outcome == Outcome::no_lock ? NO_LOCKS
                                                         : "";
  check(err == said, "reads that disagree with the size: the message the rule gives");
  check(files.data("CONFIG.SYS") == original, "reads that disagree with the size change nothing");
  if (setup.leftover && setup.locks) {
    listing = without(listing, "CONFIG.tp1");  // the leftover goes first
  }
  check(files.listing() == listing, "nothing of this run left");
  check_protected(files, setup, earlier);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HEADER) {
    return 0;
  }
  const std::uint8_t flags = data[0];
  const std::size_t tz_length = std::min<std::size_t>(data[8], size - HEADER);
  const std::string tz = tarnvale::fuzzing::fuzzed_tz(data + HEADER, tz_length);
  const std::uint8_t at_temporary = data[9];
  const std::uint8_t saving_as = data[10];
  const std::string original(reinterpret_cast<const char*>(data + HEADER + tz_length),
                             std::min(size - HEADER - tz_length, TEXT_LIMIT));
  Setup setup{};
  setup.hard_links = (flags & 1U) == 0;
  setup.unix_modes = (flags & 2U) == 0;
  setup.skew = static_cast<Skew>((flags >> 2) & 3U);
  setup.leftover = (flags & 16U) != 0;
  setup.symlink = (flags & 32U) != 0;
  setup.locks = (flags & 64U) == 0;
  setup.owner_refused = (flags & 128U) != 0 && setup.unix_modes;
  setup.backup = static_cast<Backup>(data[6] & 7U);
  const long count = 1 + (data[6] >> 3);
  setup.skew_count = setup.skew == Skew::config_short                    ? -count
                     : setup.skew == Skew::backup && (data[3] & 1U) != 0 ? -count
                     : setup.skew == Skew::none                          ? 0
                                                                         : count;
  setup.difference_at = data[6] >> 3;
  setup.read_block = (data[7] >> 2) == 0 ? WHOLE_BLOCKS : data[7] >> 2;
  setup.past_the_read = tarnvale::fuzzing::past_the_read(data[7]);
  if (setup.backup == Backup::the_data_itself || setup.backup == Backup::another_name) {
    setup.symlink = true;  // CONFIG.SYS leads to the backup's file
  }
  if (setup.backup == Backup::another_name) {
    setup.hard_links = true;
  }
  if (setup.backup == Backup::differs_late && original.empty()) {
    setup.backup = Backup::other_bytes;  // no byte to differ in
  }
  setup.temporary = static_cast<AtTemporary>((at_temporary & 15U) % AT_TEMPORARY_KINDS);
  setup.config_links_to_temporary = (at_temporary & 16U) != 0 &&
                                    setup.backup != Backup::the_data_itself &&
                                    setup.backup != Backup::another_name;
  if (setup.config_links_to_temporary) {
    setup.symlink = true;
    setup.temporary = AtTemporary::as_flags;
    setup.leftover = false;
  }
  if (setup.temporary == AtTemporary::fifo || setup.temporary == AtTemporary::leftover) {
    setup.leftover = true;  // removed by the rule, as a leftover copy is
  }
  setup.save_kind = static_cast<tarnvale::testing::SaveKind>(saving_as & 3U);
  setup.time_grain = GRAINS[(saving_as >> 2) & 3U];
  setup.data_name = setup.config_links_to_temporary           ? "CONFIG.tp1"
                    : setup.backup == Backup::the_data_itself ? "CONFIG.snt"
                    : setup.symlink                           ? "CONFIG.DAT"
                                                              : "CONFIG.SYS";
  const std::size_t call = data[1] % (CALL_COUNT + 1);
  const int occurrence = data[2] % 8 + 1;
  const int crash_after = data[3];
  const bool saving = (data[4] & 1U) != 0;
  // Bit 1 of the save byte: by rename, as before the kinds; else the kind.
  const Save save{(data[4] & 2U) != 0 ? tarnvale::testing::SaveKind::new_inode : setup.save_kind,
                  CALLS[data[5] % CALL_COUNT], ((data[4] >> 2) & 7) + 1};

  FakePlatform platform;
  prepare(platform, setup, original);
  const std::uint64_t original_inode = platform.files.names.at(setup.data_name)->inode;
  Earlier earlier;
  if (platform.files.exists("CONFIG.snt")) {
    earlier = {platform.files.names.at("CONFIG.snt")->inode,
               platform.files.names.at("CONFIG.snt")->data};
  }
  const int error = ERRORS[data[2] % 6];
  if (temporary_kept(setup)) {
    if (call > 0) {
      platform.files.faults.push_back({CALLS[call - 1], occurrence, error});
    }
    check_kept_temporary(platform, setup, tz, crash_after, error);
    return 0;
  }
  if (setup.skew != Skew::none) {
    check_skew(platform, setup, tz, original, earlier);
    return 0;
  }
  if (call > 0) {
    platform.files.faults.push_back({CALLS[call - 1], occurrence, error});
  }
  if (saving) {
    check_save(platform, setup, tz, original, save, call > 0, original_inode);
    return 0;
  }
  platform.files.crash_after = crash_after;
  const FakeDisk before = platform.files.names;
  const std::string err = rewrite(platform, tz);
  if (!setup.locks) {
    check(platform.files.names == before, "without the lock nothing is made, removed or renamed");
    check(err == NO_LOCKS || call > 0 || crash_after > 0, "without the lock the run says why");
  }
  check_messages(err, platform.files, setup, crash_after, error);
  // The backup step succeeded when the run went on to its directory sync.
  const int completed = platform.files.operation_number("sync_directory") - 1;
  const bool backup_done = completed > 0 && (crash_after == 0 || crash_after >= completed);
  check_crash_outcomes(platform, setup, tz, original, earlier, original_inode, backup_done);
  return 0;
}
