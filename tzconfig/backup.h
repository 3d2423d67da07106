// The backup: the old file under the backup name too, by a second name or,
// without hard links, a complete copy with its time; and the recovery test
// that takes over what a killed run left there.
#pragma once

#include "tzconfig/rewrite.h"

namespace tarnvale {

// Gives the open CONFIG.SYS the backup name as well. An existing backup is
// never replaced: unless it is what a killed run left, the rewrite is
// refused in silence, and the file is left alone until the backup is
// removed.
Stop make_backup(Rewrite& rewrite);

}  // namespace tarnvale
