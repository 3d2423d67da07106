// The rewrite's text rules, one character at a time, written apart from the
// program (its own letter test, its own piece limit), for the tests and the
// fuzz targets to compare the program with.
#pragma once

#include <string>

namespace tarnvale::model {

// What the copy of `text` with the TZ string `tz` must be.
std::string rewritten(const std::string& text, const std::string& tz);

}  // namespace tarnvale::model
