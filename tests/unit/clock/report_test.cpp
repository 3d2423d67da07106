/*
 * Compares the printed report with complete expected texts or with parts cut out of it. The report
 * consists of a heading, the server's message, lines on daylight time and leap seconds, and the
 * new time. The clock setting is fixed in report_for except for its offset, so a case varies only
 * the codes, the offset or the message, and each table checks one part of the output.
 */
#include "clock/report.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace tarnvale {
namespace {

std::string report_for(std::int32_t daylight_code, std::int32_t leap_code, std::int16_t timezone,
                       const char* text = "\nTEXT\n") {
  DaytimeReply reply;
  reply.daylight_code = daylight_code;
  reply.leap_code = leap_code;
  // The offset does not shift the other fields here: the time stays 06:05:09 whatever timezone
  // says, which lets the offset cases expect the same clock time.
  const ClockSetting setting{6, 5, 9, 0, 21, 3, 2007, timezone, 3};
  testing::MemoryStream out;
  print_report(out.file(), text, reply, setting);
  return out.text();
}

// The lines between the echoed text and the "New time is:" line.
std::string announcements(std::int32_t daylight_code, std::int32_t leap_code) {
  const std::string report = report_for(daylight_code, leap_code, 480);
  // 5 is the length of "TEXT\n", so start lies just behind the echo.
  const std::size_t start = report.find("TEXT\n") + 5;
  return report.substr(start, report.find("New time is:") - start);
}

TEST(Report, IsWrittenByteForByte) {
  EXPECT_EQ(report_for(50, 0, 480, testing::sample_reply().c_str()),
            "Time message received:\n"
            "                        D  L\n"
            " MJD  YY MM DD HH MM SS ST S H  Adv.\n"
            "54180 07-03-21 14:05:09 50 0 0 612.2 UTC(NIST) *\n"
            "Daylight Saving Time now in effect\n"
            "New time is: 3 21-03-2007 06:05:09 8\n");
}

// received travels as a C string, so a zero byte would end it early. echoed has the same length,
// one character for each byte.
struct EchoCase {
  const char* name;
  std::string received;
  std::string echoed;
};

class EchoesTheMessage : public ::testing::TestWithParam<EchoCase> {};

// Whatever the server sends, nothing reaches the terminal as a command.
TEST_P(EchoesTheMessage, SafelyForATerminal) {
  const std::string report = report_for(50, 0, 480, GetParam().received.c_str());
  EXPECT_EQ(report,
            "Time message received:\n"
            "                        D  L\n"
            " MJD  YY MM DD HH MM SS ST S H  Adv." +
                GetParam().echoed +
                "Daylight Saving Time now in effect\n"
                "New time is: 3 21-03-2007 06:05:09 8\n");
}

// "\n" + text + "\n", built by appending: GCC 12 at -O3 warns wrongly about
// the operator+ chain.
std::string on_its_line(const std::string& text) {
  std::string line(1, '\n');
  line.append(text);
  line.push_back('\n');
  return line;
}

std::string all_high_bytes() {
  std::string bytes;
  // An int counter can pass 0xff and end the loop, which an 8-bit one could not.
  for (int c = 0x80; c <= 0xff; ++c) {
    bytes += static_cast<char>(c);
  }
  return bytes;
}

// Tab and line feed pass, and a carriage return passes only directly before a line feed:
// "fake\rreal" becomes "fake?real", and one at the very end is replaced too. The other control
// bytes tried here, DEL and the bytes from 0x80 up turn into one question mark each, so \x1b[2J
// prints as ?[2J and 128 high bytes give 128 marks.
INSTANTIATE_TEST_SUITE_P(
    Report, EchoesTheMessage,
    ::testing::Values(
        EchoCase{"NistLineUnchanged", testing::sample_reply(), testing::sample_reply()},
        EchoCase{"CrLfEnd", "\r\nA\tB\r\n", "\r\nA\tB\r\n"},
        EchoCase{"TitleSequence", "\nA\x1b]0;owned\x07\n", "\nA?]0;owned?\n"},
        EchoCase{"ClearScreen", "\n\x1b[2JB\n", "\n?[2JB\n"},
        EchoCase{"LoneCarriageReturn", "\nfake\rreal\n", "\nfake?real\n"},
        EchoCase{"CarriageReturnAtTheEnd", "\nA\r", "\nA?"},
        EchoCase{"Delete", "\nA\x7f\n", "\nA?\n"},
        EchoCase{"OtherControls", "\n\x01\x08\x0b\x0c\n", "\n????\n"},
        EchoCase{"HighBytes", on_its_line(all_high_bytes()), on_its_line(std::string(0x80, '?'))}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnnouncementCase {
  std::int32_t daylight_code;
  std::int32_t leap_code;
  const char* expected;
};

class Announces : public ::testing::TestWithParam<AnnouncementCase> {};

TEST_P(Announces, WhatTheServerAnnounced) {
  EXPECT_EQ(announcements(GetParam().daylight_code, GetParam().leap_code), GetParam().expected);
}

// Days to a change are the code less 51 or less 1: 53 gives 2, 150 gives 99, 49 gives 48. Codes 51
// and 1 replace the line on the time in effect, and a negative code prints none. Leap code 1
// announces an added second, 2 a dropped one and 3 nothing.
INSTANTIATE_TEST_SUITE_P(
    Report, Announces,
    ::testing::Values(
        AnnouncementCase{0, 0, "Standard Time now in effect\n"},
        AnnouncementCase{53, 0,
                         "Standard Time now in effect\nChange to Daylight Saving Time in 2 days\n"},
        AnnouncementCase{52, 0,
                         "Standard Time now in effect\nChange to Daylight Saving Time in 1 days\n"},
        AnnouncementCase{150, 0,
                         "Standard Time now in effect\n"
                         "Change to Daylight Saving Time in 99 days\n"},
        AnnouncementCase{51, 0, "Daylight Saving Time begins at 2am today\n"},
        AnnouncementCase{50, 0, "Daylight Saving Time now in effect\n"},
        AnnouncementCase{
            49, 0, "Daylight Saving Time now in effect\nChange to Standard Time in 48 days\n"},
        AnnouncementCase{2, 0,
                         "Daylight Saving Time now in effect\nChange to Standard Time in 1 days\n"},
        AnnouncementCase{1, 0, "Standard time begins at 2am today\n"}, AnnouncementCase{-5, 0, ""},
        AnnouncementCase{-5, 1, "Leap Second to be added at end of month\n"},
        AnnouncementCase{0, 2,
                         "Standard Time now in effect\nSecond to be dropped at end of month\n"},
        AnnouncementCase{-1, 3, ""}));

struct TimezoneCase {
  std::int16_t timezone;
  const char* last_line;
};

class ShowsTimezoneInHours : public ::testing::TestWithParam<TimezoneCase> {};

TEST_P(ShowsTimezoneInHours, TruncatedTowardZero) {
  const std::string report = report_for(0, 0, GetParam().timezone);
  EXPECT_EQ(report.substr(report.find("New time is:")), GetParam().last_line);
}

// 330 / 60 is 5.5 and shows as 5; -330 shows as -5 rather than -6, and 59 minutes as 0.
INSTANTIATE_TEST_SUITE_P(
    Report, ShowsTimezoneInHours,
    ::testing::Values(TimezoneCase{330, "New time is: 3 21-03-2007 06:05:09 5\n"},
                      TimezoneCase{-330, "New time is: 3 21-03-2007 06:05:09 -5\n"},
                      TimezoneCase{-60, "New time is: 3 21-03-2007 06:05:09 -1\n"},
                      TimezoneCase{59, "New time is: 3 21-03-2007 06:05:09 0\n"}));

}  // namespace
}  // namespace tarnvale
