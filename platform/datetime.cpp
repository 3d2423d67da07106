#include "platform/datetime.h"

#include "calendar/calendar.h"

namespace tarnvale {

namespace {

std::uint8_t narrow(int value) {
  return static_cast<std::uint8_t>(value);
}

}  // namespace

DATETIME datetime_of(std::uint32_t utc, std::int16_t offset) {
  const UtcBreakdown local = break_down_utc(local_seconds(utc, offset));
  DATETIME setting{};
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

std::uint32_t utc_seconds_of(const DATETIME& setting) {
  UtcBreakdown local{};
  local.seconds = setting.seconds;
  local.minutes = setting.minutes;
  local.hours = setting.hours;
  local.day = setting.day;
  local.month = setting.month - 1;
  local.years_since_1900 = setting.year - BREAKDOWN_YEAR_BASE;
  return utc_of_local(utc_seconds(local), setting.timezone);
}

}  // namespace tarnvale
