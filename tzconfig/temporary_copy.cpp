#include "tzconfig/temporary_copy.h"

#include "dostext/text_copy.h"
#include "tzconfig/finish_copy.h"

namespace tarnvale {

namespace {

// Judged by what the name is, never by where a link leads. The open file
// itself is never removed there, whatever CONFIG.SYS's name showed: that
// look may be stale (another program's `mv CONFIG.SYS CONFIG.tp1`), and the
// name may be the data's only one. A directory is left to the removal,
// which refuses it.
bool removable(const Rewrite& rewrite, const FileStatus& there) {
  if (there.type == FileType::symbolic_link) {
    return false;
  }
  return !(there.type == FileType::regular && same_file(there, rewrite.opened));
}

}  // namespace

Stop clear_temporary_name(const Rewrite& rewrite) {
  Files& files = rewrite.files;
  FileStatus there;
  const ErrorCode looked = files.status_of_name(rewrite.directory, rewrite.names.temporary, there);
  if (looked == NAME_MISSING) {
    return GO_ON;
  }
  if (looked != 0) {
    return failed(Subject::temporary, looked);
  }
  if (!removable(rewrite, there)) {
    return refused(Refusal::temporary_name_kept);
  }
  if (const ErrorCode error = files.DosDelete(rewrite.directory, rewrite.names.temporary)) {
    return failed(Subject::temporary, error);
  }
  return GO_ON;
}

Stop write_new_copy(const Rewrite& rewrite, MadeName& made, const char* tz) {
  Files& files = rewrite.files;
  FileHandle copy = NO_FILE;
  if (const ErrorCode error =
          files.create_exclusive(rewrite.directory, rewrite.names.temporary, copy)) {
    return failed(Subject::temporary, error);
  }
  if (const Stop stop = note_new_copy(rewrite, copy, made, Subject::temporary); stopped(stop)) {
    return stop;
  }
  return finish_copy(rewrite, copy, copy_replacing_tz(files, rewrite.config, copy, tz),
                     Subject::temporary, CopyKind::rewritten);
}

}  // namespace tarnvale
