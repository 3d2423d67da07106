// The file part of the real platform: the Linux file system, reached by
// DOS-form paths mapped to Linux ones (dos_path.h).
#pragma once

#include "platform/files.h"

namespace tarnvale {

class LinuxFiles final : public Files {
 public:
  ErrorCode lock_directory_of(const char* path, int seconds, FileHandle& lock) override;
  ErrorCode open_for_reading(const char* path, FileHandle& file) override;
  ErrorCode open_name_for_reading(const char* path, FileHandle& file) override;
  ErrorCode create_exclusive(const char* path, FileHandle& file) override;
  ErrorCode status_of_file(FileHandle file, FileStatus& status) override;
  ErrorCode status_of_name(const char* path, FileStatus& status) override;
  ErrorCode status_of_target(const char* path, FileStatus& status) override;
  ErrorCode resolves_through(const char* path, const char* name, bool& through) override;
  ErrorCode read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) override;
  ErrorCode rewind(FileHandle file) override;
  ErrorCode write(FileHandle file, const char* data, std::size_t length) override;
  ErrorCode set_owner(FileHandle file, unsigned owner, unsigned group) override;
  ErrorCode set_permissions(FileHandle file, unsigned permissions) override;
  ErrorCode set_modified_time(FileHandle file, std::int64_t seconds,
                              std::int64_t nanoseconds) override;
  ErrorCode sync(FileHandle file) override;
  ErrorCode close(FileHandle file) override;
  ErrorCode link(const char* from, const char* to) override;
  ErrorCode replace(const char* from, const char* to) override;
  ErrorCode DosDelete(const char* path) override;
  ErrorCode sync_directory_of(const char* path) override;
};

// What a failed linkat's errno answers: NO_HARD_LINKS where the file system
// (or its rules for this file) gives no second name, else the errno itself.
ErrorCode link_answer(int system_error);

// What a failed fchmod's errno answers: NO_UNIX_MODES where the file system
// keeps no permission bits, else the errno itself.
ErrorCode permissions_answer(int system_error);

// What a failed futimens's errno answers: NO_FILE_TIMES where the file
// system keeps times of its own, else the errno itself.
ErrorCode times_answer(int system_error);

}  // namespace tarnvale
