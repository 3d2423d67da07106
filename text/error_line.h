// The one shape of an error line.
#pragma once

#include <cstdio>

namespace tarnvale {

// "<name>: <text>\n" to `stream`, or "<text>\n" for an empty name: the one
// writer of a failure's line, the rewrite's file errors and the clock's.
void report_file_error(std::FILE* stream, const char* name, const char* text);

}  // namespace tarnvale
