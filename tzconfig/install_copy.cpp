#include "tzconfig/install_copy.h"

namespace tarnvale {

Stop sync_names(const Rewrite& rewrite) {
  if (const ErrorCode error = rewrite.files.sync_directory(rewrite.directory)) {
    return failed(Subject::configuration, error);
  }
  return GO_ON;
}

// The instant between the last look and the rename stays open: no look can
// close it unless the other program takes the same lock.
Stop unchanged_since_open(const Rewrite& rewrite) {
  Files& files = rewrite.files;
  const char* config = rewrite.names.configuration;
  FileStatus name;
  FileStatus target;
  FileStatus open;
  const bool unchanged = files.status_of_name(rewrite.directory, config, name) == 0 &&
                         same_file(name, rewrite.named) &&
                         files.status_of_target(rewrite.directory, config, target) == 0 &&
                         same_file(target, rewrite.opened) &&
                         files.status_of_file(rewrite.config, open) == 0 &&
                         same_data_as(open, rewrite.opened);
  return unchanged ? GO_ON : refused(Refusal::changed_during_rewrite);
}

Stop install_copy(const Rewrite& rewrite, MadeNames& made) {
  if (const ErrorCode error = rewrite.files.replace(rewrite.directory, rewrite.names.temporary,
                                                    rewrite.names.configuration)) {
    return failed(Subject::configuration, error);
  }
  note_installed(made);
  return GO_ON;
}

}  // namespace tarnvale
