/*
 * Keeps signal state as flags and logs each change; reads of the environment are counted instead
 * of logged.
 */
#include "tests/fake/fake_process.h"

namespace tarnvale::testing {

ErrorCode FakeProcess::ignore_write_signals() {
  log_.add("ignore_write_signals");
  write_signals_ignored = true;
  return 0;
}

ErrorCode FakeProcess::hold_signals() {
  log_.add("hold_signals");
  signals_held = true;
  return 0;
}

ErrorCode FakeProcess::release_signals() {
  log_.add("release_signals");
  signals_held = false;
  return 0;
}

const char* const* FakeProcess::environment() {
  ++environment_reads;
  // The pointers lead into environment_entries, so changing that vector or calling again can
  // invalidate them.
  pointers_.clear();
  for (const std::string& entry : environment_entries) {
    pointers_.push_back(entry.c_str());
  }
  pointers_.push_back(nullptr);
  return pointers_.data();
}

}  // namespace tarnvale::testing
