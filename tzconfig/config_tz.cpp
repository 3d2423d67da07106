#include "tzconfig/config_tz.h"

#include <cstring>
#include <string>

#include "tzconfig/environment.h"
#include "tzconfig/sibling_path.h"

namespace tarnvale {

namespace {

constexpr std::size_t DRIVE_LENGTH = 2;
constexpr char CONFIG_NAME[] = "\\CONFIG.SYS";
constexpr char TEMPORARY_EXTENSION[] = "tp1";
constexpr char BACKUP_EXTENSION[] = "snt";

struct ConfigPaths {
  std::string config;
  std::string temporary;
  std::string backup;
};

// The boot drive comes from SYSTEM_INI, else GLOSSARY; null when neither is set.
const char* boot_drive_value(const char* const* environment) {
  const char* value = find_environment_value(environment, "SYSTEM_INI");
  return value != nullptr ? value : find_environment_value(environment, "GLOSSARY");
}

// The boot drive's first two characters, then "\CONFIG.SYS".
std::string config_path_for(const char* boot_drive) {
  return std::string(boot_drive, strnlen(boot_drive, DRIVE_LENGTH)) + CONFIG_NAME;
}

ConfigPaths paths_for(const char* boot_drive) {
  ConfigPaths paths;
  paths.config = config_path_for(boot_drive);
  paths.temporary = sibling_path(paths.config.c_str(), TEMPORARY_EXTENSION);
  paths.backup = sibling_path(paths.config.c_str(), BACKUP_EXTENSION);
  return paths;
}

void report(Platform& platform, std::FILE* err, const std::string& path, ErrorCode error) {
  report_file_error(err, path.c_str(), platform.error_text(error));
}

// Completes the temporary file: flushed, on disk and closed, or reported.
bool finish_temporary(Platform& platform, FileHandle file, const ConfigPaths& paths,
                      std::FILE* err) {
  ErrorCode error = platform.sync(file);
  const ErrorCode close_error = platform.close(file);
  if (error == 0) {
    error = close_error;
  }
  if (error != 0) {
    report(platform, err, paths.temporary, error);
    return false;
  }
  return true;
}

// The old file becomes the backup, then the copy takes its place. A refused
// first move leaves everything as it was, silently; a failed second move puts
// the old file back, so the system is never without its configuration.
void install_copy(Platform& platform, const ConfigPaths& paths, std::FILE* err) {
  if (platform.DosMove(paths.config.c_str(), paths.backup.c_str()) != 0) {
    return;
  }
  const ErrorCode error = platform.DosMove(paths.temporary.c_str(), paths.config.c_str());
  if (error != 0) {
    report(platform, err, paths.config, error);
    const ErrorCode restore_error = platform.DosMove(paths.backup.c_str(), paths.config.c_str());
    if (restore_error != 0) {
      report(platform, err, paths.backup, restore_error);
    }
  }
  platform.sync_directory_of(paths.config.c_str());
}

// Copies the open configuration file into the temporary file and installs it.
void rewrite(Platform& platform, const char* tz, char (&line)[LINE_BUFFER_SIZE],
             const ConfigPaths& paths, FileHandle config, std::FILE* err) {
  FileHandle temporary = NO_FILE;
  const ErrorCode open_error =
      platform.open_for_writing(paths.temporary.c_str(), config, temporary);
  if (open_error != 0) {
    report(platform, err, paths.temporary, open_error);
    platform.close(config);
    return;
  }
  const CopyResult copy = copy_replacing_tz(platform, config, temporary, tz, line);
  platform.close(config);
  if (copy.outcome != CopyOutcome::copied) {
    platform.close(temporary);
    const bool reading = copy.outcome == CopyOutcome::read_failed;
    report(platform, err, reading ? paths.config : paths.temporary, copy.error);
  } else if (finish_temporary(platform, temporary, paths, err)) {
    install_copy(platform, paths, err);
  }
  platform.DosDelete(paths.temporary.c_str());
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
  FileHandle config = NO_FILE;
  const ErrorCode open_error = platform.open_for_reading(paths.config.c_str(), config);
  if (open_error != 0) {
    report(platform, err, paths.config, open_error);
    return;
  }
  rewrite(platform, tz, line, paths, config, err);
}

}  // namespace tarnvale
