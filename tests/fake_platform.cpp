#include "tests/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos_path.h"

namespace tarnvale::testing {

namespace {

// Tests run as root: keep every file operation inside the working directory.
bool is_outside_working_directory(const char* dos_path) {
  const std::string path = linux_path(dos_path);
  return path.empty() || path[0] == '/' || path.find("..") != std::string::npos;
}

}  // namespace

std::vector<std::string> FakePlatform::calls_starting(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) {
      matching.push_back(call);
    }
  }
  return matching;
}

ErrorCode FakePlatform::injected(const std::string& call) {
  const int occurrence = ++call_counts_[call];
  for (const Fault& fault : faults) {
    if (fault.call == call && fault.occurrence == occurrence) {
      return fault.error;
    }
  }
  return 0;
}

std::optional<HostRecord> FakePlatform::gethostbyname(const char* name) {
  log(std::string("gethostbyname ") + name);
  return host;
}

int FakePlatform::sock_init() {
  log("sock_init");
  return 0;
}

void* FakePlatform::calloc(std::size_t count, std::size_t size) {
  log("calloc");
  return allocation_fails ? nullptr : std::calloc(count, size);
}

void FakePlatform::free(void* memory) {
  log("free");
  std::free(memory);
}

int FakePlatform::socket(int domain, int type, int protocol) {
  log("socket " + std::to_string(domain) + " " + std::to_string(type) + " " +
      std::to_string(protocol));
  return socket_result;
}

int FakePlatform::connect(int socket, const SocketAddress& address) {
  log("connect " + std::to_string(socket));
  connected_to = address;
  return connect_result;
}

int FakePlatform::set_receive_timeout(int /*socket*/, int seconds) {
  receive_timeout = seconds;
  return 0;
}

long FakePlatform::recv(int socket, char* buffer, std::size_t length, int flags) {
  log("recv " + std::to_string(socket) + " " + std::to_string(flags));
  recv_length = length;
  if (!reply) {
    return recv_failure;
  }
  const std::size_t count = std::min(length, reply->size());
  std::memcpy(buffer, reply->data(), count);
  return static_cast<long>(count);
}

int FakePlatform::soclose(int socket) {
  log("soclose " + std::to_string(socket));
  return 0;
}

std::uint16_t FakePlatform::bswap(std::uint16_t value) {
  return real_.bswap(value);
}

ErrorCode FakePlatform::DosSetDateTime(const DATETIME& setting) {
  log("DosSetDateTime");
  date_times_set.push_back(setting);
  return set_date_time_result;
}

const char* const* FakePlatform::environment() {
  environment_pointers_.clear();
  for (const std::string& entry : environment_entries) {
    environment_pointers_.push_back(entry.c_str());
  }
  environment_pointers_.push_back(nullptr);
  return environment_pointers_.data();
}

ErrorCode FakePlatform::open_for_reading(const char* path, FileHandle& file) {
  log(std::string("open_for_reading ") + path);
  if (const ErrorCode error = injected("open_for_reading")) {
    return error;
  }
  if (is_outside_working_directory(path)) {
    return ENOENT;
  }
  return real_.open_for_reading(path, file);
}

ErrorCode FakePlatform::open_for_writing(const char* path, FileHandle like, FileHandle& file) {
  log(std::string("open_for_writing ") + path);
  if (const ErrorCode error = injected("open_for_writing")) {
    return error;
  }
  if (is_outside_working_directory(path)) {
    return EACCES;
  }
  return real_.open_for_writing(path, like, file);
}

ReadResult FakePlatform::read(FileHandle file, char* buffer, std::size_t length) {
  if (file == MEMORY_INPUT) {
    const std::size_t count =
        std::min({length, memory_block, memory_input.size() - memory_position_});
    std::memcpy(buffer, memory_input.data() + memory_position_, count);
    memory_position_ += count;
    return static_cast<ReadResult>(count);
  }
  if (const ErrorCode error = injected("read")) {
    return -static_cast<ReadResult>(error);
  }
  return real_.read(file, buffer, length);
}

ErrorCode FakePlatform::write(FileHandle file, const char* data, std::size_t length) {
  if (file == MEMORY_OUTPUT) {
    memory_output.append(data, length);
    return 0;
  }
  if (const ErrorCode error = injected("write")) {
    return error;
  }
  return real_.write(file, data, length);
}

ErrorCode FakePlatform::sync(FileHandle file) {
  log("sync");
  if (const ErrorCode error = injected("sync")) {
    return error;
  }
  return real_.sync(file);
}

ErrorCode FakePlatform::close(FileHandle file) {
  log("close");
  const ErrorCode error = real_.close(file);
  const ErrorCode fault = injected("close");
  return fault != 0 ? fault : error;
}

ErrorCode FakePlatform::DosMove(const char* from, const char* to) {
  log(std::string("DosMove ") + from + " " + to);
  if (const ErrorCode error = injected("DosMove")) {
    return error;
  }
  if (is_outside_working_directory(from) || is_outside_working_directory(to)) {
    return EACCES;
  }
  return real_.DosMove(from, to);
}

ErrorCode FakePlatform::DosDelete(const char* path) {
  log(std::string("DosDelete ") + path);
  if (is_outside_working_directory(path)) {
    return 0;
  }
  return real_.DosDelete(path);
}

ErrorCode FakePlatform::sync_directory_of(const char* path) {
  log(std::string("sync_directory_of ") + path);
  if (is_outside_working_directory(path)) {
    return 0;
  }
  return real_.sync_directory_of(path);
}

const char* FakePlatform::error_text(ErrorCode code) {
  return real_.error_text(code);
}

}  // namespace tarnvale::testing
