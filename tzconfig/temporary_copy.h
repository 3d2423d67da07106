// The rewritten copy under the temporary name: the name cleared of what a
// killed run or anyone else left there, then the copy made, complete and on
// disk.
#pragma once

#include "tzconfig/rewrite.h"

namespace tarnvale {

// Whatever stands at the temporary name loses that name, unless it is no
// leftover of ours (a symbolic link, which no run makes, or the open
// CONFIG.SYS under another name): then the rewrite is refused, and nothing
// is removed.
Stop clear_temporary_name(const Rewrite& rewrite);

// The copy of the open CONFIG.SYS with its SET TZ= lines reading `tz`,
// created under the temporary name and finished.
Stop write_new_copy(const Rewrite& rewrite, MadeName& made, const char* tz);

}  // namespace tarnvale
