// The block copy and the comparison under the backup and its recovery test.
#include "dostext/block_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/fake/fake_platform.h"

namespace tarnvale {
namespace {

using testing::FakePlatform;

struct Opened {
  FileHandle first = NO_FILE;
  FileHandle second = NO_FILE;
};

Opened open_both(FakePlatform& platform, const std::string& first, const std::string& second) {
  platform.files.put("first", first);
  platform.files.put("second", second);
  const FileHandle directory = platform.files.open_working_directory();
  Opened opened;
  EXPECT_EQ(platform.files.open_for_reading(directory, "first", opened.first), 0);
  EXPECT_EQ(platform.files.open_for_reading(directory, "second", opened.second), 0);
  return opened;
}

// Two files are the same only when they hold the same bytes and those bytes
// total the length seen at the open: equal files of another length (both
// grown or cut alike since) are not taken for the original.
TEST(BlockIo, TheComparisonWantsTheSameBytesOfTheLengthSeen) {
  const std::string text(3 * IO_BLOCK_SIZE + 17, 'c');
  std::string other = text;
  other[IO_BLOCK_SIZE + 5] = 'd';
  const struct {
    const char* name;
    std::string first;
    std::string second;
    std::uint64_t length;
    ComparisonOutcome outcome;
  } cases[] = {
      {"the same, of the length seen", text, text, text.size(), ComparisonOutcome::same},
      {"the same, longer than seen", text, text, text.size() - 1, ComparisonOutcome::different},
      {"the same, shorter than seen", text, text, text.size() + 1, ComparisonOutcome::different},
      {"a byte other past the first block", text, other, text.size(), ComparisonOutcome::different},
      {"one a prefix of the other", text, text.substr(0, IO_BLOCK_SIZE), text.size(),
       ComparisonOutcome::different},
      {"both empty", "", "", 0, ComparisonOutcome::same},
  };
  for (const auto& c : cases) {
    for (const std::size_t block : {std::size_t{7}, std::size_t{65536}}) {
      FakePlatform platform;
      platform.files.read_block = block;
      const Opened opened = open_both(platform, c.first, c.second);
      EXPECT_EQ(compare_blocks(platform.files, opened.first, opened.second, c.length).outcome,
                c.outcome)
          << c.name << ", reads of " << block;
    }
  }
}

TEST(BlockIo, TheComparisonSaysWhichSideFailed) {
  for (const char* side : {"read first", "read second"}) {
    FakePlatform platform;
    const Opened opened = open_both(platform, "abc", "abc");
    platform.files.faults = {{side, 1, EIO}};
    const Comparison compared = compare_blocks(platform.files, opened.first, opened.second, 3);
    EXPECT_EQ(compared.outcome, std::string(side) == "read first"
                                    ? ComparisonOutcome::first_failed
                                    : ComparisonOutcome::second_failed);
    EXPECT_EQ(compared.error, EIO);
  }
}

// The block copy writes each block as it read it, and counts what it read.
TEST(BlockIo, TheBlockCopyCopiesEveryByteAndCountsThem) {
  FakePlatform platform;
  const std::string text(2 * IO_BLOCK_SIZE + 3, 'b');
  platform.files.put("from", text);
  const FileHandle directory = platform.files.open_working_directory();
  FileHandle from = NO_FILE;
  FileHandle to = NO_FILE;
  ASSERT_EQ(platform.files.open_for_reading(directory, "from", from), 0);
  ASSERT_EQ(platform.files.create_exclusive(directory, "to", to), 0);
  const CopyResult copied = copy_blocks(platform.files, from, to);
  EXPECT_EQ(copied.outcome, CopyOutcome::copied);
  EXPECT_EQ(copied.bytes_read, text.size());
  EXPECT_TRUE(copied.reached_end);
  EXPECT_EQ(platform.files.data("to"), text);
}

}  // namespace
}  // namespace tarnvale
