/*
 * Works on the text of paths alone, never asking the file system whether anything exists.
 */
#include "platform/dos_path.h"

#include <cstring>

#include "text/c_string.h"

namespace tarnvale {

bool linux_path(const char* dos_path, char (&path)[LINUX_PATH_SIZE]) {
  const bool drive = has_drive(dos_path);
  const char* rest = drive ? dos_path + DRIVE_LENGTH : dos_path;
  std::size_t length = 0;
  // "C:CONFIG.SYS" has no separator after its drive, so the root's slash is added here; a bare
  // "C:" becomes "/".
  if (drive && *rest != '\\' && *rest != '/') {
    path[length++] = '/';
  }
  for (; *rest != '\0'; ++rest) {
    // Keeps one byte for the zero, so 255 characters fit; on false, `path` is left unterminated.
    if (length + 1 >= LINUX_PATH_SIZE) {
      return false;
    }
    path[length++] = *rest == '\\' ? '/' : *rest;
  }
  path[length] = '\0';
  return true;
}

bool parent_directory(const char* path, char (&directory)[LINUX_PATH_SIZE]) {
  const char* slash = last_of(path, '/');
  if (slash == nullptr) {
    std::memcpy(directory, ".", 2);
    return true;
  }
  // A leading slash is the root and stays: "/CONFIG.SYS" gives "/", but "/a/b" gives "/a".
  const auto length = static_cast<std::size_t>(slash == path ? 1 : slash - path);
  if (length >= LINUX_PATH_SIZE) {
    return false;
  }
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  return true;
}

const char* file_name_of(const char* dos_path) {
  const char* name = has_drive(dos_path) ? dos_path + DRIVE_LENGTH : dos_path;
  for (const char* at = name; *at != '\0'; ++at) {
    if (is_dos_separator(*at)) {
      // After a trailing separator this is the terminating zero, an empty name.
      name = at + 1;
    }
  }
  return name;
}

}  // namespace tarnvale
