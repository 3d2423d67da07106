// Paths next to a DOS-form path.
#pragma once

#include <cstddef>

namespace tarnvale {

// Room for the paths of the rewrite: a drive, "\CONFIG.SYS" and an extension.
inline constexpr std::size_t DOS_PATH_SIZE = 64;

struct DosPath {
  char text[DOS_PATH_SIZE];
};

// `path` with its extension replaced by `extension` ("tp1" or ".tp1"): drive,
// directory and base name kept, every separator written as the first one the
// path uses (`\` when it uses none). A result too long for DosPath is cut.
DosPath sibling_path(const char* path, const char* extension);

}  // namespace tarnvale
