// The command line: tarnvale [-sn[,str]] [-dn[,str]] [-v] [server]
#pragma once

#include <cstdint>
#include <cstdio>

namespace tarnvale {

// An offset of 25 minutes cannot be expressed: 25 reads as "not given".
inline constexpr std::int16_t OFFSET_NOT_GIVEN = 25;
inline constexpr std::size_t TZ_STRING_SIZE = 132;   // at most 131 characters
inline constexpr std::size_t SERVER_NAME_SIZE = 64;  // at most 63 characters
inline constexpr char DEFAULT_SERVER[] = "time.nist.gov";

enum class ArgumentState { nothing_seen_yet, fine, bad_option };

struct RunOptions {
  std::int16_t standard_offset = OFFSET_NOT_GIVEN;  // minutes, positive west
  std::int16_t daylight_offset = OFFSET_NOT_GIVEN;
  char standard_tz[TZ_STRING_SIZE] = {};
  char daylight_tz[TZ_STRING_SIZE] = {};
  bool verbose = false;
  bool server_given = false;
  char server_name[SERVER_NAME_SIZE] = {};
  ArgumentState argument_state = ArgumentState::nothing_seen_yet;
};

enum class CommandLineOutcome {
  run,                   // options complete, go on
  usage,                 // arguments absent or wrong: usage text, status 0
  server_name_too_long,  // the name would not fit: never resolve a truncated one
};

struct CommandLine {
  CommandLineOutcome outcome = CommandLineOutcome::run;
  RunOptions options;
  const char* overlong_server_name = nullptr;  // the argument, when too long
};

// Examines argv[1..argc-1]. Writes nothing: the caller prints the usage text.
CommandLine parse_command_line(int argc, const char* const* argv);

// The usage text, to `out`, byte for byte: other programs read it.
void print_usage(std::FILE* out);

}  // namespace tarnvale
