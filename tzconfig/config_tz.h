// Keeps the SET TZ= lines of the boot drive's CONFIG.SYS in step with the
// season, through a temporary copy, keeping the old file as the backup.
#pragma once

#include <cstdio>

#include "platform/platform.h"
#include "tzconfig/text_copy.h"

namespace tarnvale {

// Rewrites CONFIG.SYS with `tz` (not empty, at most 131 characters), using
// `line` as its line buffer. Failures are reported on `err`; the file is never
// left missing, torn or half-changed.
void update_config_tz(Platform& platform, const char* tz, char (&line)[LINE_BUFFER_SIZE],
                      std::FILE* err);

// "<name>: <text>\n", or "<text>\n" for an empty name.
void report_file_error(std::FILE* err, const char* name, const char* text);

}  // namespace tarnvale
