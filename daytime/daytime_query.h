// The Daytime Protocol client (RFC 867): resolve, connect to port 13,
// receive once, close.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/network.h"

namespace tarnvale {

inline constexpr std::uint16_t DAYTIME_PORT = 13;
inline constexpr std::size_t REPLY_BUFFER_SIZE = 1024;
inline constexpr std::size_t RECEIVE_LIMIT = REPLY_BUFFER_SIZE - 1;  // room for the zero
// How long the connect, and then the receive, may wait: a server that drops
// the handshake or accepts and never sends must not hang a boot script.
inline constexpr int SERVER_WAIT_SECONDS = 30;

enum class QueryOutcome {
  received,      // the buffer holds the reply, zero-terminated
  unresolvable,  // message written; the run ends with status 1
  failed,        // message written; the run ends with status 255
};

QueryOutcome query_daytime(Network& network, const char* server_name,
                           char (&reply)[REPLY_BUFFER_SIZE], std::FILE* out, std::FILE* err);

// The message for a name that does not resolve, to standard output.
void report_unresolvable_server(std::FILE* out, const char* server_name);

}  // namespace tarnvale
