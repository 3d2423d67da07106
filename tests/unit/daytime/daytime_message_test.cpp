/*
 * Feeds literal reply texts to the scan that splits them into ten integers, and hand-filled
 * replies to the function that turns a date and time into seconds. The two halves don't depend on
 * each other: the seconds cases set the fields directly, without scanning. Scan cases compare both
 * the count of assigned fields and the whole reply, so a scan that stops early must also leave the
 * later fields at 0.
 */
#include "daytime/daytime_message.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvale {
namespace {

struct ScanCase {
  const char* name;
  // A std::string rather than a char pointer, so that a case can carry a zero byte inside its
  // text.
  std::string text;
  int fields;
  DaytimeReply expected;  // the fields not scanned stay 0
};

class ScansReply : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScansReply, AsTheFormattedScanWould) {
  const ScannedReply scanned = scan_daytime_reply(GetParam().text.c_str());
  EXPECT_EQ(scanned.fields_assigned, GetParam().fields);
  EXPECT_EQ(scanned.reply, GetParam().expected);
}

// A number skips blanks before it, but a literal '-' or ':' does not, so "14 :" stops after the
// hour while "14: 5" goes on. Fields after the first are cut at two characters where a separator
// follows: "123:05" gives hour 12, then the colon meets '3' and the count stays 5. A sign uses up
// one of the two, so "-12:" gives -1 and stops at '2'. Values wrap modulo 2 to the 32: 4294967297
// becomes 1, and -2147483649 becomes 2147483647. The explicit length 32 keeps the bytes behind the
// embedded zero in the string.
INSTANTIATE_TEST_SUITE_P(
    DaytimeMessage, ScansReply,
    ::testing::Values(ScanCase{"NistLine",
                               "\n54180 07-03-21 14:05:09 50 0 0 123.4 UTC(NIST) *\n",
                               10,
                               {54180, 7, 3, 21, 14, 5, 9, 50, 0, 0}},
                      ScanCase{"CrLfAndTabs",
                               "\r\n54180\t07-03-21  14:05:09\t1 2 3\r\n",
                               10,
                               {54180, 7, 3, 21, 14, 5, 9, 1, 2, 3}},
                      ScanCase{"ThreeDigitHour",
                               "\n54180 07-03-21 123:05:09 50 0 0\n",
                               5,
                               {54180, 7, 3, 21, 12, 0, 0, 0, 0, 0}},
                      ScanCase{"FourDigitYear",
                               "\n54180 2007-03-21 14:05:09 50 0 0\n",
                               2,
                               {54180, 20, 0, 0, 0, 0, 0, 0, 0, 0}},
                      ScanCase{"BlankBeforeColon",
                               "\n54180 07-03-21 14 :05:09 50 0 0\n",
                               5,
                               {54180, 7, 3, 21, 14, 0, 0, 0, 0, 0}},
                      ScanCase{"BlankAfterColonIsSkipped",
                               "\n54180 07-03-21 14: 5: 9 50 0 0\n",
                               10,
                               {54180, 7, 3, 21, 14, 5, 9, 50, 0, 0}},
                      ScanCase{"SignCountsInTwoDigits",
                               "\n54180 -7-+3-21 14:05:09 -5 0 0\n",
                               10,
                               {54180, -7, 3, 21, 14, 5, 9, -5, 0, 0}},
                      ScanCase{"SignAndOneDigitFillATwoCharacterField",
                               "\n54180 07-03-21 -5:05:09 50 0 0\n",
                               10,
                               {54180, 7, 3, 21, -5, 5, 9, 50, 0, 0}},
                      ScanCase{"SignAndTwoDigitsOverrunATwoCharacterField",
                               "\n54180 07-03-21 -12:05:09 50 0 0\n",
                               5,
                               {54180, 7, 3, 21, -1, 0, 0, 0, 0, 0}},
                      ScanCase{"SignAlone",
                               "\n54180 07-03-21 14:05:09 - 0 0\n",
                               7,
                               {54180, 7, 3, 21, 14, 5, 9, 0, 0, 0}},
                      ScanCase{"SignWithoutDigitInTwoDigits",
                               "\n54180 07-+-21 14:05:09 50 0 0\n",
                               2,
                               {54180, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
                      ScanCase{"OverflowWraps",
                               "4294967297 07-03-21 14:05:09 -2147483649 0 0",
                               10,
                               {1, 7, 3, 21, 14, 5, 9, 2147483647, 0, 0}},
                      ScanCase{"ZeroByteEndsText",
                               std::string("\n54180 07-03-21 14:05:09 50\0 0 0", 32),
                               8,
                               {54180, 7, 3, 21, 14, 5, 9, 50, 0, 0}},
                      ScanCase{"CtimeLine", "Mon Dec 21 22:54:13 2026\r\n", 0, {}},
                      ScanCase{"Empty", "", 0, {}},
                      ScanCase{"StopsAfterFifthField",
                               "\n54180 07-03-21 14",
                               5,
                               {54180, 7, 3, 21, 14, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DaytimeMessage, EveryTruncatedPrefixOfAGoodReplyScansFewerThanTenFields) {
  const std::string good = "\n61396 26-12-22 03:56:04 00 0 0 649.2 UTC(NIST) *\n";
  // The tenth field is the single '0' just before this position. Any shorter prefix lacks that
  // digit and so can't reach ten fields. With a two-digit tenth field, a cut between its digits
  // would still scan ten and the loop would fail.
  const std::size_t health_end = good.find(" 649.2");
  for (std::size_t length = 0; length < health_end; ++length) {
    const std::string prefix = good.substr(0, length);
    EXPECT_LT(scan_daytime_reply(prefix.c_str()).fields_assigned, DAYTIME_FIELD_COUNT)
        << "prefix of " << length << " bytes";
  }
  // The cut right behind the tenth digit already counts as complete; the text from " 649.2" on
  // isn't needed.
  EXPECT_EQ(scan_daytime_reply(good.substr(0, health_end).c_str()).fields_assigned, 10);
}

struct SecondsCase {
  std::int32_t mjd, hour, minute, second;
  // Unsigned, because the expected values use the full 32 bits, up to 4294967295.
  std::uint32_t expected;
};

class ReplySeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(ReplySeconds, CountFromTheEpochModulo2To32) {
  DaytimeReply reply;
  reply.mjd = GetParam().mjd;
  reply.hour = GetParam().hour;
  reply.minute = GetParam().minute;
  reply.second = GetParam().second;
  reply.year = 99;  // disagrees with mjd: no effect
  reply.month = 12;
  reply.day = 31;
  EXPECT_EQ(reply_seconds(reply), GetParam().expected);
}

// Day 40587 is the zero point. For 54180 14:05:09, 13593 days of 86400 seconds make 1174435200,
// and 50709 seconds of the day bring it to 1174485909. The day before the zero point wraps to 2 to
// the 32 minus 86400. The last two cases sit on either side of the upper wrap. Second 60 is simply
// added, so 23:59:60 equals the next midnight.
INSTANTIATE_TEST_SUITE_P(DaytimeMessage, ReplySeconds,
                         ::testing::Values(SecondsCase{40587, 0, 0, 0, 0},
                                           SecondsCase{40588, 0, 0, 0, 86400},
                                           SecondsCase{40587, 1, 0, 0, 3600},
                                           SecondsCase{40587, 23, 59, 60, 86400},
                                           SecondsCase{54180, 14, 5, 9, 1174485909},
                                           SecondsCase{40586, 0, 0, 0, 4294880896U},
                                           SecondsCase{90297, 6, 28, 15, 4294967295U},
                                           SecondsCase{90297, 6, 28, 16, 0}));

}  // namespace
}  // namespace tarnvale
