#include "app/run.h"

#include "app/command_line.h"
#include "clock/clock_setting.h"
#include "clock/daytime_message.h"
#include "clock/offset_selection.h"
#include "clock/report.h"
#include "daytime/daytime_query.h"
#include "tzconfig/config_tz.h"

namespace tarnvale {

namespace {

static_assert(REPLY_BUFFER_SIZE == LINE_BUFFER_SIZE, "the rewrite reuses the reply buffer");

// The TZ string of the season in force: the standard one whenever the
// selected offset is the standard offset.
const char* season_tz(const RunOptions& options, std::int16_t offset) {
  return offset == options.standard_offset ? options.standard_tz : options.daylight_tz;
}

// Sets the clock when the server says it is healthy; false when the system
// refused it.
bool set_clock_if_healthy(Platform& platform, const DaytimeReply& reply,
                          const ClockSetting& setting, std::FILE* out, std::FILE* err) {
  if (reply.health != 0) {
    std::fputs("Server is not healthy, time not set.", out);
    return true;
  }
  const ErrorCode error = apply_clock_setting(platform, setting);
  if (error != 0) {
    std::fprintf(err, "Unable to set the system clock: %s\n", platform.error_text(error));
    return false;
  }
  return true;
}

}  // namespace

int run(int argc, const char* const* argv, Platform& platform, std::FILE* out, std::FILE* err) {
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

  char reply_text[REPLY_BUFFER_SIZE] = {};
  switch (query_daytime(platform, options.server_name, reply_text, out, err)) {
    case QueryOutcome::received:
      break;
    case QueryOutcome::unresolvable:
      return EXIT_UNRESOLVABLE;
    case QueryOutcome::failed:
      return EXIT_NETWORK_FAILURE;
  }

  const ScannedReply scanned = scan_daytime_reply(reply_text);
  if (scanned.fields_assigned < DAYTIME_FIELD_COUNT) {
    std::fputs("Unrecognised reply from time server.\n", err);
    return EXIT_NETWORK_FAILURE;
  }
  const DaytimeReply& reply = scanned.reply;
  const std::uint32_t seconds = reply_seconds(reply);
  const std::int16_t offset =
      select_offset(reply.daylight_code, seconds, options.standard_offset, options.daylight_offset);
  const ClockSetting setting = build_clock_setting(seconds, offset);
  const bool clock_set = set_clock_if_healthy(platform, reply, setting, out, err);
  if (options.verbose) {
    print_report(out, reply_text, reply, setting);
  }

  const char* tz = season_tz(options, offset);
  if (tz[0] != '\0') {
    update_config_tz(platform, tz, reply_text, err);
  }
  return clock_set ? EXIT_DONE : EXIT_CLOCK_NOT_SET;
}

}  // namespace tarnvale
