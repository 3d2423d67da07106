// The system clock, under its OS/2 name.
#pragma once

#include "platform/datetime.h"
#include "platform/error.h"

namespace tarnvale {

class SystemClock {
 public:
  // Sets the system's date and time to the moment `setting` names (its
  // fields are local time `timezone` minutes behind UTC; hundredths and the
  // weekday are not read) and hands the offset on as the system's time-zone
  // offset where the system takes one. On failure the clock is unchanged.
  virtual ErrorCode DosSetDateTime(const DATETIME& setting) = 0;

 protected:
  ~SystemClock() = default;
};

}  // namespace tarnvale
