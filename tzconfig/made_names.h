// What this run has made in the boot directory, and the one rule for taking
// it away again: a name is removed only while it still stands for the very
// file the run made there.
#pragma once

#include "platform/files.h"

namespace tarnvale {

// One name the run made, with the status of the file it stood for right
// after the run made it (its identity is what counts).
struct MadeName {
  bool made = false;
  FileStatus file{};
};

// Written only through the transitions below, read by the undo. A complete
// backup copy the run found (left by a killed run, or a `cp -p`) is never
// noted: it holds the only old file there may be, so no failure of this run
// removes it.
struct MadeNames {
  MadeName temporary;  // the rewritten copy, until it is CONFIG.SYS
  MadeName backup;     // the backup linked or copied, or a second name of CONFIG.SYS taken over
};

// The name now stands for `there`, the file the run made under it.
void note_made(MadeName& name, const FileStatus& there);

// The copy is CONFIG.SYS and the backup the old file: neither is the run's
// to take away any more.
void note_installed(MadeNames& made);

// Removes `name` from `directory` if it still stands for what the run made
// there; a name gone, or one that stands for another file now (another
// program's), is left as it is, in silence. The instant between the look
// and the removal stays open: no call removes a name only if it is a given
// file.
ErrorCode remove_if_still_made(Files& files, FileHandle directory, const char* name,
                               const MadeName& made);

}  // namespace tarnvale
