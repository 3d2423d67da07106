// Finishing a copy of this run's (the rewritten one, or the backup copy):
// the original's permissions (and a backup's time), the data on disk, the
// file closed, and a read of the original that gave what it had at the open.
#pragma once

#include "dostext/block_io.h"
#include "tzconfig/rewrite.h"

namespace tarnvale {

enum class CopyKind { rewritten, backup };

// Notes the copy just created, open as `file`, in `made` as the run's own
// under the name of `copy` (the temporary or the backup). A failed look
// closes it and stops with that path; the empty file then stays, never
// removed unseen.
Stop note_new_copy(const Rewrite& rewrite, FileHandle file, MadeName& made, Subject copy);

// Finishes the copy open as `file`, written as `written` says, under the
// path of `copy`. A failed read stops with the configuration path, any other
// failure with the copy's; a copy that read to the end of CONFIG.SYS and
// read another count than its size at the open is a change.
Stop finish_copy(const Rewrite& rewrite, FileHandle file, const CopyResult& written, Subject copy,
                 CopyKind kind);

}  // namespace tarnvale
