// The local date-time record for the system clock.
#pragma once

#include <cstdint>

#include "platform/system_clock.h"

namespace tarnvale {

using ClockSetting = DATETIME;

// `seconds` since 1970 UTC as the clocks of `offset` (minutes, positive west
// of Greenwich) show them, with the offset as the record's time zone.
ClockSetting build_clock_setting(std::uint32_t seconds, std::int16_t offset);

// 0, or the system's error when the clock was not set.
ErrorCode apply_clock_setting(SystemClock& clock, const ClockSetting& setting);

}  // namespace tarnvale
