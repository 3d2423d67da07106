// NIST's daytime message: "\nJJJJJ YR-MO-DA HH:MM:SS TT L H msADV UTC(NIST) OTM\n"
#pragma once

#include <cstdint>

namespace tarnvale {

// 1970-01-01 as a Modified Julian Date.
inline constexpr std::int32_t UNIX_EPOCH_MJD = 40587;
inline constexpr int DAYTIME_FIELD_COUNT = 10;

// What the daylight code (TT) says: 0 or above 51 standard time, 2 to 50
// daylight time, 1 and 51 the change at 2 a.m. today; negative is outside
// NIST's range and says nothing.
enum class Season {
  standard,
  daylight,
  standard_begins_today,  // TT 1
  daylight_begins_today,  // TT 51
  unannounced,
};

Season season_of(std::int32_t daylight_code);

// 52-99: daylight time begins in TT - 51 days; 2-49: standard in TT - 1 days.
inline constexpr std::int32_t DAYLIGHT_BEGINS_TODAY = 51;
inline constexpr std::int32_t STANDARD_BEGINS_TODAY = 1;
inline constexpr std::int32_t DAYLIGHT_IN_FORCE = 50;

struct DaytimeReply {
  std::int32_t mjd = 0;
  std::int32_t year = 0;  // within the century; the date comes from mjd alone
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;  // UTC
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t daylight_code = 0;  // TT
  std::int32_t leap_code = 0;      // L
  std::int32_t health = 0;         // H: 0 is healthy
  bool operator==(const DaytimeReply&) const = default;
};

struct ScannedReply {
  DaytimeReply reply;
  int fields_assigned = 0;  // the leading fields that scanned, 0 to 10
};

// Scans `text` (zero-terminated) as " %ld %2d-%2d-%2d %2d:%2d:%2d %d %d %d"
// would, except that numbers wrap modulo 2^32 instead of being undefined.
ScannedReply scan_daytime_reply(const char* text);

// Seconds since 1970 from mjd and the time of day, modulo 2^32.
std::uint32_t reply_seconds(const DaytimeReply& reply);

}  // namespace tarnvale
