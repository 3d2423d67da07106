// The real platform, all its parts together, as main wires it to run.
#pragma once

#include "platform/linux_clock.h"
#include "platform/linux_files.h"
#include "platform/linux_network.h"
#include "platform/linux_process.h"
#include "platform/platform.h"

namespace tarnvale {

struct LinuxPlatform {
  explicit LinuxPlatform(const char* const* environment) : process(environment) {}
  LinuxProcess process;
  LinuxNetwork network;
  LinuxClock clock;
  LinuxFiles files;
  Platform parts() { return {process, network, clock, files}; }
};

}  // namespace tarnvale
