// The one result convention of the platform: every operation that can fail
// returns an ErrorCode, 0 on success. The stages act on the named answers
// below and hand every other code to error_text; none of them knows what a
// system error number means.
#pragma once

#include <cerrno>

namespace tarnvale {

using ErrorCode = int;

// Answers a stage acts on. Their texts are the system's own.
inline constexpr ErrorCode NAME_EXISTS = EEXIST;
inline constexpr ErrorCode NAME_MISSING = ENOENT;
inline constexpr ErrorCode IS_A_DIRECTORY = EISDIR;
inline constexpr ErrorCode LOCK_BUSY = EWOULDBLOCK;

// Codes of our own, beside the system's error numbers (which are positive).
inline constexpr ErrorCode NO_SUCH_HOST = -1;        // the name has no IPv4 address
inline constexpr ErrorCode NOT_A_REGULAR_FILE = -2;  // a FIFO, device or socket
inline constexpr ErrorCode NO_HARD_LINKS = -3;       // the file system cannot link this file
inline constexpr ErrorCode NO_UNIX_MODES = -4;       // the file system keeps no permission bits
inline constexpr ErrorCode NO_FILE_TIMES = -5;       // the file system sets its own times

// The text for `code`: the system's for its numbers, ours for our own.
// Never null.
const char* error_text(ErrorCode code);

}  // namespace tarnvale
