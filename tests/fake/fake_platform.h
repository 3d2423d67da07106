// Every double together, on one call log, as run takes a platform.
#pragma once

#include "platform/platform.h"
#include "tests/fake/call_log.h"
#include "tests/fake/fake_clock.h"
#include "tests/fake/fake_files.h"
#include "tests/fake/fake_network.h"
#include "tests/fake/fake_process.h"

namespace tarnvale::testing {

struct FakePlatform {
  CallLog log;
  FakeProcess process{log};
  FakeNetwork network{log};
  FakeClock clock{log};
  FakeFiles files{log};

  Platform parts() { return {process, network, clock, files}; }
  // A new process on the same disk: the log starts again, signals are no
  // longer held, and the files forget their handles, locks and faults.
  void restart() {
    log.calls.clear();
    process.signals_held = false;
    files.restart();
  }
};

}  // namespace tarnvale::testing
