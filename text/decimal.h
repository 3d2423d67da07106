// A decimal number in text, read the way the C library's scanners read one.
#pragma once

#include <cstdint>

namespace tarnvale {

// No limit on the characters a number may take.
inline constexpr int ANY_WIDTH = -1;

struct DecimalNumber {
  std::uint32_t value = 0;  // the digits' value, its sign applied, modulo 2^32
  bool has_digits = false;  // false also for a sign alone
  const char* end;          // the first character not read
};

// White space skipped, then an optional `+` or `-`, then digits: at most
// `width` characters with the sign (white space does not count), or as many
// as there are for ANY_WIDTH. The digits accumulate modulo 2^32, with no
// overflow check.
DecimalNumber read_decimal(const char* text, int width);

}  // namespace tarnvale
