// The UTC second a DATETIME record stands for.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tarnvale {

// Reads the record's date and time as local time `timezone` minutes behind
// UTC; seconds since 1970, modulo 2^32 like every count of seconds here.
std::uint32_t datetime_utc_seconds(const DATETIME& setting);

}  // namespace tarnvale
