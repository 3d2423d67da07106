// Seconds since 1970 broken down into calendar fields, always in UTC: the
// system's time zone never plays a part.
#pragma once

#include <cstdint>

namespace tarnvale {

inline constexpr std::uint32_t SECONDS_PER_DAY = 86400;
inline constexpr std::uint32_t SECONDS_PER_HOUR = 3600;
inline constexpr std::uint32_t SECONDS_PER_MINUTE = 60;
// The breakdown counts years from this one.
inline constexpr int FIRST_YEAR = 1900;

struct UtcBreakdown {
  int seconds;  // 0-59
  int minutes;  // 0-59
  int hours;    // 0-23
  int day;      // 1-31
  int month;    // 0-11
  int years_since_1900;
  int weekday;  // 0 = Sunday
};

UtcBreakdown break_down_utc(std::uint32_t seconds);

}  // namespace tarnvale
