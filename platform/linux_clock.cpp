#include "platform/linux_clock.h"

#include <sys/time.h>

#include <cstdint>
#include <ctime>

#include "platform/linux_system_call.h"

namespace tarnvale {

// Every second to 2106, on every architecture (the build asks for 64-bit
// time).
static_assert(sizeof(time_t) >= sizeof(std::int64_t), "time_t narrower than 64 bits");

ErrorCode LinuxClock::DosSetDateTime(const DATETIME& setting) {
  // The zone goes first: the kernel's first zone call after boot may shift
  // the clock, which the absolute set below then undoes. It refuses zones
  // beyond +-15 hours; the time is set all the same.
  const struct timezone zone { setting.timezone, 0 };
  (void)::settimeofday(nullptr, &zone);
  // The unsigned 32-bit second widened, never wrapped: 2106 is positive.
  const std::int64_t second = utc_seconds_of(setting);
  const timespec moment{static_cast<time_t>(second), 0};
  return result_of(::clock_settime(CLOCK_REALTIME, &moment));
}

}  // namespace tarnvale
