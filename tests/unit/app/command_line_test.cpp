/*
 * Feeds argument lists to parse_command_line and checks which outcome comes back: run with its
 * options filled in, usage, or a server name too long to hold. The two parameterised suites go
 * through parse, which builds the argv, while the overlong name has a test with an argv of its
 * own. The usage text is checked apart from parsing, against the model's copy.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/command_line_model.h"
#include "tests/support.h"

namespace tarnvale {
namespace {

// Offsets are minutes to add to local time to reach UTC, so west of Greenwich is positive: 8 hours
// west is 480, India is -330.
struct Expected {
  std::int16_t standard;
  std::int16_t daylight;
  std::string standard_tz;
  std::string daylight_tz;
  bool verbose;
  std::string server;
};

struct ParseCase {
  std::vector<std::string> arguments;
  Expected expected;
};

// The argv only borrows the characters of the strings in arguments, so those strings must stay
// alive and unchanged until the parser returns.
CommandLine parse(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"tarnvale"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

std::string text_of(std::size_t length, char c) {
  return std::string(length, c);
}

class ParsesOptions : public ::testing::TestWithParam<ParseCase> {};

// The outcome is asserted first, so a list that ends in usage stops here instead of adding a
// failure for each option.
TEST_P(ParsesOptions, IntoRunOptions) {
  const CommandLine result = parse(GetParam().arguments);
  const Expected& expected = GetParam().expected;
  ASSERT_EQ(result.outcome, CommandLineOutcome::run);
  EXPECT_EQ(result.options.standard_offset, expected.standard);
  EXPECT_EQ(result.options.daylight_offset, expected.daylight);
  EXPECT_EQ(result.options.standard_tz, expected.standard_tz);
  EXPECT_EQ(result.options.daylight_tz, expected.daylight_tz);
  EXPECT_EQ(result.options.verbose, expected.verbose);
  EXPECT_EQ(result.options.server_name, expected.server);
}

// The server expected whenever a list names none; an empty argument does count as a name and
// replaces it.
const std::string NIST = "time.nist.gov";
// The longest time zone string that is kept. One character more and the string is dropped, which
// leaves any earlier one in force.
const std::string TZ131 = text_of(131, 'Z');
const std::string TZ132 = text_of(132, 'Y');

// Counts from -24 to 24 are hours, so 8 gives 8 * 60 = 480; others are minutes, except 25, which
// gives 0. The count is first cut to 16 bits: 65561 - 65536 = 25, hence 0. A list without -d gets
// the standard offset for daylight too, while -d alone leaves standard at 0. A repeated option
// replaces the offset, but its string changes only if a comma follows: "-s7" keeps PST and "-s7,"
// clears it.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParsesOptions,
    ::testing::Values(
        ParseCase{{"-s8,PST", "-d7,PDT"}, {480, 420, "PST", "PDT", false, NIST}},
        ParseCase{{"-s8"}, {480, 480, "", "", false, NIST}},
        ParseCase{{"-s"}, {0, 0, "", "", false, NIST}},
        ParseCase{{"-s,EST5"}, {0, 0, "EST5", "", false, NIST}},
        ParseCase{{"-s", "8"}, {0, 0, "", "", false, "8"}},
        ParseCase{{"/s8"}, {0, 0, "", "", false, "/s8"}},
        ParseCase{{"-s25"}, {0, 0, "", "", false, NIST}},
        ParseCase{{"-s65561"}, {0, 0, "", "", false, NIST}},  // 65536 + 25
        ParseCase{{"-s24"}, {1440, 1440, "", "", false, NIST}},
        ParseCase{{"-s26"}, {26, 26, "", "", false, NIST}},
        ParseCase{{"-s330"}, {330, 330, "", "", false, NIST}},
        ParseCase{{"-s-5"}, {-300, -300, "", "", false, NIST}},
        ParseCase{{"-s+3"}, {180, 180, "", "", false, NIST}},
        ParseCase{{"-s 7"}, {420, 420, "", "", false, NIST}},   // leading blank skipped
        ParseCase{{"-s8x9"}, {480, 480, "", "", false, NIST}},  // digits up to the first non-digit
        ParseCase{{"-sx"}, {0, 0, "", "", false, NIST}},
        ParseCase{{"-s+"}, {0, 0, "", "", false, NIST}},  // a sign alone reads as 0
        ParseCase{{"-s-"}, {0, 0, "", "", false, NIST}},
        ParseCase{{"-s65544"}, {480, 480, "", "", false, NIST}},    // 65536 + 8
        ParseCase{{"-s-24"}, {-1440, -1440, "", "", false, NIST}},  // the last count of hours
        // Below -24, minutes: a half or quarter hour east of Greenwich.
        ParseCase{{"-s-25"}, {-25, -25, "", "", false, NIST}},
        ParseCase{{"-s-330"}, {-330, -330, "", "", false, NIST}},  // India
        ParseCase{{"-s-570"}, {-570, -570, "", "", false, NIST}},  // central Australia
        ParseCase{{"-s-1000"}, {-1000, -1000, "", "", false, NIST}},
        ParseCase{{"-s65206"}, {-330, -330, "", "", false, NIST}},  // 65536 - 330
        ParseCase{{"-d-330"}, {0, -330, "", "", false, NIST}},
        ParseCase{{"-s32768"}, {-32768, -32768, "", "", false, NIST}},  // -32768 in 16 bits
        ParseCase{{"-d7"}, {0, 420, "", "", false, NIST}},
        ParseCase{{"-v"}, {0, 0, "", "", true, NIST}},
        ParseCase{{"-vfoo"}, {0, 0, "", "", true, NIST}},
        ParseCase{{"host.example"}, {0, 0, "", "", false, "host.example"}},
        ParseCase{{"first", "second"}, {0, 0, "", "", false, "first"}},
        ParseCase{{""}, {0, 0, "", "", false, ""}},
        ParseCase{{"-s8,EST5EDT,M3.2.0,M11.1.0"},
                  {480, 480, "EST5EDT,M3.2.0,M11.1.0", "", false, NIST}},
        ParseCase{{"-s8, PST "}, {480, 480, " PST ", "", false, NIST}},
        ParseCase{{"-s8," + TZ131}, {480, 480, TZ131, "", false, NIST}},
        ParseCase{{"-s8,PST", "-s7," + TZ132}, {420, 420, "PST", "", false, NIST}},
        ParseCase{{"-s8,PST", "-s7"}, {420, 420, "PST", "", false, NIST}},
        ParseCase{{"-s8,PST", "-s7,"}, {420, 420, "", "", false, NIST}},
        ParseCase{{"-d7,PDT", "-d6,X"}, {0, 360, "", "X", false, NIST}},
        ParseCase{{"-s8", "-v", "a.example", "-d7"}, {480, 420, "", "", true, "a.example"}},
        ParseCase{{text_of(63, 'h')}, {0, 0, "", "", false, text_of(63, 'h')}}));

class ShowsUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ShowsUsage, WhenArgumentsAreAbsentOrWrong) {
  EXPECT_EQ(parse(GetParam()).outcome, CommandLineOutcome::usage);
}

// One wrong option decides the outcome wherever it stands, before or after valid arguments. In the
// last list it also comes ahead of a 64-character name, so usage wins over the complaint about
// length.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ShowsUsage,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-?"},
                      std::vector<std::string>{"-"}, std::vector<std::string>{"-V"},
                      std::vector<std::string>{"-S8"}, std::vector<std::string>{"-s8", "-x"},
                      std::vector<std::string>{"-x", "-s8"},
                      std::vector<std::string>{"a.example", "-x"},
                      std::vector<std::string>{"-x", text_of(64, 'h')}));

// 64 characters is one more than the longest name the table above accepts. The valid name that
// follows must not rescue the run, and the refused name has to come back whole for the message.
TEST(CommandLine, RefusesAServerNameTooLongToHoldInsteadOfTruncatingIt) {
  const std::string name = text_of(64, 'h');
  const char* argv[] = {"tarnvale", "-s8", name.c_str(), "short.example"};
  const CommandLine result = parse_command_line(4, argv);
  EXPECT_EQ(result.outcome, CommandLineOutcome::server_name_too_long);
  EXPECT_EQ(result.overlong_server_name, name);
}

TEST(CommandLine, UsageTextIsWrittenByteForByte) {
  testing::MemoryStream out;
  print_usage(out.file());
  EXPECT_EQ(out.text(), model::usage_text());
}

}  // namespace
}  // namespace tarnvale
