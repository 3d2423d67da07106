// The one shape of an error line.
#pragma once

#include <cstdio>

namespace tarnvale {

// "<name>: <text>\n" to `stream`, or "<text>\n" for an empty name.
void write_error_line(std::FILE* stream, const char* name, const char* text);

}  // namespace tarnvale
