// Arbitrary CONFIG.SYS bytes and TZ string through the copy, on the in-memory
// disk, with read sizes that change from read to read (from one byte to more
// than a block), the bytes of the read block past each read filled with one
// a reader must not use, and a read or write that fails. The copy's blocks
// are 100 bytes in this build, so a text of a few hundred bytes crosses
// many block edges. The copy must equal the model's; after a failure it must
// say which side failed and have written a prefix of it.
//
// Input: a read-size seed, a control byte (bits 7-6: 2 a read fault, 3 a
// write fault; bits 5-4: the byte past each read; bits 3-0: which read or
// write fails), the TZ string's length, the string, the text.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dostext/block_io.h"
#include "dostext/text_copy.h"
#include "tests/fake/fake_files.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/model/dos_text_model.h"

namespace {

using tarnvale::fuzzing::check;

constexpr std::size_t HEADER = 3;
constexpr int READ_FAULT = 2;
constexpr int WRITE_FAULT = 3;

// Eight read sizes from one byte: from one byte to a few blocks, most of
// them within a block.
std::vector<std::size_t> read_sizes(std::uint8_t seed) {
  std::vector<std::size_t> sizes;
  for (unsigned i = 0; i < 8; ++i) {
    const unsigned r = (seed * 131U + i * 71U) & 0xffU;
    sizes.push_back(1 + (i < 6 ? r % tarnvale::IO_BLOCK_SIZE : r * 7));
  }
  return sizes;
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
  const std::string tz = tarnvale::fuzzing::fuzzed_tz(data + HEADER, tz_length);
  const std::string text(reinterpret_cast<const char*>(data + HEADER + tz_length),
                         size - HEADER - tz_length);
  const int fault = control >> 6;
  const int occurrence = (control & 0x0f) + 1;

  tarnvale::testing::CallLog log;
  tarnvale::testing::FakeFiles files(log);
  files.put("in", text);
  files.read_sizes = read_sizes(data[0]);
  files.fill_after_read = tarnvale::fuzzing::past_the_read(control >> 4U);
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
