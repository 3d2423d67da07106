// The process part of the real platform: POSIX signals, the environment
// main was given.
#pragma once

#include "platform/process.h"

namespace tarnvale {

class LinuxProcess final : public Process {
 public:
  // The process's environment, or a chosen one in tests.
  explicit LinuxProcess(const char* const* environment) : environment_(environment) {}

  ErrorCode ignore_write_signals() override;
  ErrorCode hold_signals() override;
  ErrorCode release_signals() override;
  const char* const* environment() override { return environment_; }

 private:
  const char* const* environment_;
};

}  // namespace tarnvale
