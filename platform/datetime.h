// The system date-time record taken by DosSetDateTime, and its way back to
// seconds since 1970, which the Linux clock needs.
#pragma once

#include <cstdint>

namespace tarnvale {

struct DATETIME {
  std::uint8_t hours;
  std::uint8_t minutes;
  std::uint8_t seconds;
  std::uint8_t hundredths;
  std::uint8_t day;       // 1-31
  std::uint8_t month;     // 1-12
  std::uint16_t year;     // full year
  std::int16_t timezone;  // minutes, positive west of Greenwich
  std::uint8_t weekday;   // 0 = Sunday
  bool operator==(const DATETIME&) const = default;
};

// The moment a record names, in seconds since 1970 UTC modulo 2^32; the
// hundredths and the weekday are not read.
std::uint32_t utc_seconds_of(const DATETIME& setting);

}  // namespace tarnvale
