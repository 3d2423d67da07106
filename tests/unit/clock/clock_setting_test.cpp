/*
 * Checks how a second count and an offset in minutes become the record for the system clock, how
 * that record is handed over, and that it leads back to the same second. The offset is subtracted,
 * so places east of Greenwich have negative ones.
 */
#include "clock/clock_setting.h"

#include <gtest/gtest.h>

#include "platform/datetime.h"

#include "tests/fake/fake_clock.h"

namespace tarnvale {
namespace {

struct SettingCase {
  std::uint32_t utc_seconds;
  std::int16_t offset;
  DATETIME expected;
};

std::string show(const DATETIME& d) {
  char text[64];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u.%02u tz %d wd %u", d.year,
                d.month, d.day, d.hours, d.minutes, d.seconds, d.hundredths, d.timezone, d.weekday);
  return text;
}

class BuildsClockSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(BuildsClockSetting, AsLocalTimeOfTheSelectedOffset) {
  const ClockSetting setting = build_clock_setting(GetParam().utc_seconds, GetParam().offset);
  EXPECT_EQ(setting, GetParam().expected) << show(setting) << " != " << show(GetParam().expected);
}

// Fields run hours, minutes, seconds, hundredths, day, month, year, offset, weekday. For offset
// -60 the subtraction adds an hour: 23:30 on Wednesday the 21st becomes 00:30 on Thursday the
// 22nd, weekday 4.
INSTANTIATE_TEST_SUITE_P(
    ClockSetting, BuildsClockSetting,
    ::testing::Values(
        // 2007-03-21 14:05:09 UTC, offset 480
        SettingCase{1174485909, 480, {6, 5, 9, 0, 21, 3, 2007, 480, 3}},
        // 2007-11-04 09:00:00 UTC, TT 1, S 480 selected
        SettingCase{1194166800, 480, {1, 0, 0, 0, 4, 11, 2007, 480, 0}},
        // 2007-03-11 10:00:00 UTC, TT 51, D 420 selected
        SettingCase{1173607200, 420, {3, 0, 0, 0, 11, 3, 2007, 420, 0}},
        // 2007-03-21 23:30:00 UTC, offset -60
        SettingCase{1174519800, -60, {0, 30, 0, 0, 22, 3, 2007, -60, 4}},
        SettingCase{0, 0, {0, 0, 0, 0, 1, 1, 1970, 0, 4}},
        SettingCase{4294967295U, 0, {6, 28, 15, 0, 7, 2, 2106, 0, 0}},
        SettingCase{0, 480, {22, 28, 16, 0, 6, 2, 2106, 480, 6}},      // wraps below 1970
        SettingCase{951782400, 0, {0, 0, 0, 0, 29, 2, 2000, 0, 2}}));  // leap day

TEST(ClockSetting, HandsTheWholeRecordToTheSystemAndPassesOnItsRefusal) {
  testing::CallLog log;
  testing::FakeClock clock(log);
  clock.result = EPERM;
  const ClockSetting setting = build_clock_setting(1174485909, 480);
  // The error number comes back unchanged, and the fake still records the refused setting, so its
  // contents can be compared.
  EXPECT_EQ(apply_clock_setting(clock, setting), EPERM);
  ASSERT_EQ(clock.set.size(), 1U);
  EXPECT_EQ(clock.set[0], setting);
}

// The Linux clock takes the record back to seconds since 1970: the second
// the reply named, whatever the offset.
TEST(ClockSetting, TheRecordLeadsBackToTheRepliesSecondForEveryOffset) {
  // Covers a day either way in quarter hours. Second 0 wraps for positive offsets and the largest
  // count for negative ones, and the way back must undo both.
  for (std::int32_t offset = -1440; offset <= 1440; offset += 15) {
    for (std::uint32_t seconds : {0U, 86399U, 1174485909U, 4294967295U}) {
      const auto minutes = static_cast<std::int16_t>(offset);
      EXPECT_EQ(utc_seconds_of(build_clock_setting(seconds, minutes)), seconds)
          << offset << " " << seconds;
    }
  }
}

}  // namespace
}  // namespace tarnvale
