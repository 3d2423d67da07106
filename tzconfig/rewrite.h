// What every step of one rewrite of CONFIG.SYS reads: the directory all its
// files are named in and what the original was at the open, and the one
// test of whether a file is still what was seen. What the run made is the
// other record, in made_names.h. Every step runs under the directory's
// lock: no other run of ours is between its steps.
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

// Written once, at the open; the steps only read it.
struct Rewrite {
  Files& files;
  RewriteNames names;
  FileHandle directory;         // the boot drive's directory, open and locked for the whole run
  FileHandle config = NO_FILE;  // open for reading until the rename is done
  FileStatus opened{};          // the open configuration file, at the open
  FileStatus named{};           // the name CONFIG.SYS itself, at the open
};

// Identity: the same file, by device and inode.
constexpr bool same_file(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Whether the status `now` still tells the data `seen` told, as far as a
// status can, identity apart (same_file): the size, which a save of another
// length moves, and the modification time to the nanosecond, which a save
// in place of the same length moves (a file system of coarser times hides
// one within its grain: FAT's 2 seconds). Not compared: the change time and
// the link count, which the backup's link moves, and owner and bits, which
// are no part of the data.
constexpr bool same_data_as(const FileStatus& now, const FileStatus& seen) {
  return now.size == seen.size && now.modified_seconds == seen.modified_seconds &&
         now.modified_nanoseconds == seen.modified_nanoseconds;
}

}  // namespace tarnvale
