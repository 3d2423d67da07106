#include "app/run.h"

#include "app/command_line.h"
#include "clock/clock_setting.h"
#include "clock/offset_selection.h"
#include "clock/report.h"
#include "daytime/daytime_message.h"
#include "daytime/daytime_query.h"
#include "text/error_line.h"
#include "tzconfig/config_tz.h"

namespace tarnvale {

namespace {

// The TZ string of the season in force: the standard one whenever the
// selected offset is the standard offset.
const char* season_tz(const RunOptions& options, std::int16_t offset) {
  return offset == options.standard_offset ? options.standard_tz : options.daylight_tz;
}

enum class ClockStep { set, left_alone, refused };

// Sets the clock when the server says it is healthy. A refusal is reported
// and changes the status, so that a boot script sees the clock is wrong.
ClockStep set_clock_if_healthy(SystemClock& clock, const DaytimeReply& reply,
                               const ClockSetting& setting, std::FILE* out, std::FILE* err) {
  if (reply.health != 0) {
    std::fputs("Server is not healthy, time not set.", out);
    return ClockStep::left_alone;
  }
  const ErrorCode error = apply_clock_setting(clock, setting);
  if (error != 0) {
    report_file_error(err, "Unable to set the system clock", error_text(error));
    return ClockStep::refused;
  }
  return ClockStep::set;
}

// The clock is the run's first job: its failure stands; the rewrite's
// messages tell the rest.
int status_of(ClockStep clock, bool rewrite_failed) {
  switch (clock) {
    case ClockStep::refused:
      return EXIT_CLOCK_NOT_SET;
    case ClockStep::left_alone:
      return EXIT_SERVER_UNHEALTHY;
    case ClockStep::set:
      break;
  }
  return rewrite_failed ? EXIT_REWRITE_FAILED : EXIT_DONE;
}

}  // namespace

int run(int argc, const char* const* argv, const Platform& platform, std::FILE* out,
        std::FILE* err) {
  // A reader that went away must not stop the clock set or the rewrite.
  (void)platform.process.ignore_write_signals();
  const CommandLine command_line = parse_command_line(argc, argv);
  if (command_line.outcome == CommandLineOutcome::usage) {
    print_usage(out);
    return EXIT_DONE;
  }
  if (command_line.outcome == CommandLineOutcome::server_name_too_long) {
    report_unresolvable_server(out, command_line.overlong_server_name);
    return EXIT_UNRESOLVABLE;
  }
  const RunOptions& options = command_line.options;

  char reply_text[REPLY_BUFFER_SIZE];  // query_daytime zero-terminates it
  switch (query_daytime(platform.network, options.server_name, reply_text, out, err)) {
    case QueryOutcome::received:
      break;
    case QueryOutcome::unresolvable:
      return EXIT_UNRESOLVABLE;
    case QueryOutcome::failed:
      return EXIT_NETWORK_FAILURE;
  }

  const ScannedReply scanned = scan_daytime_reply(reply_text);
  // A reply that does not scan in full is no time at all: set nothing.
  if (scanned.fields_assigned < DAYTIME_FIELD_COUNT) {
    std::fputs("Unrecognised reply from time server.\n", err);
    return EXIT_NETWORK_FAILURE;
  }
  const DaytimeReply& reply = scanned.reply;
  const std::uint32_t seconds = reply_seconds(reply);
  const std::int16_t offset =
      select_offset(reply.daylight_code, seconds, options.standard_offset, options.daylight_offset);
  const ClockSetting setting = build_clock_setting(seconds, offset);
  const ClockStep clock = set_clock_if_healthy(platform.clock, reply, setting, out, err);
  if (options.verbose) {
    print_report(out, reply_text, reply, setting);
  }

  const char* tz = season_tz(options, offset);
  bool rewrite_failed_here = false;
  if (tz[0] != '\0') {
    // What is already said comes first, so that a log holding both streams
    // reads in the order things happened.
    (void)std::fflush(out);
    rewrite_failed_here =
        rewrite_failed(update_config_tz(platform.files, platform.process, tz, err));
  }
  return status_of(clock, rewrite_failed_here);
}

}  // namespace tarnvale
