// The whole program: every stage once, in order, to an exit status.
#pragma once

#include <cstdio>

#include "platform/platform.h"

namespace tarnvale {

inline constexpr int EXIT_DONE = 0;          // also after the usage text
inline constexpr int EXIT_UNRESOLVABLE = 1;  // the server name does not resolve
// The system refused the new time: a failure a script must see, not 0.
inline constexpr int EXIT_CLOCK_NOT_SET = 2;
// sysexits.h's EX_CANTCREAT, which systemd's journal names: the clock was
// set, but the rewrite of CONFIG.SYS failed with a message.
inline constexpr int EXIT_REWRITE_FAILED = 73;
// sysexits.h's EX_TEMPFAIL: the server said it was unhealthy, so the clock
// was not set; a try minutes later may reach a healthy one.
inline constexpr int EXIT_SERVER_UNHEALTHY = 75;
inline constexpr int EXIT_NETWORK_FAILURE = 255;  // no reply, or no usable reply

// The whole program on `platform`; returns the exit status.
int run(int argc, const char* const* argv, const Platform& platform, std::FILE* out,
        std::FILE* err);

}  // namespace tarnvale
