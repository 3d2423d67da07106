// What must always hold, checked in a fuzz target: a broken check aborts,
// so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tarnvale::fuzzing {

inline void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace tarnvale::fuzzing
