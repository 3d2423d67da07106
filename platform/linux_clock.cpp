#include "platform/linux_clock.h"

#include <sys/time.h>

#include <ctime>

#include "platform/linux_system_call.h"

namespace tarnvale {

ErrorCode LinuxClock::DosSetDateTime(const DATETIME& setting) {
  // The zone goes first: the kernel's first zone call after boot may shift
  // the clock, which the absolute set below then undoes. It refuses zones
  // beyond +-15 hours; the time is set all the same.
  const struct timezone zone { setting.timezone, 0 };
  (void)::settimeofday(nullptr, &zone);
  const timespec moment{static_cast<time_t>(utc_seconds_of(setting)), 0};
  return result_of(::clock_settime(CLOCK_REALTIME, &moment));
}

}  // namespace tarnvale
