// The copy of CONFIG.SYS with its SET TZ= lines replaced, under the rules of
// DOS text files: CR LF line ends, Ctrl-Z as the end of the text.
#pragma once

#include <cstddef>

#include "platform/files.h"

namespace tarnvale {

inline constexpr std::size_t LINE_BUFFER_SIZE = 1024;
inline constexpr std::size_t PIECE_LIMIT = LINE_BUFFER_SIZE - 1;  // characters per piece

enum class CopyOutcome { copied, read_failed, write_failed };

struct CopyResult {
  CopyOutcome outcome = CopyOutcome::copied;
  ErrorCode error = 0;
};

// Copies `from` to `to` piece by piece, `line` holding a piece's first
// characters; a piece whose first seven characters read "SET TZ=" (letters in
// any case) becomes "SET TZ=<tz>\n". Writes everything it copied before it
// returns `copied`.
CopyResult copy_replacing_tz(Files& files, FileHandle from, FileHandle to, const char* tz,
                             char (&line)[LINE_BUFFER_SIZE]);

// True when a piece of `length` characters is a SET TZ= line.
bool is_tz_line(const char* piece, std::size_t length);

}  // namespace tarnvale
