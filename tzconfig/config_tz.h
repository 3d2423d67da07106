// Keeps the SET TZ= lines of the boot drive's CONFIG.SYS in step with the
// season, through a temporary copy, keeping the old file as the backup.
#pragma once

#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"

namespace tarnvale {

// Rewrites CONFIG.SYS with `tz` (not empty, at most 131 characters). Every
// failure is reported on `err`, except that
// a backup already present leaves the file alone in silence; CONFIG.SYS is
// never left missing, torn or half-changed, and no other program's save of
// it is ever lost.
void update_config_tz(Files& files, Process& process, const char* tz, std::FILE* err);

// "<name>: <text>\n", or "<text>\n" for an empty name.
void report_file_error(std::FILE* err, const char* name, const char* text);

}  // namespace tarnvale
