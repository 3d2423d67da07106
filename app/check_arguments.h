// The service's check of its settings: does the program run with them, or
// answer with its usage text?
#pragma once

#include <cstdio>

namespace tarnvale {

// `argv[0]` names the settings file the arguments come from, `argv[1]` to
// `argv[argc - 1]` are the arguments. 0 when the program would run with
// them; else one line on `out` naming the settings file, and 1.
int check_arguments(int argc, const char* const* argv, std::FILE* out);

}  // namespace tarnvale
