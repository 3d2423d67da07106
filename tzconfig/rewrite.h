// The record every step of one rewrite of CONFIG.SYS shares: the directory
// all its files are named in, what the original was at the open, and what
// this run made that a failure must take away again. Every step runs
// under the directory's lock: no other run of ours is between its steps.
#pragma once

#include "platform/files.h"
#include "tzconfig/made_names.h"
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
  FileHandle directory;         // the boot drive's directory, open and locked for the whole run
  FileHandle config = NO_FILE;  // open for reading until the rename is done
  FileStatus opened{};          // the open configuration file, at the open
  FileStatus named{};           // the name CONFIG.SYS itself, at the open
  MadeNames made{};             // what a failure must take away again
};

constexpr bool same_file(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace tarnvale
