/*
 * Runs check_arguments over seven argument lists and checks both answers for each: the returned
 * status, and a stream that stays empty for status 0 and otherwise holds exactly the one refusal
 * line.
 */
#include "app/check_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support.h"

namespace tarnvale {
namespace {

struct ArgumentsCase {
  std::vector<const char*> arguments;
  int status;
};

TEST(CheckArguments, PassesWhatTheProgramRunsWithAndNamesTheSettingsOtherwise) {
  const std::string refused =
      "tarnvale: TARNVALE_ARGS (from a drop-in or /etc/default/tarnvale) is not a valid command "
      "line\n";
  const ArgumentsCase cases[] = {
      {{"-s8,PST", "-d7,PDT"}, 0}, {{"-s8"}, 0}, {{"time.example"}, 0}, {{}, 1}, {{"-S8,PST"}, 1},
      {{"-s8", "-x"}, 1},          {{"-"}, 1}};
  for (const ArgumentsCase& c : cases) {
    // Slot 0 stands where a program name would, so the empty list still passes an argc of 1.
    std::vector<const char*> argv{"/etc/default/tarnvale"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    testing::MemoryStream out;
    EXPECT_EQ(check_arguments(static_cast<int>(argv.size()), argv.data(), out.file()), c.status)
        << argv.size();
    EXPECT_EQ(out.text(), c.status == 0 ? "" : refused) << argv.size();
  }
}

}  // namespace
}  // namespace tarnvale
