// An open file, socket or directory lock of the platform.
#pragma once

namespace tarnvale {

using FileHandle = int;
inline constexpr FileHandle NO_FILE = -1;

}  // namespace tarnvale
