/*
 * Rebases a record's one-based month and full year to what the calendar counts from, then has
 * utc_of_local apply the zone to the resulting seconds.
 */
#include "platform/datetime.h"

#include "calendar/calendar.h"

namespace tarnvale {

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
