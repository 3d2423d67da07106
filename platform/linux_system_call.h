// What the Linux parts share about system calls. Internal to platform/.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

#include "platform/error.h"

namespace tarnvale {

// 0 for a call that succeeded, else its errno. Wide enough for a 64-bit
// file offset on a 32-bit machine.
inline ErrorCode result_of(long long call_result) {
  return call_result < 0 ? errno : 0;
}

// A read, receive or write, repeated while a signal interrupts it before it
// moved a byte: the bytes it moved, or its error.
template <typename Call>
ErrorCode retry_interrupted(Call call, std::size_t& count) {
  ssize_t result = 0;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    count = 0;
    return errno;
  }
  count = static_cast<std::size_t>(result);
  return 0;
}

}  // namespace tarnvale
