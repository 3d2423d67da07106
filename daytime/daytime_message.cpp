#include "daytime/daytime_message.h"

#include "calendar/calendar.h"
#include "platform/c_locale.h"

namespace tarnvale {

namespace {

constexpr int ANY_WIDTH = -1;
constexpr int TWO_DIGITS = 2;

// The scan's position in the text and the fields assigned so far.
struct Scanner {
  const char* at;
  int assigned = 0;
  bool stopped = false;
};

void skip_white_space(Scanner& scanner) {
  while (is_white_space(*scanner.at)) {
    ++scanner.at;
  }
}

// A decimal conversion: white space skipped, then an optional sign and digits,
// at most `width` characters with the sign (ANY_WIDTH: no limit). A sign
// without a digit is a failed conversion.
void convert_width(Scanner& scanner, std::int32_t& field, int width) {
  if (scanner.stopped) {
    return;
  }
  skip_white_space(scanner);
  const char* p = scanner.at;
  int left = width;
  bool negative = false;
  if ((*p == '+' || *p == '-') && left != 0) {
    negative = *p == '-';
    ++p;
    --left;
  }
  std::uint32_t value = 0;
  const char* digits = p;
  while (left != 0 && is_digit(*p)) {
    value = value * 10U + static_cast<std::uint32_t>(*p - '0');
    ++p;
    --left;
  }
  if (p == digits) {
    scanner.stopped = true;
    return;
  }
  field = static_cast<std::int32_t>(negative ? 0U - value : value);
  scanner.at = p;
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
  convert_width(scanner, reply.mjd, ANY_WIDTH);
  convert_width(scanner, reply.year, TWO_DIGITS);
  expect(scanner, '-');
  convert_width(scanner, reply.month, TWO_DIGITS);
  expect(scanner, '-');
  convert_width(scanner, reply.day, TWO_DIGITS);
  convert_width(scanner, reply.hour, TWO_DIGITS);
  expect(scanner, ':');
  convert_width(scanner, reply.minute, TWO_DIGITS);
  expect(scanner, ':');
  convert_width(scanner, reply.second, TWO_DIGITS);
  convert_width(scanner, reply.daylight_code, ANY_WIDTH);
  convert_width(scanner, reply.leap_code, ANY_WIDTH);
  convert_width(scanner, reply.health, ANY_WIDTH);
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
  return days * SECONDS_PER_DAY + static_cast<std::uint32_t>(reply.hour) * SECONDS_PER_HOUR +
         static_cast<std::uint32_t>(reply.minute) * SECONDS_PER_MINUTE +
         static_cast<std::uint32_t>(reply.second);
}

}  // namespace tarnvale
