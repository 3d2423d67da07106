// The process of a test: a given environment, signals as flags.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/fake/call_log.h"

namespace tarnvale::testing {

class FakeProcess final : public Process {
 public:
  explicit FakeProcess(CallLog& log) : log_(log) {}

  // Entries "NAME=value".
  std::vector<std::string> environment_entries;
  bool signals_held = false;
  bool write_signals_ignored = false;
  int environment_reads = 0;

  ErrorCode ignore_write_signals() override;
  ErrorCode hold_signals() override;
  ErrorCode release_signals() override;
  const char* const* environment() override;

 private:
  CallLog& log_;
  std::vector<const char*> pointers_;
};

}  // namespace tarnvale::testing
