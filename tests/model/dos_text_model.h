// The rewrite's text rules, one character at a time, written apart from the
// program (its own letter test, its own piece limit), for the tests and the
// fuzz targets to compare the program with.
#pragma once

#include <string>

namespace tarnvale::model {

// What the copy of `text` with the TZ string `tz` must be.
std::string rewritten(const std::string& text, const std::string& tz);

// Whether the copy of `text` ends at a Ctrl-Z that is the first character of
// a piece, before it has read to the end of the text.
bool ends_at_ctrl_z(const std::string& text);

}  // namespace tarnvale::model
