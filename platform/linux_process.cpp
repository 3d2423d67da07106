/*
 * Sets how the process meets signals: the write signals are ignored from the first call on, while
 * the termination signals are only held back between hold_signals and release_signals.
 */
#include "platform/linux_process.h"

#include <signal.h>

#include "platform/linux_system_call.h"

namespace tarnvale {

namespace {

constexpr int HELD_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int WRITE_SIGNALS[] = {SIGPIPE, SIGXFSZ};

ErrorCode change_held_signals(int how) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : HELD_SIGNALS) {
    sigaddset(&set, signal);
  }
  // The former mask is not kept, so pairs do not nest: one release_signals ends any number of
  // holds.
  return result_of(::sigprocmask(how, &set, nullptr));
}

}  // namespace

ErrorCode LinuxProcess::ignore_write_signals() {
  struct sigaction ignore {};  // zeroed: no signal masked meanwhile
  ignore.sa_handler = SIG_IGN;
  for (const int signal : WRITE_SIGNALS) {
    if (const ErrorCode error = result_of(::sigaction(signal, &ignore, nullptr))) {
      return error;
    }
  }
  return 0;
}

ErrorCode LinuxProcess::hold_signals() {
  return change_held_signals(SIG_BLOCK);
}

ErrorCode LinuxProcess::release_signals() {
  return change_held_signals(SIG_UNBLOCK);
}

}  // namespace tarnvale
