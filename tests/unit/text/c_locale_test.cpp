#include "text/c_locale.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvale {
namespace {

// Every byte, whatever the locale: exactly what the C locale says.
TEST(CLocale, ClassesEveryByteAsTheCLocaleDoes) {
  std::string white;
  std::string digits;
  std::string changed;
  for (int byte = 0; byte < 256; ++byte) {
    const auto c = static_cast<char>(byte);
    white += is_white_space(c) ? std::string(1, c) : "";
    digits += is_digit(c) ? std::string(1, c) : "";
    changed += upper_case_letter(c) != c ? std::string(1, upper_case_letter(c)) : "";
  }
  EXPECT_EQ(white, "\t\n\v\f\r ");
  EXPECT_EQ(digits, "0123456789");
  EXPECT_EQ(changed, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

}  // namespace
}  // namespace tarnvale
