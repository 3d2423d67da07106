// The copy of CONFIG.SYS with its SET TZ= lines replaced, under the rules of
// DOS text files: CR LF line ends, Ctrl-Z as the end of the text.
#pragma once

#include <cstddef>

#include "dostext/block_io.h"
#include "platform/files.h"

namespace tarnvale {

// A piece of the text is at most this many characters, ending after a line
// feed or at the limit.
inline constexpr std::size_t PIECE_LIMIT = 1023;

// Copies `from`, from its position on, to `to` piece by piece; a piece whose
// first seven characters read "SET TZ=" (letters in any case) becomes
// "SET TZ=<tz>\n". Everything it copied is written before it returns
// `copied`; on a failure an unknown part of the copy is. A Ctrl-Z first in a
// piece ends the copy before the end of the input is read.
CopyResult copy_replacing_tz(Files& files, FileHandle from, FileHandle to, const char* tz);

}  // namespace tarnvale
