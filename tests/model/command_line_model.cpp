/*
 * Turns the arguments that follow the program's name into one Options record, and holds the usage
 * text for comparison with real output. Arguments are taken in order, and each -s or -d value is
 * split at its first comma into an offset and a TZ string. Defaults are filled in after the last
 * argument, since the daylight offset falls back on the standard one. One bad option is enough to
 * ask for the usage text, whatever else was given.
 */
#include "tests/model/command_line_model.h"

namespace tarnvale::model {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The offset option's number as strtol would read it, but held in 16 bits,
// then hours from -24 to 24, else minutes.
std::int16_t offset_of(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Reducing at each digit keeps the value below 65536 however long the number is: 65544 is held
    // as 8.
    value = (value * 10 + static_cast<std::uint64_t>(text[i] - '0')) % 65536;
  }
  // -5 becomes 65531 and reads as -5 once signed; the outer remainder brings 65536 back to 0 for
  // -0.
  const auto held = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(negative ? (65536 - value) % 65536 : value));
  // 8 becomes 480 minutes, while 300 stays 300. Text without digits arrives here as 0.
  return held >= -24 && held <= 24
             ? static_cast<std::int16_t>(static_cast<std::uint16_t>(held * 60))
             : held;
}

}  // namespace

Options options_of(const std::vector<std::string>& arguments) {
  Options options;
  // 25 marks an offset not given, so -s25 also ends as 0 and -d25 as the standard offset.
  std::int16_t standard = 25;
  std::int16_t daylight = 25;
  // bad is final: only nothing can move on to fine.
  enum { nothing, fine, bad } state = nothing;
  for (const std::string& argument : arguments) {
    if (!argument.empty() && argument[0] == '-') {
      const char letter = argument.size() > 1 ? argument[1] : '\0';
      if (letter != 's' && letter != 'd' && letter != 'v') {
        state = bad;
        continue;
      }
      if (letter != 'v') {
        const std::string value = argument.substr(2);
        const std::size_t comma = value.find(',');
        (letter == 's' ? standard : daylight) = offset_of(value.substr(0, comma));
        // A string over 131 characters is passed over, leaving the one from an earlier option, if
        // any; the offset before the comma still counts.
        if (comma != std::string::npos && value.size() - comma - 1 <= 131) {
          (letter == 's' ? options.standard_tz : options.daylight_tz) = value.substr(comma + 1);
        }
      } else {
        options.verbose = true;
      }
    } else if (options.server_given) {
      continue;
    } else {
      // An empty argument lands here too and counts as a server name, so the default does not
      // replace it.
      options.server_given = true;
      options.server = argument;
    }
    if (state == nothing) {
      state = fine;
    }
  }
  options.usage = state != fine;
  options.standard_offset = standard == 25 ? 0 : standard;
  options.daylight_offset = daylight == 25 ? options.standard_offset : daylight;
  if (!options.server_given) {
    options.server = "time.nist.gov";
  }
  options.name_too_long = options.server.size() > 63;
  return options;
}

std::string usage_text() {
  return "TARNVALE: V1.0 21-MAR-2007 by the tarnvale developers\n"
         "Usage: tarnvale [-sn] [-dn] [-v] [server]\n"
         "       -v - verbose output. Default outputs nothing\n"
         "       -sn[,str] - n specifies the offset from UTC for standard time\n"
         "                 - str specifies the TZ string for modifying CONFIG.SYS\n"
         "       -dn[,str] - n specifies the offset from UTC for daylight time\n"
         "                 - str specifies the TZ string for modifying CONFIG.SYS\n"
         "\n       At least one of the above arguments must be specified\n"
         "       The default server is time.nist.gov\n"
         "\nSets the local clock from the NIST time server using the Daytime Protcol\n"
         "(RFC867), and does NOT rely on (or use) the TZ environment variable. You must\n"
         "use the -s and -d arguments to specify your offset in hours (or minutes) from\n"
         "UCT. If you do not use daylight time, simply omit the -d argument. Information\n"
         "for when daylight time starts and ends is provided by the time server. For \n"
         "example, someone in California would use 'tarnvale -s8 -d7', or 'tarnvale\n"
         "-s8,PST -d7,PDT'. CONFIG.SYS will only be changed if the appropriate string\n"
         "is specified and if a change is necessary. The TZ environment variable is \n"
         "checked to see if a change is needed before checking CONFIG.SYS.";
}

}  // namespace tarnvale::model
