/*
 * Checks which of two offsets holds for a server's daylight code at a given second. In these cases
 * 2, 49 and 50 select daylight, while 0, 52 and above select standard. Only 1 and 51, the change
 * days, depend on the local hour.
 */
#include "clock/offset_selection.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

constexpr std::uint32_t at(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds) {
  constexpr std::uint32_t NOV_4_2007 = 1194134400;  // 00:00:00 UTC
  return NOV_4_2007 + hours * 3600 + minutes * 60 + seconds;
}

struct SelectionCase {
  std::int32_t daylight_code;
  std::uint32_t seconds;
  std::int16_t standard, daylight, expected;
};

class SelectsOffset : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectsOffset, ByDaylightCodeAndTheTwoAmRule) {
  const SelectionCase& c = GetParam();
  EXPECT_EQ(select_offset(c.daylight_code, c.seconds, c.standard, c.daylight), c.expected);
}

// The hour is judged in the offset that holds before the change: daylight for code 1, standard for
// code 51. Code 1 at 09:00 UTC less 420 minutes is 02:00, so standard begins; code 51 needs 10:00
// UTC, as 480 minutes go off. The local hour counts, not the date: 00:30 UTC gives 17:30 on the
// day before, which is past 2am and therefore already standard.
INSTANTIATE_TEST_SUITE_P(
    OffsetSelection, SelectsOffset,
    ::testing::Values(SelectionCase{0, at(12, 0, 0), 480, 420, 480},
                      SelectionCase{50, at(12, 0, 0), 480, 420, 420},
                      SelectionCase{99, at(12, 0, 0), 480, 420, 480},
                      SelectionCase{2, at(12, 0, 0), 480, 420, 420},
                      SelectionCase{49, at(12, 0, 0), 480, 420, 420},
                      SelectionCase{52, at(12, 0, 0), 480, 420, 480},
                      SelectionCase{150, at(12, 0, 0), 480, 420, 480},
                      SelectionCase{-5, at(12, 0, 0), 480, 420, 480},   // outside NIST's range
                      SelectionCase{1, at(8, 59, 59), 480, 420, 420},   // 01:59:59 daylight
                      SelectionCase{1, at(9, 0, 0), 480, 420, 480},     // 02:00:00
                      SelectionCase{1, at(0, 30, 0), 480, 420, 480},    // 17:30 the day before
                      SelectionCase{51, at(9, 59, 59), 480, 420, 480},  // 01:59:59 standard
                      SelectionCase{51, at(10, 0, 0), 480, 420, 420},
                      SelectionCase{51, at(1, 0, 0), -60, -120, -120},   // 02:00 east
                      SelectionCase{51, at(23, 30, 0), -60, -120, -60},  // 00:30 next day
                      SelectionCase{1, at(9, 0, 0), 480, 480, 480},
                      SelectionCase{51, at(9, 0, 0), 480, 480, 480},
                      SelectionCase{51, 0, 480, 420, 420}));  // wraps to 2106-02-06 22:28:16

}  // namespace
}  // namespace tarnvale
