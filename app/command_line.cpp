#include "app/command_line.h"

#include <cstring>

#include "calendar/calendar.h"
#include "text/c_string.h"
#include "text/decimal.h"

namespace tarnvale {

namespace {

// A number within a day's hours either way counts hours; any other counts
// minutes, so that east of Greenwich a half or quarter hour can be given
// (-330 for UTC+5:30). 25 is "not given" and stays so.
constexpr std::int16_t MOST_HOURS = 24;

// The number of an offset option, read the ordinary way (no digits read as
// 0) and held in 16 bits: only its value modulo 65536, taken as signed,
// counts. The reading stops at the comma, which no number holds.
std::int16_t read_offset_number(const char* text) {
  const DecimalNumber number = read_decimal(text, ANY_WIDTH);
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(number.has_digits ? number.value : 0));
}

std::int16_t offset_minutes(std::int16_t number) {
  if (number >= -MOST_HOURS && number <= MOST_HOURS) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(number * static_cast<int>(MINUTES_PER_HOUR)));
  }
  return number;
}

// Copies `text` with its zero when it fits in `size` bytes; never a part of
// it. (A plain loop: the C library's string calls cost more to bind at
// start-up than they save on a few dozen bytes.)
template <std::size_t size>
bool copy_if_fits(const char* text, char (&to)[size]) {
  const std::size_t length = text_length_within(text, size);
  if (length == size) {
    return false;
  }
  for (std::size_t i = 0; i <= length; ++i) {
    to[i] = text[i];
  }
  return true;
}

// "-sN[,STR]" or "-dN[,STR]": the text after the two-character prefix.
void take_offset_option(const char* value, std::int16_t& offset, char (&tz)[TZ_STRING_SIZE]) {
  const char* end = value;
  while (*end != '\0' && *end != ',') {
    ++end;
  }
  offset = offset_minutes(read_offset_number(value));
  if (*end == ',') {
    (void)copy_if_fits(end + 1, tz);  // a longer string is dropped
  }
}

void note_fine(RunOptions& options) {
  if (options.argument_state == ArgumentState::nothing_seen_yet) {
    options.argument_state = ArgumentState::fine;
  }
}

// Returns false for an option that is not one of s, d and v.
bool take_option(const char* argument, RunOptions& options) {
  switch (argument[1]) {
    case 's':
      take_offset_option(argument + 2, options.standard_offset, options.standard_tz);
      return true;
    case 'd':
      take_offset_option(argument + 2, options.daylight_offset, options.daylight_tz);
      return true;
    case 'v':
      options.verbose = true;
      return true;
    default:
      return false;
  }
}

void apply_defaults(RunOptions& options) {
  if (options.standard_offset == OFFSET_NOT_GIVEN) {
    options.standard_offset = 0;
  }
  if (options.daylight_offset == OFFSET_NOT_GIVEN) {
    options.daylight_offset = options.standard_offset;
  }
  if (!options.server_given) {
    (void)copy_if_fits(DEFAULT_SERVER, options.server_name);
  }
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine result;
  RunOptions& options = result.options;
  for (int index = 1; index < argc; ++index) {
    const char* argument = argv[index];
    if (argument[0] == '-') {
      if (!take_option(argument, options)) {
        options.argument_state = ArgumentState::bad_option;
        continue;
      }
      note_fine(options);
    } else if (!options.server_given) {
      options.server_given = true;
      if (!copy_if_fits(argument, options.server_name)) {
        result.overlong_server_name = argument;
      }
      note_fine(options);
    }
  }
  if (options.argument_state != ArgumentState::fine) {
    result.outcome = CommandLineOutcome::usage;
    return result;
  }
  apply_defaults(options);
  if (result.overlong_server_name != nullptr) {
    result.outcome = CommandLineOutcome::server_name_too_long;
  }
  return result;
}

void print_usage(std::FILE* out) {
  // Three literals rather than a table of lines: a table of pointers costs a
  // relocation per line at every start.
  std::fputs(
      "TARNVALE: V1.0 21-MAR-2007 by the tarnvale developers\n"
      "Usage: tarnvale [-sn] [-dn] [-v] [server]\n"
      "       -v - verbose output. Default outputs nothing\n"
      "       -sn[,str] - n specifies the offset from UTC for standard time\n"
      "                 - str specifies the TZ string for modifying CONFIG.SYS\n"
      "       -dn[,str] - n specifies the offset from UTC for daylight time\n"
      "                 - str specifies the TZ string for modifying CONFIG.SYS\n"
      "\n       At least one of the above arguments must be specified\n"
      "       The default server is ",
      out);
  std::fputs(DEFAULT_SERVER, out);
  std::fputs(
      "\n"
      "\nSets the local clock from the NIST time server using the Daytime Protcol\n"
      "(RFC867), and does NOT rely on (or use) the TZ environment variable. You must\n"
      "use the -s and -d arguments to specify your offset in hours (or minutes) from\n"
      "UCT. If you do not use daylight time, simply omit the -d argument. Information\n"
      "for when daylight time starts and ends is provided by the time server. For \n"
      "example, someone in California would use 'tarnvale -s8 -d7', or 'tarnvale\n"
      "-s8,PST -d7,PDT'. CONFIG.SYS will only be changed if the appropriate string\n"
      "is specified and if a change is necessary. The TZ environment variable is \n"
      "checked to see if a change is needed before checking CONFIG.SYS.",
      out);
}

}  // namespace tarnvale
