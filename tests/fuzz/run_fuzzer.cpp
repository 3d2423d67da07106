// The whole program through run, on the doubles: fuzzed arguments, reply,
// environment and CONFIG.SYS, and a network or clock that may refuse. The
// clock is set exactly once, exactly when all ten fields scan and the
// health field is 0, with the model's record, which names the server's
// second; the exit status follows the rules (75 for an unhealthy server;
// the rewrite here never fails, so never 73); the rewrite runs exactly when
// the run reaches its last step with a non-empty string for the season;
// CONFIG.SYS, at the path the boot drive names, ends as the text model
// rewrites it or unchanged (TZ already the string, no boot drive, a backup
// in the way); and standard output and standard error are the models'
// texts, byte for byte.
//
// Input: flags (bit 0 the clock refuses, bit 1 no host, bit 2 no
// connection, bit 3 no reply, bit 4 a backup there, bits 5-6 the byte past
// each read of CONFIG.SYS, bit 7 reads of a few bytes), then sections split
// by 0xff: the arguments (split by zero bytes), the reply, the environment
// (split by zero bytes) and CONFIG.SYS.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/datetime.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/model/command_line_model.h"
#include "tests/model/daytime_model.h"
#include "tests/model/dos_text_model.h"
#include "tests/support.h"

namespace {

using tarnvale::fuzzing::check;
namespace model = tarnvale::model;

constexpr std::uint8_t SECTION_END = 0xff;
constexpr std::size_t SHORT_READS = 7;
constexpr std::size_t RECEIVED_AT_MOST = 1023;

std::vector<std::string> sections_of(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> sections(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == SECTION_END && sections.size() < 4) {
      sections.emplace_back();
    } else {
      sections.back() += static_cast<char>(data[i]);
    }
  }
  sections.resize(4);
  return sections;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == '\0') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The value of the first entry named `name` (A-Z in any case), or null.
const std::string* lookup(const std::vector<std::string>& environment, const std::string& name,
                          std::string& value) {
  for (const std::string& entry : environment) {
    const std::size_t equals = entry.find('=');
    if (equals != name.size()) {
      continue;
    }
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char c = entry[i];
      if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      }
      same = c == name[i];
    }
    if (same) {
      value = entry.substr(equals + 1);
      return &value;
    }
  }
  return nullptr;
}

// The names the double gives the paths of a boot drive.
std::string config_name(const std::string& boot_drive) {
  return tarnvale::testing::fake_name((boot_drive.substr(0, 2) + "\\CONFIG.SYS").c_str());
}

std::string backup_name(const std::string& config) {
  return config.substr(0, config.size() - 3) + "snt";
}

