#include "platform/link_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/c_string.h"

namespace tarnvale {

namespace {

// As many links in a chain as the kernel itself follows.
constexpr int SYMBOLIC_LINK_LIMIT = 40;

// A directory entry: the directory that holds it, and its name there.
struct Entry {
  dev_t device = 0;
  ino_t inode = 0;
  const char* name = "";
};

// The entry a Linux path names: the status of the directory that holds it.
ErrorCode entry_of(const LinkWalkCalls& calls, const char* path, Entry& entry) {
  char parent[LINUX_PATH_SIZE];
  if (!parent_directory(path, parent)) {
    return ENAMETOOLONG;
  }
  struct stat directory {};
  if (calls.status_at(parent, &directory, 0) < 0) {
    return errno;
  }
  const char* slash = last_of(path, '/');
  entry = {directory.st_dev, directory.st_ino, slash == nullptr ? path : slash + 1};
  return 0;
}

bool same_entry(const Entry& a, const Entry& b) {
  return a.device == b.device && a.inode == b.inode && same_text(a.name, b.name);
}

bool names_nothing(ErrorCode error) {
  return error == ENOENT || error == ENOTDIR;
}

// The path the symbolic link at `link` leads to, taken relative to the
// link's own directory.
ErrorCode follow_once(const LinkWalkCalls& calls, const char (&link)[LINUX_PATH_SIZE],
                      char (&next)[LINUX_PATH_SIZE]) {
  char target[LINUX_PATH_SIZE] = {};
  const ssize_t length = calls.read_link(link, target, sizeof(target));
  if (length < 0) {
    return errno;
  }
  const auto size = static_cast<std::size_t>(length);
  if (size >= sizeof(target)) {
    return ENAMETOOLONG;
  }
  target[size] = '\0';
  if (target[0] == '/') {
    std::memcpy(next, target, size + 1);
    return 0;
  }
  char directory[LINUX_PATH_SIZE];
  if (!parent_directory(link, directory)) {
    return ENAMETOOLONG;
  }
  const std::size_t directory_length = text_length(directory);
  if (directory_length + 1 + size >= LINUX_PATH_SIZE) {
    return ENAMETOOLONG;
  }
  std::memcpy(next, directory, directory_length);
  next[directory_length] = '/';
  std::memcpy(next + directory_length + 1, target, size + 1);
  return 0;
}

int system_status_at(const char* path, struct stat* status, int flags) {
  return ::fstatat(AT_FDCWD, path, status, flags);
}

ssize_t system_read_link(const char* path, char* buffer, std::size_t size) {
  return ::readlink(path, buffer, size);
}

}  // namespace

LinkWalkCalls system_link_walk_calls() {
  return {system_status_at, system_read_link};
}

ErrorCode walk_links(const LinkWalkCalls& calls, const char (&start)[LINUX_PATH_SIZE],
                     const char (&wanted)[LINUX_PATH_SIZE], bool& through) {
  through = false;
  Entry goal;
  if (const ErrorCode error = entry_of(calls, wanted, goal)) {
    return error;  // the very name asked about: never taken as "no"
  }
  char current[LINUX_PATH_SIZE];
  std::memcpy(current, start, sizeof(current));
  for (int depth = 0; depth < SYMBOLIC_LINK_LIMIT; ++depth) {
    struct stat native {};
    if (calls.status_at(current, &native, AT_SYMLINK_NOFOLLOW) < 0) {
      return names_nothing(errno) ? 0 : errno;  // the chain ends at a missing name
    }
    if (!S_ISLNK(native.st_mode)) {
      return 0;  // the chain ends at a name that is no link
    }
    char next[LINUX_PATH_SIZE] = {};
    if (const ErrorCode error = follow_once(calls, current, next)) {
      return error;
    }
    Entry entry;
    if (const ErrorCode error = entry_of(calls, next, entry)) {
      return names_nothing(error) ? 0 : error;  // no such directory: the chain ends
    }
    if (same_entry(entry, goal)) {
      through = true;
      return 0;
    }
    std::memcpy(current, next, sizeof(current));
  }
  return ELOOP;
}

}  // namespace tarnvale
