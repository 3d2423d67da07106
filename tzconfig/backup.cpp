#include "tzconfig/backup.h"

#include "dostext/block_io.h"
#include "tzconfig/finish_copy.h"

namespace tarnvale {

namespace {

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
Stop copy_backup(const Rewrite& rewrite, MadeName& made) {
  FileHandle copy = NO_FILE;
  const ErrorCode created =
      rewrite.files.create_exclusive(rewrite.directory, rewrite.names.backup, copy);
  if (created == NAME_EXISTS) {
    return refused(Refusal::backup_present);
  }
  if (created != 0) {
    return failed(Subject::backup, created);
  }
  if (const Stop stop = note_new_copy(rewrite, copy, made, Subject::backup); stopped(stop)) {
    return stop;
  }
  return finish_copy(rewrite, copy, copy_original(rewrite, copy), Subject::backup,
                     CopyKind::backup);
}

// What an existing backup is to this run.
enum class Found {
  another,        // not this run's to take: the rewrite is refused in silence
  second_name,    // a name of CONFIG.SYS itself: this run's, removed on failure
  complete_copy,  // the original's bytes and time: kept whatever happens
  look_failed,    // a look at it failed: `stop` says which
};

struct ExistingBackup {
  Found found;
  Stop stop{};
  FileStatus named{};  // the backup's name, for a second name taken over
};

ExistingBackup look_failed(Subject subject, ErrorCode error) {
  return {Found::look_failed, failed(subject, error)};
}

// Whether the backup, open as `backup` and named as `named`, is a copy of
// the open CONFIG.SYS: the same bytes, read from both starts to both ends.
ExistingBackup compare_with_original(const Rewrite& rewrite, FileHandle backup,
                                     const FileStatus& named) {
  Files& files = rewrite.files;
  FileStatus open;
  if (const ErrorCode error = files.status_of_file(backup, open)) {
    return look_failed(Subject::backup, error);
  }
  if (!same_file(open, named) || same_file(open, rewrite.opened)) {
    return {Found::another};  // swapped since the look, or the data itself
  }
  if (const ErrorCode error = files.rewind(rewrite.config)) {
    return look_failed(Subject::configuration, error);
  }
  const Comparison compared = compare_blocks(files, rewrite.config, backup, rewrite.opened.size);
  switch (compared.outcome) {
    case ComparisonOutcome::same:
      return {Found::complete_copy};
    case ComparisonOutcome::different:
      return {Found::another};
    case ComparisonOutcome::first_failed:
      return look_failed(Subject::configuration, compared.error);
    case ComparisonOutcome::second_failed:
      break;
  }
  return look_failed(Subject::backup, compared.error);
}

// The recovery test. A run killed between its backup and its rename leaves
// the backup as a second name of CONFIG.SYS itself or, without hard links,
// as a complete copy with the original's time. Under the lock no other run
// can be between those steps, so such a backup already holds the original.
// A look that fails decides nothing, a backup that vanished included.
ExistingBackup existing_backup(const Rewrite& rewrite) {
  Files& files = rewrite.files;
  FileStatus config;
  FileStatus backup;
  ErrorCode error = files.status_of_name(rewrite.directory, rewrite.names.configuration, config);
  if (error == 0) {
    error = files.status_of_name(rewrite.directory, rewrite.names.backup, backup);
  }
  if (error != 0) {
    return look_failed(Subject::backup, error);
  }
  if (same_file(config, backup)) {
    return {Found::second_name, GO_ON, backup};
  }
  // A complete copy carries the original's size and time, as cp -p gives it.
  if (backup.type != FileType::regular || !same_data_as(backup, rewrite.opened)) {
    return {Found::another};
  }
  FileHandle file = NO_FILE;
  if (const ErrorCode open_error =
          files.open_name_for_reading(rewrite.directory, rewrite.names.backup, file)) {
    return look_failed(Subject::backup, open_error);
  }
  const ExistingBackup found = compare_with_original(rewrite, file, backup);
  (void)files.close(file);  // read-only: nothing is lost if it fails
  return found;
}

// What a killed run left is taken over; anything else stays.
Stop take_over(const Rewrite& rewrite, MadeName& made) {
  const ExistingBackup existing = existing_backup(rewrite);
  switch (existing.found) {
    case Found::second_name:
      note_made(made, existing.named);
      return GO_ON;
    case Found::complete_copy:
      return GO_ON;  // never this run's to remove
    case Found::look_failed:
      return existing.stop;
    case Found::another:
      break;
  }
  return refused(Refusal::backup_present);
}

// Notes what the link made: the open file, or a link or another program's
// file where CONFIG.SYS's name stood for one. A failed look leaves the
// backup, unseen, to the next run's recovery test.
Stop note_link(const Rewrite& rewrite, MadeName& made) {
  FileStatus linked;
  if (const ErrorCode error =
          rewrite.files.status_of_name(rewrite.directory, rewrite.names.backup, linked)) {
    return failed(Subject::backup, error);
  }
  note_made(made, linked);
  return GO_ON;
}

}  // namespace

Stop make_backup(const Rewrite& rewrite, MadeName& made) {
  const ErrorCode error =
      rewrite.files.link(rewrite.directory, rewrite.names.configuration, rewrite.names.backup);
  if (error == 0) {
    return note_link(rewrite, made);
  }
  if (error == NO_HARD_LINKS) {
    return copy_backup(rewrite, made);
  }
  if (error != NAME_EXISTS) {
    return failed(Subject::backup, error);
  }
  return take_over(rewrite, made);
}

}  // namespace tarnvale
