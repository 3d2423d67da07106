#include "clock/offset_selection.h"

#include "calendar/calendar.h"
#include "daytime/daytime_message.h"

namespace tarnvale {

namespace {

// Whether 2 a.m. has passed on the clocks of `offset`. On a change day the
// clocks still show the season that is ending: code 1 (daylight time ends)
// measures 2 a.m. with the daylight offset, code 51 (daylight time begins)
// with the standard one. Only the hour counts, not the date.
bool past_change_hour(std::uint32_t seconds, std::int16_t offset) {
  return break_down_utc(local_seconds(seconds, offset)).hours >= CHANGE_HOUR;
}

}  // namespace

std::int16_t select_offset(std::int32_t daylight_code, std::uint32_t seconds,
                           std::int16_t standard_offset, std::int16_t daylight_offset) {
  switch (season_of(daylight_code)) {
    case Season::daylight:
      return daylight_offset;
    case Season::standard_begins_today:
      return past_change_hour(seconds, daylight_offset) ? standard_offset : daylight_offset;
    case Season::daylight_begins_today:
      return past_change_hour(seconds, standard_offset) ? daylight_offset : standard_offset;
    case Season::standard:
    case Season::unannounced:  // outside NIST's 0-99: nothing announces daylight time
      break;
  }
  return standard_offset;
}

}  // namespace tarnvale
