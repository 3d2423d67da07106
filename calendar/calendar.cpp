/*
 * Converts between a 32-bit count of seconds and calendar fields, and shifts such a count between
 * UTC and local time. Dates go through std::chrono's day count, while the time of day is plain
 * division and remainder. Shifting first and breaking down afterwards gives local fields.
 */
#include "calendar/calendar.h"

#include <chrono>

namespace tarnvale {

namespace {

std::uint32_t offset_seconds(std::int16_t offset) {
  // A negative offset wraps, and the later addition or subtraction modulo 2^32 undoes it: -60
  // becomes 2^32 - 3600, and subtracting that adds 3600 seconds.
  return static_cast<std::uint32_t>(offset) * SECONDS_PER_MINUTE;
}

}  // namespace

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
  // std::chrono counts months from 1, the breakdown from 0; utc_seconds adds the 1 back.
  result.month = static_cast<int>(static_cast<unsigned>(civil.month())) - 1;
  result.years_since_1900 = static_cast<int>(civil.year()) - BREAKDOWN_YEAR_BASE;
  result.weekday = static_cast<int>(weekday{date}.c_encoding());
  return result;
}

std::uint32_t utc_seconds(const UtcBreakdown& time) {
  using namespace std::chrono;
  const sys_days date{year{time.years_since_1900 + BREAKDOWN_YEAR_BASE} /
                      month{static_cast<unsigned>(time.month + 1)} /
                      day{static_cast<unsigned>(time.day)}};
  // A date before 1970 has a negative day count, which wraps here like the sum.
  return seconds_of(static_cast<std::uint32_t>(date.time_since_epoch().count()),
                    static_cast<std::uint32_t>(time.hours),
                    static_cast<std::uint32_t>(time.minutes),
                    static_cast<std::uint32_t>(time.seconds));
}

std::uint32_t local_seconds(std::uint32_t utc, std::int16_t offset) {
  return utc - offset_seconds(offset);
}

std::uint32_t utc_of_local(std::uint32_t local, std::int16_t offset) {
  return local + offset_seconds(offset);
}

}  // namespace tarnvale
