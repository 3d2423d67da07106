// The record every step of one rewrite of CONFIG.SYS shares: the directory
// all its files are named in, what the original was at the open, and what
// this run made that a failure must take away again.
#pragma once

#include "platform/files.h"
#include "tzconfig/rewrite_stops.h"

namespace tarnvale {

// The names of the rewrite's files within their directory.
struct RewriteNames {
  const char* configuration;
  const char* temporary;
  const char* backup;
};

struct Rewrite {
  Files& files;
  const RewritePaths& paths;
  RewriteNames names;
  FileHandle directory;         // the boot drive's directory, open for the whole run
  bool locked;                  // no other run of ours is rewriting this directory
  ErrorCode unreadable;         // the directory can name files but not be synced: why
  FileHandle config = NO_FILE;  // open for reading until the rename is done
  FileStatus opened{};          // the open configuration file, at the open
  FileStatus named{};           // the name CONFIG.SYS itself, at the open
  bool temporary_made = false;  // the temporary name is this run's copy
  bool backup_made = false;     // the backup name is this run's: made, or a second name taken over
};

constexpr bool same_file(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace tarnvale
