// Keeps the SET TZ= lines of the boot drive's CONFIG.SYS in step with the
// season, through a temporary copy, keeping the old file as the backup.
#pragma once

#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"
#include "tzconfig/rewrite_stops.h"

namespace tarnvale {

// Rewrites CONFIG.SYS with `tz` (not empty, at most 131 characters) and
// returns what the rewrite came to. Every failure is reported on `err`,
// except that a backup already present leaves the file alone in silence.
// CONFIG.SYS is never left missing, torn or half changed; another program's
// save during the run is kept when it renamed the file or changed its size
// or time before the run's last look.
RewriteOutcome update_config_tz(Files& files, Process& process, const char* tz, std::FILE* err);

}  // namespace tarnvale
