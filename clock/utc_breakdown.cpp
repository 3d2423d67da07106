/*
 * Splits a count of seconds into whole days and a time of day. std::chrono turns the days into a
 * date and weekday, and division yields the clock fields.
 */
#include "clock/utc_breakdown.h"

#include <chrono>

namespace tarnvale {

UtcBreakdown break_down_utc(std::uint32_t seconds) {
  using namespace std::chrono;
  // The quotient is at most 49710, so it fits an int.
  const auto days = static_cast<int>(seconds / SECONDS_PER_DAY);
  const std::uint32_t time_of_day = seconds % SECONDS_PER_DAY;
  // The local variable days hides the chrono type, hence the full qualification.
  const sys_days date{std::chrono::days{days}};
  const year_month_day civil{date};
  UtcBreakdown result{};
  result.seconds = static_cast<int>(time_of_day % SECONDS_PER_MINUTE);
  result.minutes = static_cast<int>(time_of_day / SECONDS_PER_MINUTE % SECONDS_PER_MINUTE);
  result.hours = static_cast<int>(time_of_day / SECONDS_PER_HOUR);
  result.day = static_cast<int>(static_cast<unsigned>(civil.day()));
  result.month = static_cast<int>(static_cast<unsigned>(civil.month())) - 1;
  result.years_since_1900 = static_cast<int>(civil.year()) - FIRST_YEAR;
  result.weekday = static_cast<int>(weekday{date}.c_encoding());
  return result;
}

}  // namespace tarnvale
