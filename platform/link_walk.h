// The walk along a chain of symbolic links, one link at a time, behind
// Files::resolves_through. Internal to platform/. Its system calls come in
// as a record, so that a test can make each of them fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "platform/dos_path.h"
#include "platform/error.h"

namespace tarnvale {

struct LinkWalkCalls {
  // fstatat(AT_FDCWD, path, status, flags): 0, or -1 with errno set.
  int (*status_at)(const char* path, struct stat* status, int flags);
  // readlink(path, buffer, size): the length, or -1 with errno set.
  ssize_t (*read_link)(const char* path, char* buffer, std::size_t size);
};

// The calls of the running system.
LinkWalkCalls system_link_walk_calls();

// `through` true when the Linux path `start` is a symbolic link whose chain
// reaches the directory entry `wanted` names (the same entry of the same
// directory, however spelt). A missing name (ENOENT, ENOTDIR) at the chain's
// next step ends the chain; every other failure of a call is returned, and
// then `through` says nothing, so that no caller reads a failure as "no".
ErrorCode walk_links(const LinkWalkCalls& calls, const char (&start)[LINUX_PATH_SIZE],
                     const char (&wanted)[LINUX_PATH_SIZE], bool& through);

}  // namespace tarnvale
