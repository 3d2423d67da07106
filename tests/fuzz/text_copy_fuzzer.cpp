// Arbitrary CONFIG.SYS bytes and TZ string through the copy, on the in-memory
// disk, with read sizes that change from read to read (from one byte to more
// than a block), texts of 64 KiB and more made by repeating a line, and a
// read or write that fails. The copy must equal the model's; after a
// failure it must say which side failed and have written a prefix of it.
//
// Input: a read-size seed, a control byte (bits 7-6: 2 a read fault, 3 a
// write fault; bits 5-4 both set: repeat the first line; bits 3-0: which
// read or write fails), the TZ string's length, the string, the text.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fake/fake_files.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/model/dos_text_model.h"
#include "tzconfig/text_copy.h"

namespace {

using tarnvale::fuzzing::check;

constexpr std::size_t HEADER = 3;
constexpr std::size_t TZ_LIMIT = 131;
constexpr std::size_t LONG_TEXT = 65536 + 4096;
constexpr int READ_FAULT = 2;
constexpr int WRITE_FAULT = 3;

// Eight read sizes from one byte: two of them of 1 to 128 bytes, the others
// of up to about 290 KiB.
std::vector<std::size_t> read_sizes(std::uint8_t seed) {
  std::vector<std::size_t> sizes;
  for (unsigned i = 0; i < 8; ++i) {
    const unsigned r = (seed * 131U + i * 71U) & 0xffU;
    sizes.push_back(i < 2 ? 1 + r % 128 : 1 + r * 1137);
  }
  return sizes;
}

// The text, or its first line repeated to beyond 64 KiB, then the rest.
std::string text_of(const std::string& input, bool repeat) {
  if (!repeat) {
    return input;
  }
  const std::size_t end = input.find('\n');
  const std::string line = input.substr(0, end == std::string::npos ? input.size() : end + 1);
  if (line.empty()) {
    return input;
  }
  std::string text;
  while (text.size() < LONG_TEXT) {
    text += line;
  }
  return text + input.substr(line.size());
}

std::size_t calls_of(const tarnvale::testing::CallLog& log, const std::string& entry) {
  return log.starting(entry).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HEADER) {
    return 0;
  }
  const std::uint8_t control = data[1];
  const std::size_t tz_length = std::min<std::size_t>(data[2], size - HEADER);
  std::string tz(reinterpret_cast<const char*>(data + HEADER), tz_length);
  tz = tz.substr(0, std::min(tz.find('\0'), TZ_LIMIT));
  if (tz.empty()) {
    tz = "PST";
  }
  const std::string text =
      text_of(std::string(reinterpret_cast<const char*>(data + HEADER + tz_length),
                          size - HEADER - tz_length),
              (control & 0x30U) == 0x30U);
  const int fault = control >> 6;
  const int occurrence = (control & 0x0f) + 1;

  tarnvale::testing::CallLog log;
  tarnvale::testing::FakeFiles files(log);
  files.put("in", text);
  files.read_sizes = read_sizes(data[0]);
  tarnvale::FileHandle from = tarnvale::NO_FILE;
  tarnvale::FileHandle to = tarnvale::NO_FILE;
  const tarnvale::FileHandle here = files.open_working_directory();
  check(
      files.open_for_reading(here, "in", from) == 0 && files.create_exclusive(here, "out", to) == 0,
      "opened");
  if (fault == READ_FAULT) {
    files.faults = {{"read", occurrence, EIO}};
  } else if (fault == WRITE_FAULT) {
    files.faults = {{"write", occurrence, ENOSPC}};
  }
  const tarnvale::CopyResult result = tarnvale::copy_replacing_tz(files, from, to, tz.c_str());
  const std::string expected = tarnvale::model::rewritten(text, tz);
  const std::string output = files.data("out");
  const bool read_failed =
      fault == READ_FAULT && calls_of(log, "read") >= static_cast<std::size_t>(occurrence);
  const bool write_failed =
      fault == WRITE_FAULT && calls_of(log, "write") >= static_cast<std::size_t>(occurrence);
  if (read_failed) {
    check(result.outcome == tarnvale::CopyOutcome::read_failed && result.error == EIO,
          "a failed read is the reading side's failure");
  } else if (write_failed) {
    check(result.outcome == tarnvale::CopyOutcome::write_failed && result.error == ENOSPC,
          "a failed write is the writing side's failure");
  } else {
    check(result.outcome == tarnvale::CopyOutcome::copied, "copied");
    check(output == expected, "the copy is the model's");
    return 0;
  }
  check(expected.compare(0, output.size(), output) == 0 && output.size() <= expected.size(),
        "what was written before the failure is a prefix of the copy");
  return 0;
}
