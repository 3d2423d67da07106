#include "daytime/daytime_query.h"

namespace tarnvale {

namespace {

constexpr int ADDRESS_FAMILY_INET = 2;
constexpr int SOCKET_TYPE_STREAM = 1;
// The message has always carried this number, whatever the socket layer said.
constexpr int CONNECT_FAILURE_CODE = 51;

// Holds the zeroed address record taken from dynamic memory.
struct AddressRecord {
  Platform& platform;
  SocketAddress* address;
  explicit AddressRecord(Platform& owner)
      : platform(owner),
        address(static_cast<SocketAddress*>(owner.calloc(1, sizeof(SocketAddress)))) {}
  AddressRecord(const AddressRecord&) = delete;
  AddressRecord& operator=(const AddressRecord&) = delete;
  ~AddressRecord() { platform.free(address); }
};

void fill_address(Platform& platform, const HostRecord& host, SocketAddress& address) {
  address.family = static_cast<std::uint16_t>(host.address_type);
  address.address = host.first_address;
  address.port = platform.bswap(DAYTIME_PORT);
}

// One receive; whatever it returns is the whole reply.
bool receive_reply(Platform& platform, int socket, char (&reply)[REPLY_BUFFER_SIZE],
                   std::FILE* err) {
  platform.set_receive_timeout(socket, RECEIVE_TIMEOUT_SECONDS);
  const long count = platform.recv(socket, reply, RECEIVE_LIMIT, 0);
  if (count <= 0) {
    std::fputs("No response from NIST server.\n", err);
    platform.soclose(socket);
    return false;
  }
  reply[count] = '\0';
  platform.soclose(socket);
  return true;
}

}  // namespace

void report_unresolvable_server(std::FILE* out, const char* server_name) {
  std::fprintf(out, "Can't find address for server %s\n", server_name);
}

QueryOutcome query_daytime(Platform& platform, const char* server_name,
                           char (&reply)[REPLY_BUFFER_SIZE], std::FILE* out, std::FILE* err) {
  const std::optional<HostRecord> host = platform.gethostbyname(server_name);
  if (!host || host->address_count == 0) {
    report_unresolvable_server(out, server_name);
    return QueryOutcome::unresolvable;
  }
  platform.sock_init();
  const AddressRecord record(platform);
  if (record.address == nullptr) {
    std::fputs("Unable to allocate memory for socket info.\n", err);
    return QueryOutcome::failed;
  }
  fill_address(platform, *host, *record.address);
  const int socket = platform.socket(ADDRESS_FAMILY_INET, SOCKET_TYPE_STREAM, 0);
  if (socket < 0) {
    std::fputs("Socket creation error.\n", err);
    return QueryOutcome::failed;
  }
  if (platform.connect(socket, *record.address) < 0) {
    std::fprintf(err, "Failed to connect to time server: %d\n", CONNECT_FAILURE_CODE);
    platform.soclose(socket);
    return QueryOutcome::failed;
  }
  return receive_reply(platform, socket, reply, err) ? QueryOutcome::received
                                                     : QueryOutcome::failed;
}

}  // namespace tarnvale
