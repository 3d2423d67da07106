// The real platform: POSIX sockets, the Linux clock and file system.
#pragma once

#include "platform/platform.h"

namespace tarnvale {

class LinuxPlatform final : public Platform {
 public:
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
};

}  // namespace tarnvale
