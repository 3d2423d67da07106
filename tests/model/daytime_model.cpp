/*
 * Scans a time message into ten numbers and derives from them what the program should do with it.
 * The scan feeds seconds_of, whose UTC second decides the offset in force on a changeover day and
 * is then broken into a local record for the report. utc_seconds goes the other way, from a local
 * record back to the UTC second, by calendar arithmetic of its own. Seconds are kept modulo 2^32
 * between these steps. A second scan through sscanf gives a cross-check on texts that
 * digit_runs_fit accepts.
 */
#include "tests/model/daytime_model.h"

#include <cstdio>
#include <ctime>

namespace tarnvale::model {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// Once stopped is set, later calls to number and literal change nothing, so fields counts the
// leading fields that scanned.
struct Scan {
  const char* at;
  Reply reply;
  bool stopped = false;
};

// A width of 0 means no limit. Blanks skipped first do not count towards the width but a sign
// does: with width 2, "-15" gives -1 and leaves the 5.
void number(Scan& scan, int width) {
  if (scan.stopped) {
    return;
  }
  while (blank(*scan.at)) {
    ++scan.at;
  }
  int used = 0;
  bool negative = false;
  if (*scan.at == '+' || *scan.at == '-') {
    negative = *scan.at == '-';
    ++scan.at;
    ++used;
  }
  std::uint32_t value = 0;
  bool any = false;
  while ((width == 0 || used < width) && digit(*scan.at)) {
    value = value * 10 + static_cast<std::uint32_t>(*scan.at - '0');
    ++scan.at;
    ++used;
    any = true;
  }
  if (!any) {
    scan.stopped = true;
    return;
  }
  // Negating while unsigned wraps instead of overflowing. The index stays below 10 because scanned
  // calls this ten times.
  scan.reply.value[scan.reply.fields++] = static_cast<std::int32_t>(negative ? 0U - value : value);
}

// Unlike number, this skips no blanks, so "07 -03" stops at the blank.
void literal(Scan& scan, char c) {
  if (!scan.stopped && *scan.at == c) {
    ++scan.at;
  } else {
    scan.stopped = true;
  }
}

std::uint32_t hour_of(std::uint32_t seconds) {
  return seconds % 86400 / 3600;
}

// West is positive, so the offset is subtracted. The result wraps: second 0 less 480 minutes is
// 4294938496.
std::uint32_t less_minutes(std::uint32_t seconds, std::int16_t minutes) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(seconds) -
                                    std::int64_t{minutes} * 60);
}

}  // namespace

Reply scanned(const char* text) {
  Scan scan{text, {}};
  number(scan, 0);
  number(scan, 2);
  literal(scan, '-');
  number(scan, 2);
  literal(scan, '-');
  number(scan, 2);
  number(scan, 2);
  literal(scan, ':');
  number(scan, 2);
  literal(scan, ':');
  number(scan, 2);
  number(scan, 0);
  number(scan, 0);
  number(scan, 0);
  return scan.reply;
}

bool digit_runs_fit(const char* text) {
  int run = 0;
  for (; *text != '\0'; ++text) {
    run = digit(*text) ? run + 1 : 0;
    // Nine digits reach at most 999999999, which fits a 32-bit int; ten may not.
    if (run > 9) {
      return false;
    }
  }
  return true;
}

