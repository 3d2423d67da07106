#include "platform/datetime_seconds.h"

#include "calendar/calendar.h"

namespace tarnvale {

std::uint32_t datetime_utc_seconds(const DATETIME& setting) {
  UtcBreakdown local{};
  local.seconds = setting.seconds;
  local.minutes = setting.minutes;
  local.hours = setting.hours;
  local.day = setting.day;
  local.month = setting.month - 1;
  local.years_since_1900 = setting.year - FIRST_YEAR;
  // Local time is UTC less the offset, so UTC is local time plus it.
  return utc_seconds(local) + static_cast<std::uint32_t>(setting.timezone) * SECONDS_PER_MINUTE;
}

}  // namespace tarnvale
