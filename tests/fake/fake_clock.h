// The system clock of a test: it keeps what it was given.
#pragma once

#include <vector>

#include "platform/system_clock.h"
#include "tests/fake/call_log.h"

namespace tarnvale::testing {

class FakeClock final : public SystemClock {
 public:
  explicit FakeClock(CallLog& log) : log_(log) {}

  ErrorCode result = 0;  // what DosSetDateTime answers
  std::vector<DATETIME> set;

  ErrorCode DosSetDateTime(const DATETIME& setting) override {
    log_.add("DosSetDateTime");
    set.push_back(setting);
    return result;
  }

 private:
  CallLog& log_;
};

}  // namespace tarnvale::testing
