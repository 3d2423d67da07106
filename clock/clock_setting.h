// The local date-time record for the system clock.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tarnvale {

using ClockSetting = DATETIME;

// `seconds` since 1970 UTC; `offset` minutes, positive west of Greenwich.
ClockSetting build_clock_setting(std::uint32_t seconds, std::int16_t offset);

// 0, or the system's error number when the clock was not set.
ErrorCode apply_clock_setting(Platform& platform, const ClockSetting& setting);

}  // namespace tarnvale
