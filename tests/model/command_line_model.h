// The command-line rules, written apart from the program, for the fuzz
// targets to compare it with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnvale::model {

struct Options {
  bool usage = false;          // the usage text, status 0
  bool name_too_long = false;  // a server name of more than 63 characters
  std::int16_t standard_offset = 0;
  std::int16_t daylight_offset = 0;
  std::string standard_tz;
  std::string daylight_tz;
  bool verbose = false;
  bool server_given = false;
  std::string server;  // as given, or the default server
};

// The options of the arguments after the program's name.
Options options_of(const std::vector<std::string>& arguments);

// What the usage text writes, byte for byte.
std::string usage_text();

}  // namespace tarnvale::model