Reply scanned_by_sscanf(const char* text) {
  Reply reply;
  long mjd = 0;
  int v[9] = {};
  const int count = std::sscanf(text, " %ld %2d-%2d-%2d %2d:%2d:%2d %d %d %d", &mjd, &v[0], &v[1],
                                &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
  // sscanf returns a negative count when the text ends before the first conversion; that is no
  // fields, as in scanned.
  reply.fields = count < 0 ? 0 : count;
  reply.value[0] = reply.fields > 0 ? static_cast<std::int32_t>(mjd) : 0;
  for (int i = 1; i < reply.fields; ++i) {
    reply.value[i] = v[i - 1];
  }
  return reply;
}

std::uint32_t seconds_of(const Reply& reply) {
  // The date comes from the day number alone; year, month and day are not used. Day 40587 is
  // 1970-01-01, so 54180 at 14:05:09 gives 13593 * 86400 + 50709 = 1174485909.
  const std::int64_t seconds = (std::int64_t{reply.value[0]} - 40587) * 86400 +
                               std::int64_t{reply.value[4]} * 3600 +
                               std::int64_t{reply.value[5]} * 60 + reply.value[6];
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

std::int16_t offset_in_force(std::int32_t code, std::uint32_t seconds, std::int16_t standard,
                             std::int16_t daylight) {
  if (code == 0 || code > 51) {
    return standard;
  }
  if (code >= 2 && code <= 50) {
    return daylight;
  }
  if (code == 1) {
    // The change comes at 2:00 on the clock in force until then, here daylight time. With offsets
    // 480 and 420, 08:59 UTC is still daylight time and 09:00 UTC is standard.
    return hour_of(less_minutes(seconds, daylight)) >= 2 ? standard : daylight;
  }
  if (code == 51) {
    return hour_of(less_minutes(seconds, standard)) >= 2 ? daylight : standard;
  }
  return standard;  // a negative code announces nothing
}

LocalTime local_time(std::uint32_t seconds, std::int16_t offset) {
  // Widened through 64 bits, never wrapped: a second past 2038 stays after it.
  const std::int64_t wide = less_minutes(seconds, offset);
  const auto local = static_cast<std::time_t>(wide);
  static_assert(sizeof(std::time_t) >= sizeof(std::int64_t));
  std::tm broken{};
  // The offset is already taken off, so gmtime_r is used to keep the machine's own time zone out
  // of the result.
  gmtime_r(&local, &broken);
  return {broken.tm_hour,    broken.tm_min,         broken.tm_sec, broken.tm_mday,
          broken.tm_mon + 1, broken.tm_year + 1900, broken.tm_wday};
}

std::uint32_t utc_seconds(int year, int month, int day, int hours, int minutes, int seconds,
                          int offset_minutes) {
  // Days from 1970-01-01 of the proleptic Gregorian date, in eras of 400
  // years that start on 1 March, so that the leap day ends a year.
  const std::int64_t y = std::int64_t{year} - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too: -1 falls in era -1, where plain division would give 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t month_from_march = month > 2 ? month - 3 : month + 9;
  // Gives the days before each month counted from March: 0, 31, 61 and so on. 21 March is day 20.
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 2007-03-21:
  // 5 * 146097 + 2576 - 719468 = 13593.
  const std::int64_t days = era * 146097 + day_of_era - 719468;
  const std::int64_t moment = days * 86400 + std::int64_t{hours} * 3600 +
                              std::int64_t{minutes} * 60 + seconds +
                              std::int64_t{offset_minutes} * 60;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(moment));
}

std::string report(const char* text, const Reply& reply, const LocalTime& time,
                   std::int16_t offset) {
  std::string out =
      "Time message received:\n                        D  L\n MJD  YY MM DD HH MM SS ST S H  Adv.";
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    // A CR is kept only before an LF. Reading c[1] stays in bounds, as it is at worst the closing
    // zero byte.
    const bool shown = (byte >= 0x20 && byte <= 0x7e) || byte == '\t' || byte == '\n' ||
                       (byte == '\r' && c[1] == '\n');
    out += shown ? *c : '?';
  }
  char line[128];
  const std::int32_t code = reply.value[7];
  if (code == 0 || code > 51) {
    out += "Standard Time now in effect\n";
    if (code > 51) {
      std::snprintf(line, sizeof(line), "Change to Daylight Saving Time in %d days\n", code - 51);
      out += line;
    }
  } else if (code >= 2 && code <= 50) {
    out += "Daylight Saving Time now in effect\n";
    // Code 50 gets no countdown; 49 says 48 days and 2 says 1.
    if (code != 50) {
      std::snprintf(line, sizeof(line), "Change to Standard Time in %d days\n", code - 1);
      out += line;
    }
  } else if (code == 1) {
    out += "Standard time begins at 2am today\n";
  } else if (code == 51) {
    out += "Daylight Saving Time begins at 2am today\n";
  }
  if (reply.value[8] == 1) {
    out += "Leap Second to be added at end of month\n";
  } else if (reply.value[8] == 2) {
    out += "Second to be dropped at end of month\n";
  }
  // The date goes out day first, and the offset in whole hours cut towards zero: 330 minutes shows
  // as 5.
  std::snprintf(line, sizeof(line), "New time is: %d %02d-%02d-%02d %02d:%02d:%02d %d\n",
                time.weekday, time.day, time.month, time.year, time.hours, time.minutes,
                time.seconds, offset / 60);
  return out + line;
}

}  // namespace tarnvale::model
