#include "tzconfig/config_tz.h"

#include <cerrno>
#include <cstring>

#include "tzconfig/environment.h"
#include "tzconfig/sibling_path.h"

namespace tarnvale {

namespace {

constexpr std::size_t DRIVE_LENGTH = 2;
constexpr char CONFIG_NAME[] = "\\CONFIG.SYS";
constexpr char TEMPORARY_EXTENSION[] = "tp1";
constexpr char BACKUP_EXTENSION[] = "snt";
// A timer run and a hand run at the same moment: the later one waits this
// long for the earlier rewrite, then leaves the file alone.
constexpr int LOCK_WAIT_SECONDS = 30;
constexpr std::size_t COPY_BLOCK_SIZE = std::size_t{64} * 1024;

struct ConfigPaths {
  DosPath config;
  DosPath temporary;
  DosPath backup;
};

// One rewrite: what every step needs.
struct Rewrite {
  Platform& platform;
  const ConfigPaths& paths;
  std::FILE* err;
  bool locked;            // no other run of ours is rewriting this directory
  FileHandle config;      // open for reading
  FileStatus original{};  // of the open configuration file
};

// The boot drive comes from SYSTEM_INI, else GLOSSARY; null when neither is set.
const char* boot_drive_value(const char* const* environment) {
  const char* value = find_environment_value(environment, "SYSTEM_INI");
  return value != nullptr ? value : find_environment_value(environment, "GLOSSARY");
}

// The boot drive's first two characters, then "\CONFIG.SYS".
ConfigPaths paths_for(const char* boot_drive) {
  ConfigPaths paths{};
  const std::size_t drive = strnlen(boot_drive, DRIVE_LENGTH);
  std::memcpy(paths.config.text, boot_drive, drive);
  std::memcpy(paths.config.text + drive, CONFIG_NAME, sizeof(CONFIG_NAME));
  paths.temporary = sibling_path(paths.config.text, TEMPORARY_EXTENSION);
  paths.backup = sibling_path(paths.config.text, BACKUP_EXTENSION);
  return paths;
}

void report(Rewrite& rewrite, const DosPath& path, ErrorCode error) {
  report_file_error(rewrite.err, path.text, rewrite.platform.error_text(error));
}

// Opens CONFIG.SYS. Only a regular file is read: a FIFO would hang the run,
// a device could be anything.
ErrorCode open_config(Rewrite& rewrite) {
  Platform& platform = rewrite.platform;
  if (const ErrorCode error =
          platform.open_for_reading(rewrite.paths.config.text, rewrite.config)) {
    return error;
  }
  ErrorCode error = platform.status_of_file(rewrite.config, rewrite.original);
  if (error == 0 && rewrite.original.type == FileType::directory) {
    error = EISDIR;
  } else if (error == 0 && rewrite.original.type != FileType::regular) {
    error = NOT_A_REGULAR_FILE;
  }
  if (error != 0) {
    (void)platform.close(rewrite.config);
  }
  return error;
}

bool same_file(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Whatever stands at the temporary path (a leftover copy, a link, a FIFO)
// loses its name and is never written through. Not when CONFIG.SYS reaches
// its file only through that name: removing it would lose the original.
ErrorCode clear_temporary_path(Rewrite& rewrite) {
  Platform& platform = rewrite.platform;
  FileStatus there;
  const ErrorCode error = platform.status_of_name(rewrite.paths.temporary.text, there);
  if (error == ENOENT) {
    return 0;
  }
  if (error != 0) {
    return error;
  }
  // Without the lock the name may be another run's copy in the making.
  if (!rewrite.locked) {
    return EEXIST;
  }
  if (same_file(there, rewrite.original)) {
    FileStatus config_name;
    const ErrorCode config_error = platform.status_of_name(rewrite.paths.config.text, config_name);
    if (config_error != 0 || !same_file(config_name, rewrite.original)) {
      return EEXIST;
    }
  }
  return platform.DosDelete(rewrite.paths.temporary.text);
}

bool permissions_unsupported(ErrorCode error) {
  return error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

// The original's owner (where we may give it) and permission bits, set after
// the data so that set-id bits survive the writes. Where the file system has
// no Unix modes the copy goes on only if it is no more open than the original:
// a private file must not become readable by all.
ErrorCode match_permissions(Rewrite& rewrite, FileHandle file) {
  Platform& platform = rewrite.platform;
  const FileStatus& original = rewrite.original;
  // Only a privileged run may give a file away; others keep it their own.
  (void)platform.set_owner(file, original.owner, original.group);
  const ErrorCode error = platform.set_permissions(file, original.permissions);
  if (error == 0 || !permissions_unsupported(error)) {
    return error;
  }
  FileStatus copy;
  if (platform.status_of_file(file, copy) != 0 || (copy.permissions & ~original.permissions) != 0) {
    return error;
  }
  return 0;
}

// Makes a file of ours complete: permissions, on disk, closed.
ErrorCode finish_file(Rewrite& rewrite, FileHandle file, ErrorCode error) {
  Platform& platform = rewrite.platform;
  if (error == 0) {
    error = match_permissions(rewrite, file);
  }
  if (error == 0) {
    error = platform.sync(file);
  }
  const ErrorCode close_error = platform.close(file);
  return error != 0 ? error : close_error;
}

// The original's bytes, unchanged, from the first one.
ErrorCode copy_bytes(Rewrite& rewrite, FileHandle to) {
  Platform& platform = rewrite.platform;
  if (const ErrorCode error = platform.rewind(rewrite.config)) {
    return error;
  }
  char block[COPY_BLOCK_SIZE];
  for (;;) {
    std::size_t count = 0;
    if (const ErrorCode error = platform.read(rewrite.config, block, sizeof(block), count)) {
      return error;
    }
    if (count == 0) {
      return 0;
    }
    if (const ErrorCode error = platform.write(to, block, count)) {
      return error;
    }
  }
}

enum class Backup { made, refused, failed };

// Where the file system has no hard links (FAT): a complete copy of the
// original, written under the temporary name and given the backup name only
// when it is on disk, so that a crash never leaves half a backup.
Backup copy_backup(Rewrite& rewrite) {
  Platform& platform = rewrite.platform;
  const ConfigPaths& paths = rewrite.paths;
  FileStatus existing;
  if (platform.status_of_name(paths.backup.text, existing) != ENOENT) {
    return Backup::refused;
  }
  FileHandle copy = NO_FILE;
  if (platform.create_exclusive(paths.temporary.text, copy) != 0) {
    return Backup::refused;
  }
  ErrorCode error = finish_file(rewrite, copy, copy_bytes(rewrite, copy));
  if (error == 0) {
    error = platform.replace(paths.temporary.text, paths.backup.text);
  }
  if (error != 0) {
    (void)platform.DosDelete(paths.temporary.text);
    report(rewrite, paths.backup, error);
    return Backup::failed;
  }
  return Backup::made;
}

bool links_unsupported(ErrorCode error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// The old file gets the backup name as well, so CONFIG.SYS never goes
// missing. An existing backup is never replaced: that refusal is silent.
Backup make_backup(Rewrite& rewrite) {
  const ErrorCode error =
      rewrite.platform.link(rewrite.paths.config.text, rewrite.paths.backup.text);
  if (error == 0) {
    return Backup::made;
  }
  return links_unsupported(error) ? copy_backup(rewrite) : Backup::refused;
}

// Takes the backup name away again: the rewrite did not happen.
void undo_backup(Rewrite& rewrite) {
  if (const ErrorCode error = rewrite.platform.DosDelete(rewrite.paths.backup.text)) {
    report(rewrite, rewrite.paths.backup, error);
  }
}

// The rewritten copy, complete and on disk under the temporary name.
bool write_new_copy(Rewrite& rewrite, const char* tz, char (&line)[LINE_BUFFER_SIZE]) {
  Platform& platform = rewrite.platform;
  const ConfigPaths& paths = rewrite.paths;
  FileHandle copy = NO_FILE;
  if (const ErrorCode error = platform.create_exclusive(paths.temporary.text, copy)) {
    report(rewrite, paths.temporary, error);
    return false;
  }
  CopyResult result{};
  if (const ErrorCode error = platform.rewind(rewrite.config)) {
    result = {CopyOutcome::read_failed, error};
  } else {
    result = copy_replacing_tz(platform, rewrite.config, copy, tz, line);
  }
  const ErrorCode error = finish_file(rewrite, copy, result.error);
  if (error != 0) {
    (void)platform.DosDelete(paths.temporary.text);
    const bool reading = result.outcome == CopyOutcome::read_failed;
    report(rewrite, reading ? paths.config : paths.temporary, error);
    return false;
  }
  return true;
}

// The copy takes the configuration file's name in one step, then the
// directory is made durable.
void install_copy(Rewrite& rewrite) {
  Platform& platform = rewrite.platform;
  const ConfigPaths& paths = rewrite.paths;
  if (const ErrorCode error = platform.replace(paths.temporary.text, paths.config.text)) {
    report(rewrite, paths.config, error);
    undo_backup(rewrite);
    (void)platform.DosDelete(paths.temporary.text);
    return;
  }
  if (const ErrorCode error = platform.sync_directory_of(paths.config.text)) {
    report(rewrite, paths.config, error);
  }
}

// From the open CONFIG.SYS to the installed copy.
void rewrite_open_config(Rewrite& rewrite, const char* tz, char (&line)[LINE_BUFFER_SIZE]) {
  if (const ErrorCode error = clear_temporary_path(rewrite)) {
    report(rewrite, rewrite.paths.temporary, error);
    return;
  }
  if (make_backup(rewrite) != Backup::made) {
    return;
  }
  if (!write_new_copy(rewrite, tz, line)) {
    undo_backup(rewrite);
    return;
  }
  install_copy(rewrite);
}

void rewrite_config(Rewrite& rewrite, const char* tz, char (&line)[LINE_BUFFER_SIZE]) {
  if (const ErrorCode error = open_config(rewrite)) {
    report(rewrite, rewrite.paths.config, error);
    return;
  }
  rewrite_open_config(rewrite, tz, line);
  (void)rewrite.platform.close(rewrite.config);
}

}  // namespace

void report_file_error(std::FILE* err, const char* name, const char* text) {
  if (name[0] != '\0') {
    std::fprintf(err, "%s: ", name);
  }
  std::fprintf(err, "%s\n", text);
}

void update_config_tz(Platform& platform, const char* tz, char (&line)[LINE_BUFFER_SIZE],
                      std::FILE* err) {
  const char* const* environment = platform.environment();
  const char* current = find_environment_value(environment, "TZ");
  if (current != nullptr && std::strcmp(current, tz) == 0) {
    return;
  }
  const char* boot_drive = boot_drive_value(environment);
  if (boot_drive == nullptr) {
    return;
  }
  const ConfigPaths paths = paths_for(boot_drive);
  FileHandle lock = NO_FILE;
  const ErrorCode lock_error =
      platform.lock_directory_of(paths.config.text, LOCK_WAIT_SECONDS, lock);
  if (lock_error == EWOULDBLOCK) {
    report_file_error(err, paths.config.text, platform.error_text(lock_error));
    return;
  }
  // Where the directory cannot be locked, the exclusive creation of the
  // temporary file still keeps two runs apart.
  Rewrite rewrite{platform, paths, err, lock_error == 0, NO_FILE};
  // A kill between the steps must not leave half a rewrite behind.
  (void)platform.hold_signals();
  rewrite_config(rewrite, tz, line);
  (void)platform.release_signals();
  if (rewrite.locked) {
    (void)platform.close(lock);
  }
}

}  // namespace tarnvale
