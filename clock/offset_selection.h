// Standard or daylight offset, from the server's daylight code (TT).
#pragma once

#include <cstdint>

namespace tarnvale {

// On the two change days the switch happens at 2 a.m. local time.
inline constexpr int CHANGE_HOUR = 2;

// Offsets in minutes, positive west of Greenwich; `seconds` since 1970, UTC.
std::int16_t select_offset(std::int32_t daylight_code, std::uint32_t seconds,
                           std::int16_t standard_offset, std::int16_t daylight_offset);

}  // namespace tarnvale
