// What stops a rewrite of CONFIG.SYS, as a value each step returns, and the
// one writer of the rewrite's messages.
#pragma once

#include <cstdio>

#include "platform/error.h"
#include "tzconfig/sibling_path.h"

namespace tarnvale {

// The paths of one rewrite, as built and as every message shows them.
struct RewritePaths {
  PathText configuration;
  PathText temporary;  // the rewritten copy on its way
  PathText backup;     // the old file, kept
};

// The path a failed call concerns.
enum class Subject { configuration, temporary, backup };

// A stop that is the rewrite's own decision, not a failed call.
enum class Refusal {
  none,
  temporary_name_kept,     // a link there, or a name of the data CONFIG.SYS reads: never removed
  backup_present,          // a backup that is not this run's: the file is left alone, in silence
  changed_during_rewrite,  // another program saved CONFIG.SYS meanwhile
};

// Why a step stopped the rewrite: a failed call with the path it concerns,
// a refusal, or neither (the rewrite goes on).
struct Stop {
  ErrorCode error = 0;
  Subject subject = Subject::configuration;
  Refusal refusal = Refusal::none;
};

inline constexpr Stop GO_ON{};

constexpr Stop failed(Subject subject, ErrorCode error) {
  return {error, subject, Refusal::none};
}

constexpr Stop refused(Refusal refusal) {
  return {0, Subject::configuration, refusal};
}

constexpr bool stopped(const Stop& stop) {
  return stop.error != 0 || stop.refusal != Refusal::none;
}

// What one rewrite came to: the stop that ended it (none once the copy is
// CONFIG.SYS and on disk, or when nothing was to be done), and each removal
// of the undo that failed, leaving a name of this run's behind.
struct RewriteOutcome {
  RewritePaths paths{};
  Stop stop;
  Stop backup_removal;
  Stop temporary_removal;
};

// Every message of the rewrite, in order: the stop's, then each failed
// removal's. A silent refusal writes nothing.
void report_rewrite(std::FILE* err, const RewriteOutcome& outcome);

// Whether report_rewrite writes anything for `outcome`: the rewrite failed
// in a way the administrator must see.
bool rewrite_failed(const RewriteOutcome& outcome);

}  // namespace tarnvale
