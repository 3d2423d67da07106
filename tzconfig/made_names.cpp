/*
 * Records the file status behind a name the run makes, and deletes that name only while its device
 * and inode still match the record.
 */
#include "tzconfig/made_names.h"

#include "tzconfig/rewrite.h"

namespace tarnvale {

void note_made(MadeName& name, const FileStatus& there) {
  name = {true, there};
}

void note_installed(MadeNames& made) {
  // Clearing both records turns a later remove_if_still_made on them into a no-op that returns 0.
  made = {};
}

ErrorCode remove_if_still_made(Files& files, FileHandle directory, const char* name,
                               const MadeName& made) {
  if (!made.made) {
    return 0;
  }
  FileStatus there;
  const ErrorCode looked = files.status_of_name(directory, name, there);
  if (looked == NAME_MISSING) {
    return 0;
  }
  if (looked != 0) {
    return looked;
  }
  if (!same_file(there, made.file)) {
    return 0;
  }
  return files.DosDelete(directory, name);
}

}  // namespace tarnvale
