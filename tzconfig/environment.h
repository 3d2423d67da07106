// Environment look-up the way the system it came from does it.
#pragma once

namespace tarnvale {

// The value after the first '=' of the first entry whose name matches `name`,
// the letters A-Z without regard to case; null when no entry matches.
const char* find_environment_value(const char* const* environment, const char* name);

}  // namespace tarnvale
