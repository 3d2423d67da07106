#include "tzconfig/config_tz.h"

#include <cstring>

#include "platform/dos_path.h"
#include "text/c_string.h"
#include "text/error_line.h"
#include "tzconfig/block_io.h"
#include "tzconfig/environment.h"
#include "tzconfig/sibling_path.h"
#include "tzconfig/text_copy.h"

namespace tarnvale {

namespace {

constexpr char CONFIG_NAME[] = "\\CONFIG.SYS";
constexpr char TEMPORARY_EXTENSION[] = "tp1";
constexpr char BACKUP_EXTENSION[] = "snt";
// A timer run and a hand run at the same moment: the later one waits this
// long for the earlier rewrite, then leaves the file alone.
constexpr int LOCK_WAIT_SECONDS = 30;
constexpr char CHANGED_DURING_REWRITE[] = "Changed during the rewrite";
constexpr unsigned SET_ID_BITS = 06000;

struct ConfigPaths {
  DosPath config;
  DosPath temporary;
  DosPath backup;
};

// One rewrite: what every step needs, and what this run made that a failure
// must take away again.
struct Rewrite {
  Files& files;
  const ConfigPaths& paths;
  std::FILE* err;
  bool locked;                  // no other run of ours is rewriting this directory
  FileHandle config = NO_FILE;  // open for reading until the rename is done
  FileStatus opened{};          // the open configuration file, at the open
  FileStatus named{};           // the name CONFIG.SYS itself, at the open
  bool temporary_made = false;  // the temporary name is this run's copy
  bool backup_made = false;     // the backup name is this run's: made, or a second name taken over
};

// The boot drive comes from SYSTEM_INI, else GLOSSARY; null when neither is set.
const char* boot_drive_value(const char* const* environment) {
  const char* value = find_environment_value(environment, "SYSTEM_INI");
  return value != nullptr ? value : find_environment_value(environment, "GLOSSARY");
}

// The boot drive's first two characters, then "\CONFIG.SYS".
ConfigPaths paths_for(const char* boot_drive) {
  ConfigPaths paths{};
  const std::size_t drive = text_length_within(boot_drive, DRIVE_LENGTH);
  std::memcpy(paths.config.text, boot_drive, drive);
  std::memcpy(paths.config.text + drive, CONFIG_NAME, sizeof(CONFIG_NAME));
  paths.temporary = sibling_path(paths.config.text, TEMPORARY_EXTENSION);
  paths.backup = sibling_path(paths.config.text, BACKUP_EXTENSION);
  return paths;
}

// A stop of the rewrite that is its own decision, not a failed call.
enum class Refusal {
  none,
  temporary_name_taken,     // no lock, and a name at the temporary path: maybe another run's copy
  leads_through_temporary,  // CONFIG.SYS reaches its file through the temporary name
  changed_during_rewrite,   // another program saved CONFIG.SYS meanwhile
};

// What stopped a step: a failed call's error, or a refusal.
struct Stop {
  ErrorCode error = 0;
  Refusal refusal = Refusal::none;
};

Stop failed(ErrorCode error) {
  return {error, Refusal::none};
}

Stop refused(Refusal refusal) {
  return {0, refusal};
}

bool stopped(const Stop& stop) {
  return stop.error != 0 || stop.refusal != Refusal::none;
}

const char* text_of(const Stop& stop) {
  switch (stop.refusal) {
    case Refusal::temporary_name_taken:
    case Refusal::leads_through_temporary:
      return error_text(NAME_EXISTS);  // the name is there, and stays
    case Refusal::changed_during_rewrite:
      return CHANGED_DURING_REWRITE;
    case Refusal::none:
      break;
  }
  return error_text(stop.error);
}

// Every message of the rewrite: the path and what stopped it.
void report(std::FILE* err, const DosPath& path, const Stop& stop) {
  report_file_error(err, path.text, text_of(stop));
}

void report(const Rewrite& rewrite, const DosPath& path, const Stop& stop) {
  report(rewrite.err, path, stop);
}

bool same_file(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// A name that is no regular file says so, whatever its open answered (a
// socket's is that there is no such device).
ErrorCode open_failure(const Rewrite& rewrite, ErrorCode error) {
  FileStatus target;
  if (rewrite.files.status_of_target(rewrite.paths.config.text, target) == 0 &&
      target.type == FileType::other) {
    return NOT_A_REGULAR_FILE;
  }
  return error;
}

// Opens CONFIG.SYS and notes what it was. Only a regular file is read: a
// FIFO would hang the run, a device could be anything.
bool open_config(Rewrite& rewrite) {
  Files& files = rewrite.files;
  const DosPath& config = rewrite.paths.config;
  if (const ErrorCode error = files.open_for_reading(config.text, rewrite.config)) {
    report(rewrite, config, failed(open_failure(rewrite, error)));
    return false;
  }
  ErrorCode error = files.status_of_file(rewrite.config, rewrite.opened);
  if (error == 0 && rewrite.opened.type == FileType::directory) {
    error = IS_A_DIRECTORY;
  } else if (error == 0 && rewrite.opened.type != FileType::regular) {
    error = NOT_A_REGULAR_FILE;
  }
  if (error == 0) {
    error = files.status_of_name(config.text, rewrite.named);
  }
  if (error != 0) {
    (void)files.close(rewrite.config);
    report(rewrite, config, failed(error));
    return false;
  }
  return true;
}

// Whatever stands at the temporary path (a leftover copy, a link, a FIFO)
// loses its name and is never written through. Not without the lock, where
// it may be another run's copy in the making, and not when CONFIG.SYS
// reaches its file through that name: removing it would lose the original.
bool clear_temporary_path(const Rewrite& rewrite) {
  Files& files = rewrite.files;
  const ConfigPaths& paths = rewrite.paths;
  FileStatus there;
  Stop stop = failed(files.status_of_name(paths.temporary.text, there));
  if (stop.error == NAME_MISSING) {
    return true;
  }
  if (stop.error == 0 && !rewrite.locked) {
    stop = refused(Refusal::temporary_name_taken);
  }
  bool through = false;
  if (!stopped(stop)) {
    stop = failed(files.resolves_through(paths.config.text, paths.temporary.text, through));
  }
  if (!stopped(stop) && through) {
    stop = refused(Refusal::leads_through_temporary);
  }
  if (!stopped(stop)) {
    stop = failed(files.DosDelete(paths.temporary.text));
  }
  if (stopped(stop)) {
    report(rewrite, paths.temporary, stop);
    return false;
  }
  return true;
}

// The original's owner and group where this run may give them, then its
// permission bits, after the data so that no write clears them. Where the
// owner could not be given, neither are the set-id bits: the copy must not
// become a set-id file of this run's user. Where the file system keeps no
// Unix modes the copy goes on only if it is no more open than wanted: a
// private file must not become readable by all.
ErrorCode match_permissions(const Rewrite& rewrite, FileHandle file) {
  Files& files = rewrite.files;
  const FileStatus& original = rewrite.opened;
  unsigned wanted = original.permissions;
  if (files.set_owner(file, original.owner, original.group) != 0) {
    wanted &= ~SET_ID_BITS;
  }
  const ErrorCode error = files.set_permissions(file, wanted);
  if (error != NO_UNIX_MODES) {
    return error;
  }
  FileStatus copy;
  if (const ErrorCode status_error = files.status_of_file(file, copy)) {
    return status_error;  // the failure that stops the copy
  }
  return (copy.permissions & ~wanted) != 0 ? error : 0;
}

// The original's modification time on the backup copy, as `cp -p` gives it,
// so that a rerun after a kill can tell a complete copy from a stray one.
// Where the file system keeps its own times the copy keeps its own, and no
// rerun will take it over.
ErrorCode match_modified_time(const Rewrite& rewrite, FileHandle file) {
  const FileStatus& original = rewrite.opened;
  const ErrorCode error = rewrite.files.set_modified_time(file, original.modified_seconds,
                                                          original.modified_nanoseconds);
  return error == NO_FILE_TIMES ? 0 : error;
}

void report_change(const Rewrite& rewrite) {
  report(rewrite, rewrite.paths.config, refused(Refusal::changed_during_rewrite));
}

// A copy that read to the end of CONFIG.SYS read as many bytes as it had at
// the open: any other count means another program wrote it meanwhile, or a
// file system that tells a size its reads do not give.
bool read_as_opened(const Rewrite& rewrite, const CopyResult& written) {
  if (written.reached_end && written.bytes_read != rewrite.opened.size) {
    report_change(rewrite);
    return false;
  }
  return true;
}

enum class CopyKind { rewritten, backup };

// Makes a copy of ours, written as `written` says, complete: permissions
// (and a backup's time), on disk, closed; then a copy that read to the end
// must have read the size at the open. The first failure is reported, a
// read failure with the configuration path, any other with the copy's own.
bool finish_copy(const Rewrite& rewrite, FileHandle file, const CopyResult& written,
                 const DosPath& path, CopyKind kind) {
  Files& files = rewrite.files;
  ErrorCode error = written.error;
  if (error == 0 && kind == CopyKind::backup) {
    error = match_modified_time(rewrite, file);
  }
  if (error == 0) {
    error = match_permissions(rewrite, file);
  }
  if (error == 0) {
    error = files.sync(file);
  }
  const ErrorCode close_error = files.close(file);
  if (error == 0) {
    error = close_error;
  }
  if (error != 0) {
    const bool reading = written.outcome == CopyOutcome::read_failed;
    report(rewrite, reading ? rewrite.paths.config : path, failed(error));
  }
  return error == 0 && read_as_opened(rewrite, written);
}

// The rewritten copy, complete and on disk under the temporary name.
bool write_new_copy(Rewrite& rewrite, const char* tz) {
  Files& files = rewrite.files;
  const ConfigPaths& paths = rewrite.paths;
  FileHandle copy = NO_FILE;
  if (const ErrorCode error = files.create_exclusive(paths.temporary.text, copy)) {
    report(rewrite, paths.temporary, failed(error));
    return false;
  }
  rewrite.temporary_made = true;
  return finish_copy(rewrite, copy, copy_replacing_tz(files, rewrite.config, copy, tz),
                     paths.temporary, CopyKind::rewritten);
}

// The open original's bytes, unchanged, from its first one.
CopyResult copy_original(const Rewrite& rewrite, FileHandle to) {
  if (const ErrorCode error = rewrite.files.rewind(rewrite.config)) {
    return {CopyOutcome::read_failed, error};
  }
  return copy_blocks(rewrite.files, rewrite.config, to);
}

// Where the file system has no hard links (FAT): a complete copy of the
// original with its time, made under the backup name itself, since a rename
// into that name would replace one made meanwhile. A kill in mid-copy, or
// before its time is set, leaves a backup that blocks later rewrites like
// any other; a complete one is taken over by the next run.
bool copy_backup(Rewrite& rewrite) {
  Files& files = rewrite.files;
  const ConfigPaths& paths = rewrite.paths;
  FileHandle copy = NO_FILE;
  const ErrorCode created = files.create_exclusive(paths.backup.text, copy);
  if (created == NAME_EXISTS) {
    return false;  // a backup is there: the rewrite is refused in silence
  }
  if (created != 0) {
    report(rewrite, paths.backup, failed(created));
    return false;
  }
  rewrite.backup_made = true;
  return finish_copy(rewrite, copy, copy_original(rewrite, copy), paths.backup, CopyKind::backup);
}

// What an existing backup is to this run.
enum class ExistingBackup {
  foreign,        // another file: the rewrite is refused in silence
  second_name,    // a name of CONFIG.SYS itself: this run's, removed on failure
  complete_copy,  // the original's bytes and time: kept whatever happens
  failed,         // a look at it failed, and was reported
};

// Whether the backup, open as `backup` and named as `named`, is a copy of
// the open CONFIG.SYS: the same bytes, read from both starts to both ends.
ExistingBackup compare_with_original(const Rewrite& rewrite, FileHandle backup,
                                     const FileStatus& named) {
  Files& files = rewrite.files;
  const ConfigPaths& paths = rewrite.paths;
  FileStatus open;
  if (const ErrorCode error = files.status_of_file(backup, open)) {
    report(rewrite, paths.backup, failed(error));
    return ExistingBackup::failed;
  }
  if (!same_file(open, named) || same_file(open, rewrite.opened)) {
    return ExistingBackup::foreign;  // swapped since the look, or the data itself
  }
  if (const ErrorCode error = files.rewind(rewrite.config)) {
    report(rewrite, paths.config, failed(error));
    return ExistingBackup::failed;
  }
  const Comparison compared = compare_blocks(files, rewrite.config, backup, rewrite.opened.size);
  switch (compared.outcome) {
    case ComparisonOutcome::same:
      return ExistingBackup::complete_copy;
    case ComparisonOutcome::different:
      return ExistingBackup::foreign;
    case ComparisonOutcome::first_failed:
      report(rewrite, paths.config, failed(compared.error));
      return ExistingBackup::failed;
    case ComparisonOutcome::second_failed:
      break;
  }
  report(rewrite, paths.backup, failed(compared.error));
  return ExistingBackup::failed;
}

// A run killed between its backup and its rename leaves the backup as a
// second name of CONFIG.SYS itself or, without hard links, as a complete
// copy with the original's time. Under the lock no other run can be between
// those steps, so such a backup already holds the original. A look that
// fails decides nothing: it is reported, and nothing is taken over.
ExistingBackup existing_backup(const Rewrite& rewrite) {
  Files& files = rewrite.files;
  const ConfigPaths& paths = rewrite.paths;
  FileStatus config;
  FileStatus backup;
  ErrorCode error = files.status_of_name(paths.config.text, config);
  if (error == 0) {
    error = files.status_of_name(paths.backup.text, backup);
  }
  if (error != 0) {
    report(rewrite, paths.backup, failed(error));
    return ExistingBackup::failed;
  }
  if (same_file(config, backup)) {
    return ExistingBackup::second_name;
  }
  const FileStatus& original = rewrite.opened;
  if (backup.type != FileType::regular || backup.size != original.size ||
      backup.modified_seconds != original.modified_seconds ||
      backup.modified_nanoseconds != original.modified_nanoseconds) {
    return ExistingBackup::foreign;
  }
  FileHandle file = NO_FILE;
  if (const ErrorCode open_error = files.open_name_for_reading(paths.backup.text, file)) {
    report(rewrite, paths.backup, failed(open_error));
    return ExistingBackup::failed;
  }
  const ExistingBackup found = compare_with_original(rewrite, file, backup);
  (void)files.close(file);  // read-only: nothing is lost if it fails
  return found;
}

// The old file gets the backup name as well, so that CONFIG.SYS never goes
// missing. An existing backup is never replaced: that refusal is silent, and
// the file is left alone until the backup is removed.
bool make_backup(Rewrite& rewrite) {
  const ConfigPaths& paths = rewrite.paths;
  const ErrorCode error = rewrite.files.link(paths.config.text, paths.backup.text);
  if (error == NO_HARD_LINKS) {
    return copy_backup(rewrite);
  }
  if (error == 0) {
    rewrite.backup_made = true;
    return true;
  }
  if (error != NAME_EXISTS) {
    report(rewrite, paths.backup, failed(error));
    return false;
  }
  if (!rewrite.locked) {
    return false;
  }
  switch (existing_backup(rewrite)) {
    case ExistingBackup::second_name:
      rewrite.backup_made = true;
      return true;
    case ExistingBackup::complete_copy:
      return true;  // never this run's to remove
    case ExistingBackup::foreign:
    case ExistingBackup::failed:
      break;
  }
  return false;
}

// The new names (the copy, the backup) on disk before the rename can make
// the copy CONFIG.SYS.
bool sync_names(const Rewrite& rewrite) {
  if (const ErrorCode error = rewrite.files.sync_directory_of(rewrite.paths.config.text)) {
    report(rewrite, rewrite.paths.config, failed(error));
    return false;
  }
  return true;
}

// Another program may have saved CONFIG.SYS since the open: a new file
// renamed over it, or the old one written in place. Its save must not be
// lost under the rewrite. The change time and the link count are not
// compared: the backup's link changes them.
bool unchanged_since_open(const Rewrite& rewrite) {
  Files& files = rewrite.files;
  const char* config = rewrite.paths.config.text;
  FileStatus name;
  FileStatus target;
  FileStatus open;
  const bool unchanged =
      files.status_of_name(config, name) == 0 && same_file(name, rewrite.named) &&
      files.status_of_target(config, target) == 0 && same_file(target, rewrite.opened) &&
      files.status_of_file(rewrite.config, open) == 0 && open.size == rewrite.opened.size &&
      open.modified_seconds == rewrite.opened.modified_seconds &&
      open.modified_nanoseconds == rewrite.opened.modified_nanoseconds;
  if (!unchanged) {
    report_change(rewrite);
  }
  return unchanged;
}

// The copy takes the configuration file's name in one step; the backup
// stays.
bool install_copy(Rewrite& rewrite) {
  const ConfigPaths& paths = rewrite.paths;
  if (const ErrorCode error = rewrite.files.replace(paths.temporary.text, paths.config.text)) {
    report(rewrite, paths.config, failed(error));
    return false;
  }
  rewrite.temporary_made = false;
  rewrite.backup_made = false;
  return true;
}

// Takes away what this run made, and only that. The backup goes first, so
// that a crash in between leaves nothing that blocks the next run.
void undo(const Rewrite& rewrite) {
  Files& files = rewrite.files;
  if (rewrite.backup_made) {
    if (const ErrorCode error = files.DosDelete(rewrite.paths.backup.text)) {
      report(rewrite, rewrite.paths.backup, failed(error));
    }
  }
  if (rewrite.temporary_made) {
    if (const ErrorCode error = files.DosDelete(rewrite.paths.temporary.text)) {
      report(rewrite, rewrite.paths.temporary, failed(error));
    }
  }
}

// The rewrite of the open CONFIG.SYS, step by step. Each step reports its own
// failure; what this run made is undone here, in one place.
void rewrite_open_config(Rewrite& rewrite, const char* tz) {
  const bool installed = clear_temporary_path(rewrite) && write_new_copy(rewrite, tz) &&
                         make_backup(rewrite) && sync_names(rewrite) &&
                         unchanged_since_open(rewrite) && install_copy(rewrite);
  if (!installed) {
    undo(rewrite);
    return;
  }
  (void)sync_names(rewrite);  // the rename on disk; reported, nothing to undo
}

void rewrite_config(Rewrite& rewrite, const char* tz) {
  if (!open_config(rewrite)) {
    return;
  }
  rewrite_open_config(rewrite, tz);
  (void)rewrite.files.close(rewrite.config);
}

}  // namespace

void report_file_error(std::FILE* err, const char* name, const char* text) {
  write_error_line(err, name, text);
}

void update_config_tz(Files& files, Process& process, const char* tz, std::FILE* err) {
  const char* const* environment = process.environment();
  const char* current = find_environment_value(environment, "TZ");
  if (current != nullptr && same_text(current, tz)) {
    return;
  }
  const char* boot_drive = boot_drive_value(environment);
  if (boot_drive == nullptr) {
    return;
  }
  const ConfigPaths paths = paths_for(boot_drive);
  FileHandle lock = NO_FILE;
  const ErrorCode lock_error = files.lock_directory_of(paths.config.text, LOCK_WAIT_SECONDS, lock);
  if (lock_error == LOCK_BUSY) {
    report(err, paths.config, failed(lock_error));
    return;
  }
  // Where the directory cannot be locked, the exclusive creation of the
  // temporary file still keeps two runs apart.
  Rewrite rewrite{files, paths, err, lock_error == 0};
  // A kill between the steps must not leave half a rewrite behind.
  (void)process.hold_signals();
  rewrite_config(rewrite, tz);
  (void)process.release_signals();
  if (rewrite.locked) {
    (void)files.close(lock);
  }
}

}  // namespace tarnvale
