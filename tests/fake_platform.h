// A recording platform for unit tests: scripted network and clock results,
// a given environment, and real files (relative paths only) with faults
// injected on request. Every call is logged in order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux_platform.h"
#include "platform/platform.h"

namespace tarnvale::testing {

// The `occurrence`-th call (from 1) of `call` fails with `error`.
struct Fault {
  std::string call;
  int occurrence;
  ErrorCode error;
};

class FakePlatform final : public Platform {
 public:
  // Network script.
  std::optional<HostRecord> host = HostRecord{2, 1, {127, 0, 0, 1}};
  bool allocation_fails = false;
  int socket_result = 7;
  int connect_result = 0;
  std::optional<std::string> reply;  // what the one recv delivers
  long recv_failure = 0;             // what recv returns without a reply
  std::size_t recv_length = 0;       // the length recv was asked for
  int receive_timeout = 0;
  SocketAddress connected_to{};

  // Clock.
  ErrorCode set_date_time_result = 0;
  std::vector<DATETIME> date_times_set;

  // Environment: entries "NAME=value".
  std::vector<std::string> environment_entries;

  // In-memory files: reads of MEMORY_INPUT deliver `memory_input` in blocks of
  // at most `memory_block` bytes; writes to MEMORY_OUTPUT append to
  // `memory_output`. Nothing of them is logged.
  static constexpr FileHandle MEMORY_INPUT = 1000;
  static constexpr FileHandle MEMORY_OUTPUT = 1001;
  std::string memory_input;
  std::size_t memory_block = 65536;
  std::string memory_output;

  std::vector<Fault> faults;
  std::vector<std::string> calls;

  // The calls whose log entry starts with `prefix`.
  std::vector<std::string> calls_starting(const std::string& prefix) const;

  std::optional<HostRecord> gethostbyname(const char* name) override;
  int sock_init() override;
  void* calloc(std::size_t count, std::size_t size) override;
  void free(void* memory) override;
  int socket(int domain, int type, int protocol) override;
  int connect(int socket, const SocketAddress& address) override;
  int set_receive_timeout(int socket, int seconds) override;
  long recv(int socket, char* buffer, std::size_t length, int flags) override;
  int soclose(int socket) override;
  std::uint16_t bswap(std::uint16_t value) override;
  ErrorCode DosSetDateTime(const DATETIME& setting) override;
  const char* const* environment() override;
  ErrorCode open_for_reading(const char* path, FileHandle& file) override;
  ErrorCode open_for_writing(const char* path, FileHandle like, FileHandle& file) override;
  ReadResult read(FileHandle file, char* buffer, std::size_t length) override;
  ErrorCode write(FileHandle file, const char* data, std::size_t length) override;
  ErrorCode sync(FileHandle file) override;
  ErrorCode close(FileHandle file) override;
  ErrorCode DosMove(const char* from, const char* to) override;
  ErrorCode DosDelete(const char* path) override;
  ErrorCode sync_directory_of(const char* path) override;
  const char* error_text(ErrorCode code) override;

 private:
  ErrorCode injected(const std::string& call);
  void log(const std::string& entry) { calls.push_back(entry); }

  LinuxPlatform real_;
  std::size_t memory_position_ = 0;
  std::map<std::string, int> call_counts_;
  std::vector<const char*> environment_pointers_;
};

}  // namespace tarnvale::testing
