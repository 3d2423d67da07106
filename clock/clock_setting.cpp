#include "clock/clock_setting.h"

namespace tarnvale {

ClockSetting build_clock_setting(std::uint32_t seconds, std::int16_t offset) {
  return datetime_of(seconds, offset);
}

ErrorCode apply_clock_setting(SystemClock& clock, const ClockSetting& setting) {
  return clock.DosSetDateTime(setting);
}

}  // namespace tarnvale
