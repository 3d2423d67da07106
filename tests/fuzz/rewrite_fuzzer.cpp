// Arbitrary CONFIG.SYS bytes and TZ string through the copy, on the in-memory
// disk, read in blocks of a fuzzed size. The copy must equal a plain character-by-
// character model of the text rules, have CR LF line ends and no Ctrl-Z.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fake/fake_files.h"
#include "tests/fuzz/fuzz_check.h"
#include "tzconfig/text_copy.h"

namespace {

using tarnvale::fuzzing::check;

constexpr std::size_t TZ_LIMIT = 131;

// Its own A-Z rule, not the program's.
bool is_tz_line(const std::string& piece) {
  static const char start[] = "SET TZ=";
  if (piece.size() < 7) {
    return false;
  }
  for (std::size_t i = 0; i < 7; ++i) {
    const char c = piece[i] >= 'a' && piece[i] <= 'z' ? static_cast<char>(piece[i] - 32) : piece[i];
    if (c != start[i]) {
      return false;
    }
  }
  return true;
}

// The text rules, one character at a time.
std::string model_copy(const std::string& in, const std::string& tz) {
  std::string out;
  std::size_t i = 0;
  for (;;) {
    std::string piece;
    while (piece.size() < 1023 && i < in.size()) {
      char c = in[i++];
      if (c == '\x1a') {
        break;
      }
      if (c == '\r') {
        if (i == in.size()) {
          break;
        }
        c = in[i++];
      }
      piece += c;
      if (c == '\n') {
        break;
      }
    }
    if (piece.empty()) {
      return out;
    }
    if (is_tz_line(piece)) {
      piece = "SET TZ=" + tz + "\n";
    }
    for (char c : piece) {
      if (c == '\n') {
        out += "\r\n";
      } else if (c != '\x1a') {
        out += c;
      }
    }
  }
}

void check_line_ends(const std::string& out) {
  check(out.find('\x1a') == std::string::npos, "no Ctrl-Z written");
  for (std::size_t i = out.find('\n'); i != std::string::npos; i = out.find('\n', i + 1)) {
    check(i > 0 && out[i - 1] == '\r', "every line feed after a carriage return");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::size_t block = 1 + data[0] * 37U;
  const std::size_t tz_length = std::min<std::size_t>(data[1], size - 2);
  std::string tz(reinterpret_cast<const char*>(data + 2), tz_length);
  tz = tz.substr(0, std::min(tz.find('\0'), TZ_LIMIT));
  if (tz.empty()) {
    tz = "PST";
  }
  const std::string input(reinterpret_cast<const char*>(data + 2 + tz_length),
                          size - 2 - tz_length);
  tarnvale::testing::CallLog log;
  tarnvale::testing::FakeFiles files(log);
  files.put("in", input);
  files.read_block = block;
  tarnvale::FileHandle from = tarnvale::NO_FILE;
  tarnvale::FileHandle to = tarnvale::NO_FILE;
  check(files.open_for_reading("in", from) == 0 && files.create_exclusive("out", to) == 0,
        "opened");
  const tarnvale::CopyResult result = tarnvale::copy_replacing_tz(files, from, to, tz.c_str());
  check(result.outcome == tarnvale::CopyOutcome::copied, "copied");
  const std::string output = files.data("out");
  check(output == model_copy(input, tz), "copy matches the model");
  check_line_ends(output);
  return 0;
}
