/*
 * Reads a number in one pass over the text, keeping count in `left` of the characters it may still
 * take.
 */
#include "text/decimal.h"

#include "text/c_locale.h"

namespace tarnvale {

namespace {

constexpr std::uint32_t BASE = 10;

}  // namespace

DecimalNumber read_decimal(const char* text, int width) {
  while (is_white_space(*text)) {
    ++text;
  }
  DecimalNumber number{0, false, text};
  // ANY_WIDTH starts at -1 and counts away from 0, so the tests against 0 do not stop it.
  int left = width;
  bool negative = false;
  if ((*text == '+' || *text == '-') && left != 0) {
    negative = *text == '-';
    ++text;
    --left;
  }
  for (; left != 0 && is_digit(*text); ++text, --left) {
    number.value = number.value * BASE + static_cast<std::uint32_t>(*text - '0');
    number.has_digits = true;
  }
  if (negative) {
    number.value = 0U - number.value;
  }
  number.end = text;
  return number;
}

}  // namespace tarnvale
