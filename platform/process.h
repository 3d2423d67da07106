// The process: its signals and its environment.
#pragma once

#include "platform/error.h"

namespace tarnvale {

class Process {
 public:
  // SIGPIPE and SIGXFSZ are ignored from then on, so that a write to a
  // reader that went away, or past the file size limit, fails with its error
  // instead of ending the run in mid-write.
  virtual ErrorCode ignore_write_signals() = 0;
  // SIGTERM, SIGINT, SIGHUP and SIGQUIT wait, undelivered, until
  // release_signals. On failure nothing is held.
  virtual ErrorCode hold_signals() = 0;
  // Delivers what waited and lets those signals through again.
  virtual ErrorCode release_signals() = 0;
  // The entries "NAME=value" of the environment, ended by a null pointer;
  // they stay valid until the next call.
  virtual const char* const* environment() = 0;

 protected:
  ~Process() = default;
};

}  // namespace tarnvale
