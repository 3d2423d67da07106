// Paths next to a DOS-form path.
#pragma once

#include <cstddef>

namespace tarnvale {

// Room for the paths of the rewrite: a drive, "\CONFIG.SYS" and an extension.
inline constexpr std::size_t PATH_TEXT_SIZE = 64;

// A DOS-form path as the rewrite builds it, and as its messages show it.
struct PathText {
  char text[PATH_TEXT_SIZE];
};

// `path` with its extension replaced by `extension` ("tp1" or ".tp1"): drive,
// directory and base name kept, every separator written as the first one the
// path uses (`\` when it uses none). A result too long for PathText is cut.
PathText sibling_path(const char* path, const char* extension);

}  // namespace tarnvale
