/*
 * Turns a UTC count and an offset into the system's date-time record, then hands that record to
 * the clock. Building it touches no clock, so the same record can also be reported.
 */
#include "clock/clock_setting.h"

#include "calendar/calendar.h"

namespace tarnvale {

namespace {

std::uint8_t narrow(int value) {
  return static_cast<std::uint8_t>(value);
}

}  // namespace

ClockSetting build_clock_setting(std::uint32_t seconds, std::int16_t offset) {
  // The shift comes before the breakdown so that day, month, year and weekday roll over with the
  // hour.
  const UtcBreakdown local = break_down_utc(local_seconds(seconds, offset));
  ClockSetting setting{};
  setting.hours = narrow(local.hours);
  setting.minutes = narrow(local.minutes);
  setting.seconds = narrow(local.seconds);
  setting.hundredths = 0;
  setting.day = narrow(local.day);
  setting.month = narrow(local.month + 1);
  setting.year = static_cast<std::uint16_t>(local.years_since_1900 + BREAKDOWN_YEAR_BASE);
  setting.timezone = offset;
  setting.weekday = narrow(local.weekday);
  return setting;
}

ErrorCode apply_clock_setting(SystemClock& clock, const ClockSetting& setting) {
  return clock.DosSetDateTime(setting);
}

}  // namespace tarnvale
