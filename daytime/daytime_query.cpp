#include "daytime/daytime_query.h"

namespace tarnvale {

namespace {

// The number the message carries, whatever the socket layer said: scripts
// that read the message may look for it.
constexpr int CONNECT_FAILURE_CODE = 51;

void fill_address(const HostRecord& host, SocketAddress& address) {
  address.family = static_cast<std::uint16_t>(host.address_type);
  address.address = host.first_address;
  address.port = bswap(DAYTIME_PORT);
}

// One receive; whatever it returns is the whole reply.
bool receive_reply(Network& network, FileHandle socket, char (&reply)[REPLY_BUFFER_SIZE],
                   std::FILE* err) {
  std::size_t count = 0;
  const ErrorCode error = network.recv(socket, reply, RECEIVE_LIMIT, 0, count);
  if (error != 0 || count == 0) {
    std::fputs("No response from NIST server.\n", err);
    return false;
  }
  reply[count] = '\0';
  return true;
}

bool connect_and_receive(Network& network, FileHandle socket, const SocketAddress& address,
                         char (&reply)[REPLY_BUFFER_SIZE], std::FILE* err) {
  // Only a socket that is not one refuses timeouts; connect then says so.
  (void)network.set_socket_timeouts(socket, SERVER_WAIT_SECONDS);
  if (network.connect(socket, address) != 0) {
    std::fprintf(err, "Failed to connect to time server: %d\n", CONNECT_FAILURE_CODE);
    return false;
  }
  return receive_reply(network, socket, reply, err);
}

// The socket is closed here, whatever became of the exchange.
bool exchange(Network& network, const SocketAddress& address, char (&reply)[REPLY_BUFFER_SIZE],
              std::FILE* err) {
  FileHandle socket = NO_FILE;
  if (network.socket(SocketDomain::internet, SocketType::stream, SocketProtocol::of_the_type,
                     socket) != 0) {
    std::fputs("Socket creation error.\n", err);
    return false;
  }
  const bool received = connect_and_receive(network, socket, address, reply, err);
  (void)network.soclose(socket);
  return received;
}

}  // namespace

void report_unresolvable_server(std::FILE* out, const char* server_name) {
  std::fprintf(out, "Can't find address for server %s\n", server_name);
}

QueryOutcome query_daytime(Network& network, const char* server_name,
                           char (&reply)[REPLY_BUFFER_SIZE], std::FILE* out, std::FILE* err) {
  HostRecord host;
  if (network.gethostbyname(server_name, host) != 0) {
    report_unresolvable_server(out, server_name);
    return QueryOutcome::unresolvable;
  }
  (void)network.sock_init();
  void* memory = nullptr;
  if (network.calloc(1, sizeof(SocketAddress), memory) != 0) {
    std::fputs("Unable to allocate memory for socket info.\n", err);
    return QueryOutcome::failed;
  }
  auto* address = static_cast<SocketAddress*>(memory);
  fill_address(host, *address);
  const bool received = exchange(network, *address, reply, err);
  network.free(memory);
  return received ? QueryOutcome::received : QueryOutcome::failed;
}

}  // namespace tarnvale
