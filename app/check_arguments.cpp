/*
 * Judges the arguments with the program's own parser, so both agree on what is usage.
 */
#include "app/check_arguments.h"

#include "app/command_line.h"

namespace tarnvale {

int check_arguments(int argc, const char* const* argv, std::FILE* out) {
  if (parse_command_line(argc, argv).outcome == CommandLineOutcome::usage) {
    std::fprintf(out,
                 "tarnvale: TARNVALE_ARGS (from a drop-in or %s) is not a valid command line\n",
                 argv[0]);
    return 1;
  }
  // An overlong server name also gives 0: only the usage outcome is refused.
  return 0;
}

}  // namespace tarnvale
