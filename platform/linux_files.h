// The file part of the real platform: the Linux file system, a directory
// reached by a DOS-form path mapped to a Linux one (dos_path.h), its files
// by the *at calls relative to that directory's handle.
#pragma once

#include "platform/files.h"

namespace tarnvale {

class LinuxFiles final : public Files {
 public:
  ErrorCode open_directory_of(const char* dos_path, FileHandle& directory) override;
  ErrorCode lock(FileHandle directory, int seconds) override;
  ErrorCode open_for_reading(FileHandle directory, const char* name, FileHandle& file) override;
  ErrorCode open_name_for_reading(FileHandle directory, const char* name,
                                  FileHandle& file) override;
  ErrorCode create_exclusive(FileHandle directory, const char* name, FileHandle& file) override;
  ErrorCode status_of_file(FileHandle file, FileStatus& status) override;
  ErrorCode status_of_name(FileHandle directory, const char* name, FileStatus& status) override;
  ErrorCode status_of_target(FileHandle directory, const char* name, FileStatus& status) override;
  ErrorCode read(FileHandle file, char* buffer, std::size_t length, std::size_t& count) override;
  ErrorCode rewind(FileHandle file) override;
  ErrorCode write(FileHandle file, const char* data, std::size_t length) override;
  ErrorCode set_owner(FileHandle file, unsigned owner, unsigned group) override;
  ErrorCode set_permissions(FileHandle file, unsigned permissions) override;
  ErrorCode set_modified_time(FileHandle file, std::int64_t seconds,
                              std::int64_t nanoseconds) override;
  ErrorCode sync(FileHandle file) override;
  ErrorCode close(FileHandle file) override;
  ErrorCode link(FileHandle directory, const char* from, const char* to) override;
  ErrorCode replace(FileHandle directory, const char* from, const char* to) override;
  ErrorCode DosDelete(FileHandle directory, const char* name) override;
  ErrorCode sync_directory(FileHandle directory) override;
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
