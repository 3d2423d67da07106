/*
 * Converts each DATETIME to seconds since 1970 in UTC: the zone, counted in minutes, is added to
 * the local time and the sum is kept modulo 2^32. Thus 1 January 1970 00:00 with zone -840 comes
 * to -50400 seconds, which is held as 4294916896.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

struct UtcSecondsCase {
  DATETIME setting;
  std::uint32_t expected;
};

class DateTimeUtcSeconds : public ::testing::TestWithParam<UtcSecondsCase> {};

TEST_P(DateTimeUtcSeconds, IsTheReplysOwnSecond) {
  EXPECT_EQ(utc_seconds_of(GetParam().setting), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Datetime, DateTimeUtcSeconds,
    ::testing::Values(UtcSecondsCase{{6, 5, 9, 0, 21, 3, 2007, 480, 3}, 1174485909},
                      UtcSecondsCase{{0, 30, 0, 0, 22, 3, 2007, -60, 4}, 1174519800},
                      // mjd 40587 00:00 with -s8: local 1969 wraps to 2106, sets 0
                      UtcSecondsCase{{22, 28, 16, 0, 6, 2, 2106, 480, 6}, 0},
                      UtcSecondsCase{{6, 28, 15, 0, 7, 2, 2106, 0, 0}, 4294967295U},
                      UtcSecondsCase{{0, 0, 0, 0, 1, 1, 1970, -840, 4}, 4294916896U}));

}  // namespace
}  // namespace tarnvale
