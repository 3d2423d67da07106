// The backup: the old file under the backup name too, by a second name or,
// without hard links, a complete copy with its time; and the recovery test
// that takes over what a killed run left there.
#pragma once

#include "tzconfig/rewrite.h"

namespace tarnvale {

// Gives the open CONFIG.SYS the backup name as well. An existing backup is
// never replaced: unless it is what a killed run left, the rewrite is
// refused in silence, and the file is left alone until the backup is
// removed. `made` notes the backup as the run's own: one it made, or a
// second name of CONFIG.SYS it took over, but never a complete copy it
// found.
Stop make_backup(const Rewrite& rewrite, MadeName& made);

}  // namespace tarnvale
