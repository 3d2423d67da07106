#include "daytime/daytime_message.h"

#include "calendar/calendar.h"
#include "text/decimal.h"

namespace tarnvale {

namespace {

// The date and time fields (YY-MM-DD HH:MM:SS) are read at most two
// characters wide, a sign included, as the pattern %2d reads them.
constexpr int DATE_TIME_FIELD_WIDTH = 2;

// The scan's position in the text and the fields assigned so far.
struct Scanner {
  const char* at;
  int assigned = 0;
  bool stopped = false;
};

// One conversion of the pattern: a decimal number of at most `width`
// characters, its sign included; one without a digit (a sign alone) stops
// the scan.
void scan_field(Scanner& scanner, std::int32_t& field, int width) {
  if (scanner.stopped) {
    return;
  }
  const DecimalNumber number = read_decimal(scanner.at, width);
  if (!number.has_digits) {
    scanner.stopped = true;
    return;
  }
  field = static_cast<std::int32_t>(number.value);
  scanner.at = number.end;
  ++scanner.assigned;
}

// An ordinary pattern character matches only the very next text character.
void expect(Scanner& scanner, char literal) {
  if (scanner.stopped) {
    return;
  }
  if (*scanner.at != literal) {
    scanner.stopped = true;
    return;
  }
  ++scanner.at;
}

}  // namespace

ScannedReply scan_daytime_reply(const char* text) {
  ScannedReply result;
  DaytimeReply& reply = result.reply;
  Scanner scanner{text};
  scan_field(scanner, reply.mjd, ANY_WIDTH);
  scan_field(scanner, reply.year, DATE_TIME_FIELD_WIDTH);
  expect(scanner, '-');
  scan_field(scanner, reply.month, DATE_TIME_FIELD_WIDTH);
  expect(scanner, '-');
  scan_field(scanner, reply.day, DATE_TIME_FIELD_WIDTH);
  scan_field(scanner, reply.hour, DATE_TIME_FIELD_WIDTH);
  expect(scanner, ':');
  scan_field(scanner, reply.minute, DATE_TIME_FIELD_WIDTH);
  expect(scanner, ':');
  scan_field(scanner, reply.second, DATE_TIME_FIELD_WIDTH);
  scan_field(scanner, reply.daylight_code, ANY_WIDTH);
  scan_field(scanner, reply.leap_code, ANY_WIDTH);
  scan_field(scanner, reply.health, ANY_WIDTH);
  result.fields_assigned = scanner.assigned;
  return result;
}

Season season_of(std::int32_t daylight_code) {
  if (daylight_code == 0 || daylight_code > DAYLIGHT_BEGINS_TODAY) {
    return Season::standard;
  }
  if (daylight_code > STANDARD_BEGINS_TODAY && daylight_code <= DAYLIGHT_IN_FORCE) {
    return Season::daylight;
  }
  if (daylight_code == STANDARD_BEGINS_TODAY) {
    return Season::standard_begins_today;
  }
  if (daylight_code == DAYLIGHT_BEGINS_TODAY) {
    return Season::daylight_begins_today;
  }
  return Season::unannounced;
}

std::uint32_t reply_seconds(const DaytimeReply& reply) {
  const auto days =
      static_cast<std::uint32_t>(reply.mjd) - static_cast<std::uint32_t>(UNIX_EPOCH_MJD);
  return seconds_of(days, static_cast<std::uint32_t>(reply.hour),
                    static_cast<std::uint32_t>(reply.minute),
                    static_cast<std::uint32_t>(reply.second));
}

}  // namespace tarnvale
