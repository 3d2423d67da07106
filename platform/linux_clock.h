// The clock part of the real platform: the Linux system clock.
#pragma once

#include "platform/system_clock.h"

namespace tarnvale {

class LinuxClock final : public SystemClock {
 public:
  ErrorCode DosSetDateTime(const DATETIME& setting) override;
};

}  // namespace tarnvale
