// Arbitrary argument vectors (zero bytes separate the arguments) through the
// command line. The offsets must be ones the hours-or-minutes rule can give,
// the strings must fit, and a server name is never truncated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using tarnvale::fuzzing::check;

// Every offset the rule can give: hours below 25 times 60 held in 16 bits,
// minutes from 26 up, and 0 for a value not given.
bool is_possible_offset(std::int16_t offset) {
  static const std::set<std::int16_t> from_hours = [] {
    std::set<std::int16_t> values;
    for (int hours = -32768; hours < 25; ++hours) {
      values.insert(static_cast<std::int16_t>(static_cast<std::uint16_t>(hours * 60)));
    }
    return values;
  }();
  return offset != tarnvale::OFFSET_NOT_GIVEN && (offset > 25 || from_hours.count(offset) != 0);
}

std::vector<std::string> split_arguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  return arguments;
}

// The first argument that is not an option, or null.
const std::string* first_server(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument[0] != '-') {
      return &argument;
    }
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments = split_arguments(data, size);
  std::vector<const char*> argv{"tarnvale"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  const tarnvale::CommandLine result =
      tarnvale::parse_command_line(static_cast<int>(argv.size()), argv.data());
  if (result.outcome == tarnvale::CommandLineOutcome::usage) {
    return 0;
  }
  const tarnvale::RunOptions& options = result.options;
  check(is_possible_offset(options.standard_offset), "standard offset from the rule");
  check(is_possible_offset(options.daylight_offset), "daylight offset from the rule");
  check(strnlen(options.standard_tz, sizeof(options.standard_tz)) <= 131, "standard string fits");
  check(strnlen(options.daylight_tz, sizeof(options.daylight_tz)) <= 131, "daylight string fits");
  const std::string* server = first_server(arguments);
  const std::string expected = server != nullptr ? *server : tarnvale::DEFAULT_SERVER;
  if (expected.size() > 63) {
    check(result.outcome == tarnvale::CommandLineOutcome::server_name_too_long, "refused name");
    check(expected == result.overlong_server_name, "refused name as given");
  } else {
    check(result.outcome == tarnvale::CommandLineOutcome::run, "runs");
    check(expected == options.server_name, "server name whole");
  }
  return 0;
}
