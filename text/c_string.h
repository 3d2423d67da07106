// The few string routines the program needs, as plain loops: each function
// of the C library the program calls costs a symbol lookup at every start
// (the binaries bind at once), more than these save on a few dozen bytes.
#pragma once

#include <cstddef>

namespace tarnvale {

constexpr std::size_t text_length(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') {
    ++length;
  }
  return length;
}

// The length of `text`, or `limit` when it is longer.
constexpr std::size_t text_length_within(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') {
    ++length;
  }
  return length;
}

constexpr bool same_text(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') {
      return true;
    }
  }
  return false;
}

// The last `c` in `text`, or null.
constexpr const char* last_of(const char* text, char c) {
  const char* found = nullptr;
  for (; *text != '\0'; ++text) {
    if (*text == c) {
      found = text;
    }
  }
  return found;
}

}  // namespace tarnvale
