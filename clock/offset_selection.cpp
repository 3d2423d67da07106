#include "clock/offset_selection.h"

#include "clock/utc_breakdown.h"

namespace tarnvale {

namespace {

constexpr std::int32_t STANDARD_BEGINS_TODAY = 1;
constexpr std::int32_t DAYLIGHT_IN_FORCE_LAST = 50;
constexpr std::int32_t DAYLIGHT_BEGINS_TODAY = 51;
constexpr std::int32_t SECONDS_PER_MINUTE = 60;

bool past_change_hour(std::uint32_t seconds, std::int16_t offset) {
  return break_down_utc(local_seconds(seconds, offset)).hours >= CHANGE_HOUR;
}

}  // namespace

std::uint32_t local_seconds(std::uint32_t seconds, std::int16_t offset) {
  return seconds - static_cast<std::uint32_t>(offset * SECONDS_PER_MINUTE);
}

std::int16_t select_offset(std::int32_t daylight_code, std::uint32_t seconds,
                           std::int16_t standard_offset, std::int16_t daylight_offset) {
  if (daylight_code == 0 || daylight_code > DAYLIGHT_BEGINS_TODAY) {
    return standard_offset;
  }
  if (daylight_code > STANDARD_BEGINS_TODAY && daylight_code <= DAYLIGHT_IN_FORCE_LAST) {
    return daylight_offset;
  }
  if (daylight_code == STANDARD_BEGINS_TODAY) {
    return past_change_hour(seconds, daylight_offset) ? standard_offset : daylight_offset;
  }
  if (daylight_code == DAYLIGHT_BEGINS_TODAY) {
    return past_change_hour(seconds, standard_offset) ? daylight_offset : standard_offset;
  }
  // Outside NIST's 0-99: nothing announces daylight time.
  return standard_offset;
}

}  // namespace tarnvale
