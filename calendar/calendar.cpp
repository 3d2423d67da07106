#include "calendar/calendar.h"

#include <chrono>

namespace tarnvale {

UtcBreakdown break_down_utc(std::uint32_t seconds) {
  using namespace std::chrono;
  const sys_days date{days{seconds / SECONDS_PER_DAY}};
  const year_month_day civil{date};
  const std::uint32_t time_of_day = seconds % SECONDS_PER_DAY;
  UtcBreakdown result{};
  result.seconds = static_cast<int>(time_of_day % SECONDS_PER_MINUTE);
  result.minutes = static_cast<int>(time_of_day / SECONDS_PER_MINUTE % MINUTES_PER_HOUR);
  result.hours = static_cast<int>(time_of_day / SECONDS_PER_HOUR);
  result.day = static_cast<int>(static_cast<unsigned>(civil.day()));
  result.month = static_cast<int>(static_cast<unsigned>(civil.month())) - 1;
  result.years_since_1900 = static_cast<int>(civil.year()) - FIRST_YEAR;
  result.weekday = static_cast<int>(weekday{date}.c_encoding());
  return result;
}

std::uint32_t utc_seconds(const UtcBreakdown& time) {
  using namespace std::chrono;
  const sys_days date{year{time.years_since_1900 + FIRST_YEAR} /
                      month{static_cast<unsigned>(time.month + 1)} /
                      day{static_cast<unsigned>(time.day)}};
  const auto day_count = static_cast<std::uint32_t>(date.time_since_epoch().count());
  return day_count * SECONDS_PER_DAY + static_cast<std::uint32_t>(time.hours) * SECONDS_PER_HOUR +
         static_cast<std::uint32_t>(time.minutes) * SECONDS_PER_MINUTE +
         static_cast<std::uint32_t>(time.seconds);
}

std::uint32_t local_seconds(std::uint32_t seconds, std::int16_t offset) {
  return seconds - static_cast<std::uint32_t>(offset) * SECONDS_PER_MINUTE;
}

}  // namespace tarnvale
