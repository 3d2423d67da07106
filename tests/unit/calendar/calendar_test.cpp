/*
 * Checks the conversion between seconds since 1970 and calendar fields in both directions, and the
 * shift from UTC to local time. Months count from 0, years from 1900 and weekdays from Sunday as
 * 0.
 */
#include "calendar/calendar.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

struct DateCase {
  std::uint32_t seconds;
  UtcBreakdown expected;
};

class BreaksDownUtc : public ::testing::TestWithParam<DateCase> {};

TEST_P(BreaksDownUtc, AndBack) {
  EXPECT_EQ(break_down_utc(GetParam().seconds), GetParam().expected);
  EXPECT_EQ(utc_seconds(GetParam().expected), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, BreaksDownUtc,
    ::testing::Values(DateCase{0, {0, 0, 0, 1, 0, 70, 4}},
                      DateCase{1174485909, {9, 5, 14, 21, 2, 107, 3}},  // 2007-03-21 14:05:09
                      DateCase{951782400, {0, 0, 0, 29, 1, 100, 2}},    // leap day 2000
                      DateCase{4294967295U, {15, 28, 6, 7, 1, 206, 0}}));

TEST(Calendar, EverySecondCountRoundTrips) {
  // The step is 604892 seconds, a week and 92 seconds, so the time of day moves on at each sample.
  // The counter has 64 bits because a 32-bit one would wrap and never end the loop.
  for (std::uint64_t seconds = 0; seconds <= 0xffffffffULL; seconds += 86413 * 7 + 1) {
    const auto count = static_cast<std::uint32_t>(seconds);
    EXPECT_EQ(utc_seconds(break_down_utc(count)), count) << count;
  }
}

TEST(Calendar, LocalSecondsSubtractTheOffsetAndWrap) {
  EXPECT_EQ(local_seconds(1174485909, 480), 1174485909U - 480U * 60U);
  EXPECT_EQ(local_seconds(1174485909, -60), 1174485909U + 3600U);
  EXPECT_EQ(local_seconds(0, 480), 4294967296U - 28800U);
  // 2007-11-04 09:00:00 UTC with the daylight offset is 02:00 local.
  EXPECT_EQ(break_down_utc(local_seconds(1194166800, 420)).hours, 2);
}

}  // namespace
}  // namespace tarnvale
