/*
 * Writes an error line piece by piece without a format string, so a percent sign in a name stays
 * literal.
 */
#include "text/error_line.h"

#include "text/c_string.h"

namespace tarnvale {

void report_file_error(std::FILE* stream, const char* name, const char* text) {
  if (name[0] != '\0') {
    std::fwrite(name, 1, text_length(name), stream);
    std::fwrite(": ", 1, 2, stream);
  }
  std::fwrite(text, 1, text_length(text), stream);
  std::fwrite("\n", 1, 1, stream);
}

}  // namespace tarnvale
