/*
 * Gives the negative codes their texts before strerror can see them, since strerror knows only the
 * system's numbers; the last three share one text.
 */
#include "platform/error.h"

#include <cstring>

namespace tarnvale {

const char* error_text(ErrorCode code) {
  switch (code) {
    case NO_SUCH_HOST:
      return "Unknown host";
    case NOT_A_REGULAR_FILE:
      return "Not a regular file";
    case NO_HARD_LINKS:
    case NO_UNIX_MODES:
    case NO_FILE_TIMES:
      return std::strerror(EOPNOTSUPP);
    default:
      return std::strerror(code);
  }
}

}  // namespace tarnvale
