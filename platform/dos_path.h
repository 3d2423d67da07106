// Where a DOS-form path lies in the Linux file tree.
#pragma once

#include <cstddef>

namespace tarnvale {

inline constexpr std::size_t LINUX_PATH_SIZE = 256;
inline constexpr std::size_t DRIVE_LENGTH = 2;

// A DOS path separates its directories with `\` or `/`.
constexpr bool is_dos_separator(char c) {
  return c == '\\' || c == '/';
}

// A DOS path starts with a drive ("C:") whenever its second character is a
// colon, whatever the first one is.
constexpr bool has_drive(const char* dos_path) {
  return dos_path[0] != '\0' && dos_path[1] == ':';
}

// `\` becomes `/`, and a leading drive ("C:") stands for the root: Linux has
// one tree. "C:\CONFIG.SYS" is "/CONFIG.SYS", ".\CONFIG.SYS" "./CONFIG.SYS".
// False when the result would not fit.
bool linux_path(const char* dos_path, char (&path)[LINUX_PATH_SIZE]);

// The directory holding a Linux path: "." when it names none, "/" for the
// root.
bool parent_directory(const char* path, char (&directory)[LINUX_PATH_SIZE]);

// The name of the file a DOS path names within its directory: what follows
// its last `\` or `/`, or its drive. "C:\CONFIG.SYS" names "CONFIG.SYS".
// Such a name holds no separator, so it reads the same on Linux.
const char* file_name_of(const char* dos_path);

}  // namespace tarnvale
