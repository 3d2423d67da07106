// A daytime test server: one reply per connection, shaped to order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnvale::testing {

enum class ServeMode {
  send,    // the reply, then close
  split,   // the reply in two segments with a pause between, then close
  close,   // accept and close without sending
  silent,  // accept and send nothing until the client goes away
};

struct ServerPlan {
  ServeMode mode = ServeMode::send;
  std::string reply;
  std::size_t split_at = 0;
  int pause_milliseconds = 500;
};

// A listening TCP socket on 127.0.0.1:`port`, or -1.
int listen_on_loopback(std::uint16_t port, int backlog = 16);

// A client socket connected to 127.0.0.1:`port`, or -1.
int connect_to_loopback(std::uint16_t port);

// Serves one connection by the plan; false when none came within the limit.
bool serve_one(int listener, const ServerPlan& plan, int accept_timeout_milliseconds);

}  // namespace tarnvale::testing
