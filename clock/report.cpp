/*
 * Prints the verbose report in a fixed order: column headings, the server's text, the
 * announcements drawn from its daylight and leap codes, then the new local time. The raw text
 * passes through a byte filter, while the other lines are built from numbers already scanned or
 * computed. Nothing here sets the clock or reports whether it was set.
 */
#include "clock/report.h"

#include "calendar/calendar.h"

namespace tarnvale {

namespace {

constexpr std::int32_t LEAP_SECOND_ADDED = 1;
constexpr std::int32_t LEAP_SECOND_DROPPED = 2;
constexpr unsigned char PRINTABLE_FIRST = 0x20;
constexpr unsigned char PRINTABLE_LAST = 0x7e;
constexpr char UNSAFE_BYTE_SHOWN_AS = '?';

void print_daylight_announcement(std::FILE* out, std::int32_t code) {
  switch (season_of(code)) {
    case Season::standard:
      std::fputs("Standard Time now in effect\n", out);
      // Code 0 is also standard time but carries no countdown; code 60 gives 60 - 51 = 9 days.
      if (code > DAYLIGHT_BEGINS_TODAY) {
        std::fprintf(out, "Change to Daylight Saving Time in %d days\n",
                     code - DAYLIGHT_BEGINS_TODAY);
      }
      break;
    case Season::daylight:
      std::fputs("Daylight Saving Time now in effect\n", out);
      // Codes between the change day and this one count down: 10 gives 10 - 1 = 9 days.
      if (code != DAYLIGHT_IN_FORCE) {
        std::fprintf(out, "Change to Standard Time in %d days\n", code - STANDARD_BEGINS_TODAY);
      }
      break;
    case Season::standard_begins_today:
      std::fputs("Standard time begins at 2am today\n", out);
      break;
    case Season::daylight_begins_today:
      std::fputs("Daylight Saving Time begins at 2am today\n", out);
      break;
    case Season::unannounced:
      break;
  }
}

// A terminal takes some bytes as commands (ESC, CSI, a lone CR that rewrites
// the line): a server's text must not reach it as such.
bool is_safe_to_echo(const char* text) {
  const auto c = static_cast<unsigned char>(*text);
  // text[1] is read only after a CR, so at worst it is the terminating zero.
  return (c >= PRINTABLE_FIRST && c <= PRINTABLE_LAST) || c == '\t' || c == '\n' ||
         (c == '\r' && text[1] == '\n');
}

void echo_reply(std::FILE* out, const char* text) {
  while (*text != '\0') {
    const char* run = text;
    // Acceptable bytes are gathered into one run and written together; the run may be empty when
    // two replaced bytes are adjacent.
    while (*text != '\0' && is_safe_to_echo(text)) {
      ++text;
    }
    std::fwrite(run, 1, static_cast<std::size_t>(text - run), out);
    // Stopping before the zero means a rejected byte: exactly one is replaced, so ESC followed by
    // "[2J" prints as "?[2J".
    if (*text != '\0') {
      std::fwrite(&UNSAFE_BYTE_SHOWN_AS, 1, 1, out);
      ++text;
    }
  }
}

void print_leap_announcement(std::FILE* out, std::int32_t code) {
  if (code == LEAP_SECOND_ADDED) {
    std::fputs("Leap Second to be added at end of month\n", out);
  } else if (code == LEAP_SECOND_DROPPED) {
    std::fputs("Second to be dropped at end of month\n", out);
  }
}

}  // namespace

void print_report(std::FILE* out, const char* reply_text, const DaytimeReply& reply,
                  const ClockSetting& setting) {
  std::fputs("Time message received:\n", out);
  std::fputs("                        D  L\n", out);
  std::fputs(" MJD  YY MM DD HH MM SS ST S H  Adv.", out);
  echo_reply(out, reply_text);
  print_daylight_announcement(out, reply.daylight_code);
  print_leap_announcement(out, reply.leap_code);
  // The offset is shown in whole hours, truncated toward zero: 330 minutes prints 5 and -210
  // prints -3. The year prints in full, since %02d sets only a minimum width.
  std::fprintf(out, "New time is: %d %02d-%02d-%02d %02d:%02d:%02d %d\n", setting.weekday,
               setting.day, setting.month, setting.year, setting.hours, setting.minutes,
               setting.seconds, setting.timezone / static_cast<int>(MINUTES_PER_HOUR));
}

}  // namespace tarnvale
