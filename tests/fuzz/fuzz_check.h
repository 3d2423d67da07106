// What must always hold, checked in a fuzz target: a broken check aborts,
// so libFuzzer keeps the input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarnvale::fuzzing {

// What lies past the bytes a read returned, chosen by a target's input (the
// double's fill_after_read): a line end, a Ctrl-Z, the first letter of
// SET TZ=, or a byte above every special one, so that a look past the read
// gives a wrong result, not luck.
inline constexpr int PAST_THE_READ[] = {'\n', 0x1a, 'S', 0xff};

// One of them, by two bits of input.
constexpr int past_the_read(unsigned bits) {
  return PAST_THE_READ[bits & 3U];
}

// The TZ string a target's input gives: its `length` bytes at `bytes`, cut
// at a zero byte and at 131 characters, or PST where that leaves nothing.
inline std::string fuzzed_tz(const unsigned char* bytes, std::size_t length) {
  constexpr std::size_t TZ_LIMIT = 131;
  std::string tz(reinterpret_cast<const char*>(bytes), length);
  tz = tz.substr(0, std::min(tz.find('\0'), TZ_LIMIT));
  return tz.empty() ? "PST" : tz;
}

inline void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace tarnvale::fuzzing
