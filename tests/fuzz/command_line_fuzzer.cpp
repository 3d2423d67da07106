// Arbitrary argument vectors (zero bytes separate the arguments) through the
// command line, compared field by field, and in its usage decision, with the
// model of the command-line rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/model/command_line_model.h"

namespace {

using tarnvale::fuzzing::check;

// Each zero byte closes one argument and opens the next, so n zero bytes give n + 1 arguments:
// "a\0\0b" becomes "a", "" and "b", and empty input becomes one empty argument. No argument can
// hold a zero byte, so c_str() later passes each one whole.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments = split_arguments(data, size);
  // The parser gets the program name at index 0, while the model gets only the arguments after it.
  // The pointers added below point into arguments, which must stay unchanged and alive while argv
  // is in use.
  std::vector<const char*> argv{"tarnvale"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  const tarnvale::CommandLine result =
      tarnvale::parse_command_line(static_cast<int>(argv.size()), argv.data());
  const tarnvale::model::Options expected = tarnvale::model::options_of(arguments);
  // Comparing the two truth values catches both a missing usage text and a needless one.
  check((result.outcome == tarnvale::CommandLineOutcome::usage) == expected.usage,
        "the usage text exactly when the model says so");
  if (expected.usage) {
    return 0;
  }
  const tarnvale::RunOptions& options = result.options;
  check(options.standard_offset == expected.standard_offset, "standard offset");
  check(options.daylight_offset == expected.daylight_offset, "daylight offset");
  check(expected.standard_tz == options.standard_tz, "standard string");
  check(expected.daylight_tz == options.daylight_tz, "daylight string");
  check(options.verbose == expected.verbose, "verbose");
  check(options.server_given == expected.server_given, "server given");
  // An overlong name changes only the outcome and where the name is reported; the offsets, strings
  // and flags above must match either way.
  if (expected.name_too_long) {
    check(result.outcome == tarnvale::CommandLineOutcome::server_name_too_long, "refused name");
    check(expected.server == result.overlong_server_name, "refused name as given");
  } else {
    check(result.outcome == tarnvale::CommandLineOutcome::run, "runs");
    check(expected.server == options.server_name, "server name whole");
  }
  return 0;
}
