// The one boundary between tarnvale and the operating system, in parts; each
// stage is handed only the parts it uses. The Linux parts are in
// linux_platform.h, the unit tests use in-memory doubles.
#pragma once

#include "platform/files.h"
#include "platform/network.h"
#include "platform/process.h"
#include "platform/system_clock.h"

namespace tarnvale {

struct Platform {
  Process& process;
  Network& network;
  SystemClock& clock;
  Files& files;
};

}  // namespace tarnvale
