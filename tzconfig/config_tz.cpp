// The sequence of the rewrite and its undo: the boot drive's directory
// opened and locked, CONFIG.SYS opened, then each step in turn to the
// first that stops it; what this run made is then taken away, in one place.
#include "tzconfig/config_tz.h"

#include <cstring>

#include "platform/dos_path.h"
#include "text/c_string.h"
#include "tzconfig/backup.h"
#include "tzconfig/environment.h"
#include "tzconfig/install_copy.h"
#include "tzconfig/rewrite.h"
#include "tzconfig/temporary_copy.h"

namespace tarnvale {

namespace {

constexpr char CONFIG_NAME[] = "\\CONFIG.SYS";
constexpr char TEMPORARY_EXTENSION[] = "tp1";
constexpr char BACKUP_EXTENSION[] = "snt";
// A timer run and a hand run at the same moment: the later one waits this
// long for the earlier rewrite, then leaves the file alone.
constexpr int LOCK_WAIT_SECONDS = 30;

// The boot drive comes from SYSTEM_INI, else GLOSSARY; null when neither is set.
const char* boot_drive_value(const char* const* environment) {
  const char* value = find_environment_value(environment, "SYSTEM_INI");
  return value != nullptr ? value : find_environment_value(environment, "GLOSSARY");
}

// The boot drive's first two characters, then "\CONFIG.SYS".
RewritePaths paths_for(const char* boot_drive) {
  RewritePaths paths{};
  const std::size_t drive = text_length_within(boot_drive, DRIVE_LENGTH);
  std::memcpy(paths.configuration.text, boot_drive, drive);
  std::memcpy(paths.configuration.text + drive, CONFIG_NAME, sizeof(CONFIG_NAME));
  paths.temporary = sibling_path(paths.configuration.text, TEMPORARY_EXTENSION);
  paths.backup = sibling_path(paths.configuration.text, BACKUP_EXTENSION);
  return paths;
}

RewriteNames names_of(const RewritePaths& paths) {
  return {file_name_of(paths.configuration.text), file_name_of(paths.temporary.text),
          file_name_of(paths.backup.text)};
}

// A name that is no regular file says so, whatever its open answered (a
// socket's is that there is no such device).
ErrorCode open_failure(const Rewrite& rewrite, ErrorCode error) {
  FileStatus target;
  if (rewrite.files.status_of_target(rewrite.directory, rewrite.names.configuration, target) == 0 &&
      target.type == FileType::other) {
    return NOT_A_REGULAR_FILE;
  }
  return error;
}

// What the open CONFIG.SYS is, and its name. Only a regular file is read: a
// FIFO would hang the run, a device could be anything.
ErrorCode look_at_config(Rewrite& rewrite) {
  Files& files = rewrite.files;
  if (const ErrorCode error = files.status_of_file(rewrite.config, rewrite.opened)) {
    return error;
  }
  if (rewrite.opened.type == FileType::directory) {
    return IS_A_DIRECTORY;
  }
  if (rewrite.opened.type != FileType::regular) {
    return NOT_A_REGULAR_FILE;
  }
  return files.status_of_name(rewrite.directory, rewrite.names.configuration, rewrite.named);
}

// Opens CONFIG.SYS and notes what it was; it stays open on success only.
Stop open_config(Rewrite& rewrite) {
  Files& files = rewrite.files;
  if (const ErrorCode error =
          files.open_for_reading(rewrite.directory, rewrite.names.configuration, rewrite.config)) {
    return failed(Subject::configuration, open_failure(rewrite, error));
  }
  if (const ErrorCode error = look_at_config(rewrite)) {
    (void)files.close(rewrite.config);
    rewrite.config = NO_FILE;
    return failed(Subject::configuration, error);
  }
  return GO_ON;
}

// The steps on the open CONFIG.SYS, to the first that stops; the last sync
// puts the rename on disk.
Stop rewrite_open_config(const Rewrite& rewrite, MadeNames& made, const char* tz) {
  if (const Stop stop = clear_temporary_name(rewrite); stopped(stop)) {
    return stop;
  }
  if (const Stop stop = write_new_copy(rewrite, made.temporary, tz); stopped(stop)) {
    return stop;
  }
  if (const Stop stop = make_backup(rewrite, made.backup); stopped(stop)) {
    return stop;
  }
  if (const Stop stop = sync_names(rewrite); stopped(stop)) {
    return stop;
  }
  if (const Stop stop = unchanged_since_open(rewrite); stopped(stop)) {
    return stop;
  }
  if (const Stop stop = install_copy(rewrite, made); stopped(stop)) {
    return stop;
  }
  return sync_names(rewrite);
}

// Takes away what this run made, and only that. The backup goes first, so
// that a crash in between leaves nothing that blocks the next run.
void undo(const Rewrite& rewrite, const MadeNames& made, RewriteOutcome& outcome) {
  Files& files = rewrite.files;
  if (const ErrorCode error =
          remove_if_still_made(files, rewrite.directory, rewrite.names.backup, made.backup)) {
    outcome.backup_removal = failed(Subject::backup, error);
  }
  if (const ErrorCode error =
          remove_if_still_made(files, rewrite.directory, rewrite.names.temporary, made.temporary)) {
    outcome.temporary_removal = failed(Subject::temporary, error);
  }
}

// The rewrite in the open directory, with signals held: a kill between the
// steps must not leave half a rewrite behind.
void rewrite_in(Rewrite& rewrite, const char* tz, RewriteOutcome& outcome) {
  outcome.stop = open_config(rewrite);
  if (stopped(outcome.stop)) {
    return;
  }
  MadeNames made;
  outcome.stop = rewrite_open_config(rewrite, made, tz);
  undo(rewrite, made, outcome);
  (void)rewrite.files.close(rewrite.config);
}

// Opens and locks the directory, then rewrites; the messages go out before
// a held signal can end the run. A run that cannot hold the lock rewrites
// nothing: without it another run could remove this one's copy as a
// leftover, or this one rename another's half-made copy over CONFIG.SYS.
void rewrite_paths(Files& files, Process& process, const char* tz, std::FILE* err,
                   RewriteOutcome& outcome) {
  FileHandle directory = NO_FILE;
  if (const ErrorCode error =
          files.open_directory_of(outcome.paths.configuration.text, directory)) {
    outcome.stop = failed(Subject::configuration, error);
    report_rewrite(err, outcome);
    return;
  }
  if (const ErrorCode error = files.lock(directory, LOCK_WAIT_SECONDS)) {
    outcome.stop = failed(Subject::configuration, error);
    report_rewrite(err, outcome);
  } else {
    Rewrite rewrite{files, names_of(outcome.paths), directory};
    (void)process.hold_signals();
    rewrite_in(rewrite, tz, outcome);
    report_rewrite(err, outcome);
    (void)process.release_signals();
  }
  (void)files.close(directory);
}

}  // namespace

RewriteOutcome update_config_tz(Files& files, Process& process, const char* tz, std::FILE* err) {
  RewriteOutcome outcome;
  const char* const* environment = process.environment();
  const char* current = find_environment_value(environment, "TZ");
  if (current != nullptr && same_text(current, tz)) {
    return outcome;
  }
  const char* boot_drive = boot_drive_value(environment);
  if (boot_drive == nullptr) {
    return outcome;
  }
  outcome.paths = paths_for(boot_drive);
  rewrite_paths(files, process, tz, err, outcome);
  return outcome;
}

}  // namespace tarnvale
