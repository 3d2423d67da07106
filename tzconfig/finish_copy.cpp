#include "tzconfig/finish_copy.h"

namespace tarnvale {

namespace {

constexpr unsigned SET_ID_BITS = 06000;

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
// Where the file system refuses the time, or accepts it and keeps one of its
// own (as a look afterwards shows), the copy keeps its own, and no rerun
// will take it over.
ErrorCode match_modified_time(const Rewrite& rewrite, FileHandle file) {
  const FileStatus& original = rewrite.opened;
  const ErrorCode error = rewrite.files.set_modified_time(file, original.modified_seconds,
                                                          original.modified_nanoseconds);
  if (error != 0) {
    return error == NO_FILE_TIMES ? 0 : error;
  }
  FileStatus copy;
  return rewrite.files.status_of_file(file, copy);
}

// The copy's own steps after its data, up to its data on the disk.
ErrorCode complete(const Rewrite& rewrite, FileHandle file, const CopyResult& written,
                   CopyKind kind) {
  if (written.error != 0) {
    return written.error;
  }
  if (kind == CopyKind::backup) {
    if (const ErrorCode error = match_modified_time(rewrite, file)) {
      return error;
    }
  }
  if (const ErrorCode error = match_permissions(rewrite, file)) {
    return error;
  }
  return rewrite.files.sync(file);
}

// A copy that read to the end of CONFIG.SYS read as many bytes as it had at
// the open: any other count means another program wrote it meanwhile, or a
// file system that tells a size its reads do not give.
Stop read_as_opened(const Rewrite& rewrite, const CopyResult& written) {
  if (written.reached_end && written.bytes_read != rewrite.opened.size) {
    return refused(Refusal::changed_during_rewrite);
  }
  return GO_ON;
}

}  // namespace

Stop note_new_copy(const Rewrite& rewrite, FileHandle file, MadeName& made, Subject copy) {
  FileStatus created;
  if (const ErrorCode error = rewrite.files.status_of_file(file, created)) {
    (void)rewrite.files.close(file);
    return failed(copy, error);
  }
  note_made(made, created);
  return GO_ON;
}

Stop finish_copy(const Rewrite& rewrite, FileHandle file, const CopyResult& written, Subject copy,
                 CopyKind kind) {
  ErrorCode error = complete(rewrite, file, written, kind);
  const ErrorCode close_error = rewrite.files.close(file);
  if (error == 0) {
    error = close_error;
  }
  if (error != 0) {
    return failed(written.outcome == CopyOutcome::read_failed ? Subject::configuration : copy,
                  error);
  }
  return read_as_opened(rewrite, written);
}

}  // namespace tarnvale
