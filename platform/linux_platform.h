// The real platform: POSIX sockets, the Linux clock and file system.
#pragma once

#include "platform/platform.h"

namespace tarnvale {

class LinuxPlatform final : public Platform {
 public:
  // The process's environment, or a chosen one in tests.
  explicit LinuxPlatform(const char* const* environment) : environment_(environment) {}

  ErrorCode ignore_write_signals() override;
  ErrorCode hold_signals() override;
  ErrorCode release_signals() override;
  const char* const* environment() override { return environment_; }

  ErrorCode gethostbyname(const char* name, HostRecord& host) override;
  ErrorCode sock_init() override;
  ErrorCode calloc(std::size_t count, std::size_t size, void*& memory) override;
  void free(void* memory) override;
  ErrorCode socket(int domain, int type, int protocol, FileHandle& socket) override;
  ErrorCode set_socket_timeouts(FileHandle socket, int seconds) override;
  ErrorCode connect(FileHandle socket, const SocketAddress& address) override;
  ErrorCode recv(FileHandle socket, char* buffer, std::size_t length, int flags,
                 std::size_t& count) override;
  ErrorCode soclose(FileHandle socket) override;

  ErrorCode DosSetDateTime(const DATETIME& setting) override;

  ErrorCode lock_directory_of(const char* path, int seconds, FileHandle& lock) override;
  ErrorCode open_for_reading(const char* path, FileHandle& file) override;
  ErrorCode create_exclusive(const char* path, FileHandle& file) override;
  ErrorCode status_of_file(FileHandle file, FileStatus& status) override;
  ErrorCode status_of_name(const char* path, FileStatus& status) override;
  ErrorCode read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) override;
  ErrorCode rewind(FileHandle file) override;
  ErrorCode write(FileHandle file, const char* data, std::size_t length) override;
  ErrorCode set_owner(FileHandle file, unsigned owner, unsigned group) override;
  ErrorCode set_permissions(FileHandle file, unsigned permissions) override;
  ErrorCode sync(FileHandle file) override;
  ErrorCode close(FileHandle file) override;
  ErrorCode link(const char* from, const char* to) override;
  ErrorCode replace(const char* from, const char* to) override;
  ErrorCode DosDelete(const char* path) override;
  ErrorCode sync_directory_of(const char* path) override;

  const char* error_text(ErrorCode code) override;

 private:
  const char* const* environment_;
};

// The text error_text gives, for doubles that want the same words.
const char* text_of_error(ErrorCode code);

}  // namespace tarnvale
