/*
 * Runs the server's side of a test connection, and opens the loopback sockets for either side. A
 * caller gets a listener from listen_on_loopback and hands it to serve_one once per connection.
 * serve_one accepts a client, acts out the plan's mode and closes that connection, but leaves the
 * listener open for the caller to close.
 */
#include "tests/server/daytime_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace tarnvale::testing {

namespace {

constexpr int SILENT_LIMIT_MILLISECONDS = 120000;

void send_all(int connection, const char* data, std::size_t length) {
  while (length > 0) {
    // MSG_NOSIGNAL turns a write to a departed client into an error return; otherwise SIGPIPE
    // would end the whole process.
    const ssize_t sent = ::send(connection, data, length, MSG_NOSIGNAL);
    if (sent <= 0) {
      return;
    }
    data += sent;
    length -= static_cast<std::size_t>(sent);
  }
}

// Waits until the client closes its side, or the limit passes.
void wait_for_client_to_leave(int connection) {
  pollfd watch{connection, POLLIN, 0};
  char sink[256];
  // What the client sends is thrown away, and each arrival starts the two-minute limit again.
  while (::poll(&watch, 1, SILENT_LIMIT_MILLISECONDS) > 0) {
    if (::recv(connection, sink, sizeof(sink), 0) <= 0) {
      return;
    }
  }
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

int listen_on_loopback(std::uint16_t port, int backlog) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    return -1;
  }
  // Lets a restarted server bind the port while connections of the last run are still in
  // TIME_WAIT.
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  const sockaddr_in address = loopback(port);
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0 ||
      ::listen(listener, backlog) < 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

int connect_to_loopback(std::uint16_t port) {
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  if (client >= 0 &&
      ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
    return client;
  }
  if (client >= 0) {
    ::close(client);
  }
  return -1;
}

bool serve_one(int listener, const ServerPlan& plan, int accept_timeout_milliseconds) {
  pollfd watch{listener, POLLIN, 0};
  if (::poll(&watch, 1, accept_timeout_milliseconds) <= 0) {
    return false;
  }
  const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) {
    return false;
  }
  // Without this, the second part of a split reply could be held back until the client
  // acknowledged the first.
  const int yes = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  switch (plan.mode) {
    case ServeMode::send:
      send_all(connection, plan.reply.data(), plan.reply.size());
      break;
    case ServeMode::split: {
      // The cut is held to the reply's length, or the second length would wrap. With 10 bytes and
      // split_at 50, all 10 go first and nothing follows the pause.
      const std::size_t first = std::min(plan.split_at, plan.reply.size());
      send_all(connection, plan.reply.data(), first);
      ::usleep(static_cast<useconds_t>(plan.pause_milliseconds) * 1000);
      send_all(connection, plan.reply.data() + first, plan.reply.size() - first);
      break;
    }
    case ServeMode::close:
      break;
    case ServeMode::silent:
      wait_for_client_to_leave(connection);
      break;
  }
  ::close(connection);
  return true;
}

}  // namespace tarnvale::testing
