// Seconds since 1970 and calendar fields, always in UTC: the system's time
// zone never plays a part. Every count of seconds is unsigned 32-bit and
// wraps modulo 2^32. Offsets are minutes, positive west of Greenwich.
#pragma once

#include <cstdint>

namespace tarnvale {

inline constexpr std::uint32_t SECONDS_PER_MINUTE = 60;
inline constexpr std::uint32_t MINUTES_PER_HOUR = 60;
inline constexpr std::uint32_t SECONDS_PER_HOUR = SECONDS_PER_MINUTE * MINUTES_PER_HOUR;
inline constexpr std::uint32_t SECONDS_PER_DAY = 86400;
// The breakdown counts years from this one.
inline constexpr int BREAKDOWN_YEAR_BASE = 1900;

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

// days * 86400 + hours * 3600 + minutes * 60 + seconds, modulo 2^32.
constexpr std::uint32_t seconds_of(std::uint32_t days, std::uint32_t hours, std::uint32_t minutes,
                                   std::uint32_t seconds) {
  return days * SECONDS_PER_DAY + hours * SECONDS_PER_HOUR + minutes * SECONDS_PER_MINUTE + seconds;
}

UtcBreakdown break_down_utc(std::uint32_t seconds);

// The inverse of break_down_utc (the weekday is not read).
std::uint32_t utc_seconds(const UtcBreakdown& time);

// The moment `utc` on the clocks of `offset`: local time is UTC less the
// offset.
std::uint32_t local_seconds(std::uint32_t utc, std::int16_t offset);

// The inverse: UTC is local time plus the offset.
std::uint32_t utc_of_local(std::uint32_t local, std::int16_t offset);

}  // namespace tarnvale
