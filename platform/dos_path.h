// Where a DOS-form path lies in the Linux file tree.
#pragma once

#include <cstddef>

namespace tarnvale {

inline constexpr std::size_t LINUX_PATH_SIZE = 256;

// `\` becomes `/`, and a leading drive ("C:") stands for the root: Linux has
// one tree. "C:\CONFIG.SYS" is "/CONFIG.SYS", ".\CONFIG.SYS" "./CONFIG.SYS".
// False when the result would not fit.
bool linux_path(const char* dos_path, char (&path)[LINUX_PATH_SIZE]);

// The directory holding a Linux path: "." when it names none, "/" for the
// root.
bool parent_directory(const char* path, char (&directory)[LINUX_PATH_SIZE]);

}  // namespace tarnvale
