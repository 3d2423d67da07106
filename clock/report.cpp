#include "clock/report.h"

namespace tarnvale {

namespace {

constexpr std::int32_t STANDARD_BEGINS_TODAY = 1;
constexpr std::int32_t DAYLIGHT_IN_FORCE = 50;
constexpr std::int32_t DAYLIGHT_BEGINS_TODAY = 51;
constexpr std::int32_t LEAP_SECOND_ADDED = 1;
constexpr std::int32_t LEAP_SECOND_DROPPED = 2;
constexpr int MINUTES_PER_HOUR = 60;

void print_daylight_announcement(std::FILE* out, std::int32_t code) {
  if (code == 0 || code > DAYLIGHT_BEGINS_TODAY) {
    std::fputs("Standard Time now in effect\n", out);
    if (code > DAYLIGHT_BEGINS_TODAY) {
      std::fprintf(out, "Change to Daylight Saving Time in %d days\n",
                   code - DAYLIGHT_BEGINS_TODAY);
    }
  } else if (code > STANDARD_BEGINS_TODAY && code <= DAYLIGHT_IN_FORCE) {
    std::fputs("Daylight Saving Time now in effect\n", out);
    if (code != DAYLIGHT_IN_FORCE) {
      std::fprintf(out, "Change to Standard Time in %d days\n", code - STANDARD_BEGINS_TODAY);
    }
  } else if (code == STANDARD_BEGINS_TODAY) {
    std::fputs("Standard time begins at 2am today\n", out);
  } else if (code == DAYLIGHT_BEGINS_TODAY) {
    std::fputs("Daylight Saving Time begins at 2am today\n", out);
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
  std::fputs(reply_text, out);
  print_daylight_announcement(out, reply.daylight_code);
  print_leap_announcement(out, reply.leap_code);
  std::fprintf(out, "New time is: %d %02d-%02d-%02d %02d:%02d:%02d %d\n", setting.weekday,
               setting.day, setting.month, setting.year, setting.hours, setting.minutes,
               setting.seconds, setting.timezone / MINUTES_PER_HOUR);
}

}  // namespace tarnvale