// The text the program scans: what one receive gives, up to a zero byte.
std::string received_text(const std::string& reply) {
  const std::string received = reply.substr(0, RECEIVED_AT_MOST);
  return received.substr(0, received.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const std::uint8_t flags = data[0];
  const bool clock_refuses = (flags & 1U) != 0;
  const bool no_host = (flags & 2U) != 0;
  const bool no_connection = (flags & 4U) != 0;
  const bool no_reply = (flags & 8U) != 0;
  const bool backup_there = (flags & 16U) != 0;
  const std::vector<std::string> sections = sections_of(data + 1, size - 1);
  std::vector<std::string> arguments = split(sections[0]);
  if (sections[0].empty()) {
    arguments.clear();
  }
  const std::string& reply = sections[1];
  std::vector<std::string> environment = split(sections[2]);
  if (sections[2].empty()) {
    environment.clear();
  }
  const std::string& original = sections[3];
  std::string tz;
  std::string drive;
  const bool tz_set = lookup(environment, "TZ", tz) != nullptr;
  const bool drive_given = lookup(environment, "SYSTEM_INI", drive) != nullptr ||
                           lookup(environment, "GLOSSARY", drive) != nullptr;
  const std::string config = config_name(drive);

  tarnvale::testing::FakePlatform platform;
  platform.clock.result = clock_refuses ? EPERM : 0;
  if (no_host) {
    platform.network.host.reset();
  }
  platform.network.connect_error = no_connection ? ECONNREFUSED : 0;
  if (!no_reply) {
    platform.network.reply = reply;
  }
  platform.process.environment_entries = environment;
  platform.files.put(config, original);
  platform.files.fill_after_read = tarnvale::fuzzing::past_the_read(flags >> 5U);
  if ((flags & 128U) != 0) {
    platform.files.read_block = SHORT_READS;
  }
  if (backup_there) {
    platform.files.put(backup_name(config), "an earlier backup\r\n");
  }

  std::vector<const char*> argv{"tarnvale"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  tarnvale::testing::MemoryStream out;
  tarnvale::testing::MemoryStream err;
  const int status = tarnvale::run(static_cast<int>(argv.size()), argv.data(), platform.parts(),
                                   out.file(), err.file());

  // What the rules say of this run.
  const model::Options options = model::options_of(arguments);
  const std::string text = received_text(reply);
  const model::Reply scanned = model::scanned(text.c_str());
  int expected_status = 0;
  std::string expected_out;
  std::string expected_err;
  bool reaches_the_end = false;
  if (options.usage) {
    expected_out = model::usage_text();
  } else if (options.name_too_long || no_host) {
    expected_status = 1;
    expected_out = "Can't find address for server " + options.server + "\n";
  } else if (no_connection) {
    expected_status = 255;
    expected_err = "Failed to connect to time server: 51\n";
  } else if (no_reply || reply.empty()) {
    expected_status = 255;
    expected_err = "No response from NIST server.\n";
  } else if (scanned.fields < 10) {
    expected_status = 255;
    expected_err = "Unrecognised reply from time server.\n";
  } else {
    reaches_the_end = true;
  }

  const bool clock_set = reaches_the_end && scanned.value[9] == 0;
  check(platform.clock.set.size() == (clock_set ? 1U : 0U), "the clock set once, when healthy");
  std::string chosen;
  if (reaches_the_end) {
    const std::uint32_t seconds = model::seconds_of(scanned);
    const std::int16_t offset = model::offset_in_force(
        scanned.value[7], seconds, options.standard_offset, options.daylight_offset);
    const model::LocalTime local = model::local_time(seconds, offset);
    if (clock_set) {
      const tarnvale::DATETIME& set = platform.clock.set[0];
      check(set.hours == local.hours && set.minutes == local.minutes &&
                set.seconds == local.seconds && set.day == local.day && set.month == local.month &&
                set.year == local.year && set.weekday == local.weekday && set.timezone == offset,
            "the clock set to the model's local record");
      const std::uint32_t utc = tarnvale::utc_seconds_of(set);
      check(utc == model::utc_seconds(set.year, set.month, set.day, set.hours, set.minutes,
                                      set.seconds, set.timezone),
            "the record names the model's UTC second");
      check(utc == seconds, "the clock set to the server's second");
    }
    if (scanned.value[9] != 0) {
      expected_status = 75;
      expected_out = "Server is not healthy, time not set.";
    } else if (clock_refuses) {
      expected_status = 2;
      expected_err = std::string("Unable to set the system clock: ") + std::strerror(EPERM) + "\n";
    }
    if (options.verbose) {
      expected_out += model::report(text.c_str(), scanned, local, offset);
    }
    chosen = offset == options.standard_offset ? options.standard_tz : options.daylight_tz;
  }
  check(status == expected_status, "the exit status the rules give");
  check(out.text() == expected_out, "standard output, byte for byte");
  check(err.text() == expected_err, "standard error, byte for byte");

  const bool rewrite_runs = !chosen.empty();
  check((platform.process.environment_reads > 0) == rewrite_runs,
        "the rewrite runs when the season's string is not empty");
  const bool opens = rewrite_runs && (!tz_set || tz != chosen) && drive_given;
  check(!platform.log.starting("open_for_reading").empty() == opens,
        "CONFIG.SYS opened when TZ differs and a boot drive is named");
  const std::string expected_config =
      opens && !backup_there ? model::rewritten(original, chosen) : original;
  check(platform.files.data(config) == expected_config, "CONFIG.SYS as the text model has it");
  return 0;
}
