// Paths next to a DOS-form path.
#pragma once

#include <string>

namespace tarnvale {

// `path` with its extension replaced by `extension` ("tp1" or ".tp1"): drive,
// directory and base name kept, every separator written as the first one the
// path uses (`\` when it uses none).
std::string sibling_path(const char* path, const char* extension);

}  // namespace tarnvale
