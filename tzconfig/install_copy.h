// The copy takes CONFIG.SYS's name: the new names on disk, the check that no
// other program saved CONFIG.SYS meanwhile, the rename in one step.
#pragma once

#include "tzconfig/rewrite.h"

namespace tarnvale {

// Returns once the names made, renamed or removed in the directory are on
// the disk.
Stop sync_names(const Rewrite& rewrite);

// Another program may have saved CONFIG.SYS since the open: a new file
// renamed over it, or the old one written in place. A look that fails
// counts as such a save.
Stop unchanged_since_open(const Rewrite& rewrite);

// The copy takes the configuration file's name in one step; the backup
// stays, and neither is this run's to remove any more.
Stop install_copy(const Rewrite& rewrite, MadeNames& made);

}  // namespace tarnvale
