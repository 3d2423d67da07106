// The time message's rules (scan, seconds, offset, local record, report),
// written apart from the program, for the fuzz targets to compare it with.
#pragma once

#include <cstdint>
#include <string>

namespace tarnvale::model {

struct Reply {
  int fields = 0;               // how many of the ten leading fields scanned
  std::int32_t value[10] = {};  // mjd, year, month, day, hour, minute, second, TT, L, H
};

// " %ld %2d-%2d-%2d %2d:%2d:%2d %d %d %d", numbers wrapping modulo 2^32.
Reply scanned(const char* text);

// The same by the C library's sscanf; only for texts whose digit runs are
// all at most nine digits long, which cannot overflow.
Reply scanned_by_sscanf(const char* text);
bool digit_runs_fit(const char* text);

std::uint32_t seconds_of(const Reply& reply);

// Standard or daylight offset from the daylight code, in minutes.
std::int16_t offset_in_force(std::int32_t daylight_code, std::uint32_t seconds,
                             std::int16_t standard, std::int16_t daylight);

struct LocalTime {
  int hours, minutes, seconds, day, month, year, weekday;  // month 1-12, full year
};

// `seconds` on the clocks of `offset`, by gmtime_r.
LocalTime local_time(std::uint32_t seconds, std::int16_t offset);

// The moment a local record names, in seconds since 1970 UTC modulo 2^32:
// the civil date's days times 86,400, the time of day, and the offset
// (minutes west of Greenwich) added back.
std::uint32_t utc_seconds(int year, int month, int day, int hours, int minutes, int seconds,
                          int offset_minutes);

// The verbose report, byte for byte.
std::string report(const char* text, const Reply& reply, const LocalTime& time,
                   std::int16_t offset);

}  // namespace tarnvale::model
