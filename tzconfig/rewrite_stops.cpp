/*
 * Turns the three stops of a RewriteOutcome into messages and tells whether there are any.
 * report_stop and said each decide which stops are silent, so a new Refusal that writes nothing
 * must be excluded in both.
 */
#include "tzconfig/rewrite_stops.h"

#include "text/error_line.h"

namespace tarnvale {

namespace {

constexpr char CHANGED_DURING_REWRITE[] = "Changed during the rewrite";

const PathText& path_of(const RewritePaths& paths, Subject subject) {
  switch (subject) {
    case Subject::temporary:
      return paths.temporary;
    case Subject::backup:
      return paths.backup;
    case Subject::configuration:
      break;
  }
  return paths.configuration;
}

// Every stop but none and the silent refusal has a message.
bool said(const Stop& stop) {
  return stopped(stop) && stop.refusal != Refusal::backup_present;
}

void report_stop(std::FILE* err, const RewritePaths& paths, const Stop& stop) {
  switch (stop.refusal) {
    // Covers both a failed call and GO_ON, whose error of 0 writes nothing.
    case Refusal::none:
      if (stop.error != 0) {
        report_file_error(err, path_of(paths, stop.subject).text, error_text(stop.error));
      }
      return;
    case Refusal::temporary_name_kept:  // the name is there, and stays
      // refused() leaves stop.error at 0, so the message takes its text from NAME_EXISTS instead.
      report_file_error(err, paths.temporary.text, error_text(NAME_EXISTS));
      return;
    case Refusal::changed_during_rewrite:
      report_file_error(err, paths.configuration.text, CHANGED_DURING_REWRITE);
      return;
    case Refusal::backup_present:
      return;
  }
}

}  // namespace

void report_rewrite(std::FILE* err, const RewriteOutcome& outcome) {
  report_stop(err, outcome.paths, outcome.stop);
  report_stop(err, outcome.paths, outcome.backup_removal);
  report_stop(err, outcome.paths, outcome.temporary_removal);
}

bool rewrite_failed(const RewriteOutcome& outcome) {
  // With a silent backup_present in outcome.stop, this is still true if either removal failed.
  return said(outcome.stop) || said(outcome.backup_removal) || said(outcome.temporary_removal);
}

}  // namespace tarnvale
