// Seconds since 1970 and calendar fields, always in UTC: the system's time
// zone never plays a part. Every count of seconds is unsigned 32-bit and
// wraps modulo 2^32.
#pragma once

#include <cstdint>

namespace tarnvale {

inline constexpr std::uint32_t SECONDS_PER_MINUTE = 60;
inline constexpr std::uint32_t MINUTES_PER_HOUR = 60;
inline constexpr std::uint32_t SECONDS_PER_HOUR = SECONDS_PER_MINUTE * MINUTES_PER_HOUR;
inline constexpr std::uint32_t SECONDS_PER_DAY = 86400;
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
  bool operator==(const UtcBreakdown&) const = default;
};

UtcBreakdown break_down_utc(std::uint32_t seconds);

// The inverse of break_down_utc (the weekday is not read).
std::uint32_t utc_seconds(const UtcBreakdown& time);

// `seconds` less `offset` minutes (positive west of Greenwich): the same
// moment on the clocks of that offset.
std::uint32_t local_seconds(std::uint32_t seconds, std::int16_t offset);

}  // namespace tarnvale
