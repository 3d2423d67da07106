/*
 * Runs read_decimal over a table and checks the value, whether a digit was seen and how far the
 * end pointer moved. Values wrap at 2^32, so 4294967297 gives 1 and its negative gives 4294967295.
 */
#include "text/decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvale {
namespace {

struct DecimalCase {
  std::string text;
  int width;
  std::uint32_t value;
  bool has_digits;
  std::size_t read;  // characters taken, white space included
};

TEST(Decimal, ReadsAsTheScannersDoAndWrapsModulo2To32) {
  // A sign uses up width but leading white space does not: "-12" at width 2 stops after "-1". A
  // lone sign is still taken, so one character is read with has_digits false.
  const DecimalCase cases[] = {
      {"123x", ANY_WIDTH, 123, true, 3},
      {"  \t\n42", ANY_WIDTH, 42, true, 6},
      {"+7", ANY_WIDTH, 7, true, 2},
      {"-7", ANY_WIDTH, 0U - 7U, true, 2},
      {"-", ANY_WIDTH, 0, false, 1},
      {"+", ANY_WIDTH, 0, false, 1},
      {"x", ANY_WIDTH, 0, false, 0},
      {"", ANY_WIDTH, 0, false, 0},
      {"4294967297", ANY_WIDTH, 1, true, 10},
      {"-4294967297", ANY_WIDTH, 0U - 1U, true, 11},
      {"123", 2, 12, true, 2},
      {"-12", 2, 0U - 1U, true, 2},
      {"-5", 2, 0U - 5U, true, 2},
      {" -5", 2, 0U - 5U, true, 3},  // white space does not count toward the width
      {"-x", 2, 0, false, 1},
      {"7", 0, 0, false, 0},
  };
  for (const DecimalCase& c : cases) {
    const DecimalNumber number = read_decimal(c.text.c_str(), c.width);
    EXPECT_EQ(number.value, c.value) << c.text << " width " << c.width;
    EXPECT_EQ(number.has_digits, c.has_digits) << c.text << " width " << c.width;
    EXPECT_EQ(static_cast<std::size_t>(number.end - c.text.c_str()), c.read)
        << c.text << " width " << c.width;
  }
}

}  // namespace
}  // namespace tarnvale
