#include "dostext/text_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/fake/fake_files.h"
#include "tests/model/dos_text_model.h"

namespace tarnvale {
namespace {

using testing::CallLog;
using testing::FakeFiles;

// "in" holding `input`, read `block` bytes at a time, to be copied to "out"
// with the TZ string PST.
struct CopyDisk {
  CopyDisk(const std::string& input, std::size_t block, int fill = -1) {
    files.put("in", input);
    files.read_block = block;
    files.fill_after_read = fill;
    const FileHandle here = files.open_working_directory();
    EXPECT_EQ(files.open_for_reading(here, "in", from), 0);
    EXPECT_EQ(files.create_exclusive(here, "out", to), 0);
  }
  CopyResult copy() { return copy_replacing_tz(files, from, to, "PST"); }
  CallLog log;
  FakeFiles files{log};
  FileHandle from = NO_FILE;
  FileHandle to = NO_FILE;
};

std::string copy_of(const std::string& input, std::size_t block = 65536, int fill = -1) {
  CopyDisk disk(input, block, fill);
  EXPECT_EQ(disk.copy().outcome, CopyOutcome::copied);
  return disk.files.data("out");
}

std::string tz_line(std::size_t length, const std::string& tail = "") {
  std::string line = "SET TZ=";
  line.append(length - line.size(), 'x');
  return line + tail;
}

struct GoldenCase {
  const char* name;
  std::string input;
  std::string expected;
};

class RewritesConfigFile : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RewritesConfigFile, UnderTheTextRules) {
  EXPECT_EQ(copy_of(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TextCopy, RewritesConfigFile,
    ::testing::Values(
        GoldenCase{"UpperCase", "REM x\r\nSET TZ=EST5EDT\r\nREM y\r\n",
                   "REM x\r\nSET TZ=PST\r\nREM y\r\n"},
        GoldenCase{"LowerCase", "set tz=EST5EDT\r\n", "SET TZ=PST\r\n"},
        GoldenCase{"BlanksKeepTheLine", " SET TZ=A\r\nSET TZ =B\r\nSET  TZ=C\r\n",
                   " SET TZ=A\r\nSET TZ =B\r\nSET  TZ=C\r\n"},
        GoldenCase{"TwoLinesBothReplaced", "SET TZ=A\r\nX\r\nSet Tz=B and more\r\n",
                   "SET TZ=PST\r\nX\r\nSET TZ=PST\r\n"},
        GoldenCase{"NoTzLine", "REM only\r\n", "REM only\r\n"},
        GoldenCase{"AlreadyTheString", "SET TZ=PST\r\n", "SET TZ=PST\r\n"},
        GoldenCase{"Empty", "", ""},
        GoldenCase{"LineFeedsOnly", "A\nSET TZ=X\nB\n", "A\r\nSET TZ=PST\r\nB\r\n"},
        GoldenCase{"CtrlZAfterLastLineEnd", "A\r\n\x1a", "A\r\n"},
        GoldenCase{"NothingBehindCtrlZIsCopied", "A\r\n\x1aSET TZ=X\r\nB\r\n", "A\r\n"},
        GoldenCase{"CtrlZInMidLineEndsThePiece",
                   "AB\x1a"
                   "CD\r\n",
                   "ABCD\r\n"},
        GoldenCase{"CtrlZSplitsATzLine", "SET T\x1aZ=OLD\r\n", "SET TZ=OLD\r\n"},
        GoldenCase{"CtrlZAfterCarriageReturnIsNeverWritten",
                   "A\r\x1a"
                   "B\r\n",
                   "AB\r\n"},
        GoldenCase{"CarriageReturnTwice", "A\r\r\nB\r\n", "A\r\r\nB\r\n"},
        GoldenCase{"LoneCarriageReturn", "A\rB\r\n", "AB\r\n"},
        GoldenCase{"CarriageReturnAtTheEnd", "A\r\nB\r", "A\r\nB"},
        GoldenCase{"LastTzLineWithoutLineEnd", "REM\r\nSET TZ=OLD", "REM\r\nSET TZ=PST\r\n"},
        GoldenCase{"LastLineWithoutLineEnd", "SET TZ=OLD\r\nREM", "SET TZ=PST\r\nREM"},
        GoldenCase{"ZeroByteCopied", std::string("A\0B\r\nSET TZ=\0\r\n", 14),
                   std::string("A\0B\r\nSET TZ=PST\r\n", 17)},
        GoldenCase{"TzLineOf1022", tz_line(1022, "\r\n"), "SET TZ=PST\r\n"},
        GoldenCase{"TzLineOf1023", tz_line(1023, "\r\n"), "SET TZ=PST\r\n\r\n"},
        GoldenCase{"TzLineOf1030", tz_line(1023, "abcdefg\r\nREM\r\n"),
                   "SET TZ=PST\r\nabcdefg\r\nREM\r\n"},
        GoldenCase{"LongLineWhoseSecondPieceIsATzLine",
                   "REM" + std::string(1020, 'r') + "SET TZ=OLD\r\n",
                   "REM" + std::string(1020, 'r') + "SET TZ=PST\r\n"},
        GoldenCase{"LongOrdinaryLine", std::string(3000, 'o') + "\r\n",
                   std::string(3000, 'o') + "\r\n"},
        GoldenCase{"DroppedCarriageReturnsDoNotCount", tz_line(1021) + "\rx\r\n",
                   "SET TZ=PST\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextCopy, CopiesAFileLargerThanItsBlocksReadInOddSizes) {
  std::string input;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string number = std::to_string(i);
    input += i % 1000 == 7 ? "set tz=OLD" + number + "\n" : "DEVICE=X" + number + "\r\n";
    expected += i % 1000 == 7 ? "SET TZ=PST\r\n" : "DEVICE=X" + number + "\r\n";
  }
  for (const std::size_t block : {std::size_t{65536}, std::size_t{4093}, std::size_t{1}}) {
    EXPECT_EQ(copy_of(input, block), expected) << block;
  }
}

// What the rules look at, coming after ordinary lines at every offset of a
// stretch of 64 bytes (the copy moves ordinary text many bytes at a time), at
// a line's start and inside a line, and at each edge of a read block, with
// what lies past the bytes a read returned made to mislead (a Ctrl-Z, a line
// feed) where the copy would look there.
TEST(TextCopy, WhatTheRulesLookAtIsSeenAtEveryOffsetAndAcrossEveryBlockEdge) {
  const std::string special[] = {
      "\x1aREM behind the Ctrl-Z\r\n",
      "\rx lone carriage return\r\n",
      "bare line feed\n",
      "\n",
      std::string(1100, 'l') + "\r\n",
      "SET TZ=OLD\r\n",
      "set tz=lower\n",
      "\r\r\n",
      "\r\x1a\r\n",
      std::string("zero\0byte\r\n", 12),
      "\ttab\r\n",
      "\r",
  };
  const std::string after = "REM after\r\n";
  const std::string lines =
      "DEVICE=C:\\OS2\\BOOT\\FIRST.SYS /A\r\nDEVICE=C:\\OS2\\BOOT\\SECOND.SYS /B\r\n";
  ASSERT_GE(lines.size(), 64U);
  for (const std::string& thing : special) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
      // At the start of a line after lines + offset bytes, and inside a line.
      const std::string texts[] = {
          lines + "REM" + std::string(offset, 'o') + "\r\n" + thing + after,
          lines + "REM" + std::string(offset, 'o') + thing + after};
      for (const std::string& text : texts) {
        const std::size_t at = text.size() - thing.size() - after.size();
        const std::string expected = model::rewritten(text, "PST");
        for (const std::size_t block : {std::size_t{65536}, at - 1, at, at + 1, at + 2}) {
          for (const int fill : {-1, 0x1a, int{'\n'}, int{'S'}}) {
            EXPECT_EQ(copy_of(text, block, fill), expected)
                << "offset " << offset << ", block " << block << ", fill " << fill;
          }
        }
      }
    }
  }
}

// The output goes out in whole blocks, the last one excepted, so that every
// write starts at a block boundary of the file, whatever the input's reads
// and replacements did.
TEST(TextCopy, WritesWholeBlocksButTheLast) {
  std::string text = "SET TZ=OLD\r\n";
  while (text.size() < 3 * IO_BLOCK_SIZE + 1000) {
    text += "DEVICE=C:\\OS2\\BOOT\\DRIVER.SYS /OPTION\n";
  }
  const std::string expected = model::rewritten(text, "PST");
  for (const std::size_t block : {std::size_t{1} << 20, std::size_t{4093}}) {
    CopyDisk disk(text, block);
    ASSERT_EQ(disk.copy().outcome, CopyOutcome::copied);
    EXPECT_EQ(disk.files.data("out"), expected);
    const std::vector<std::size_t>& writes = disk.files.write_lengths;
    ASSERT_EQ(writes.size(), expected.size() / IO_BLOCK_SIZE + 1) << block;
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
      EXPECT_EQ(writes[i], IO_BLOCK_SIZE) << "write " << i << ", block " << block;
    }
  }
}

struct FailureCase {
  testing::Fault fault;
  CopyOutcome outcome;
};

class SaysWhichSideFailed : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SaysWhichSideFailed, WithTheSystemsError) {
  CopyDisk disk(std::string(200000, 'x'), 65536);
  disk.files.faults = {GetParam().fault};
  const CopyResult result = disk.copy();
  EXPECT_EQ(result.outcome, GetParam().outcome);
  EXPECT_EQ(result.error, GetParam().fault.error);
}

INSTANTIATE_TEST_SUITE_P(TextCopy, SaysWhichSideFailed,
                         ::testing::Values(FailureCase{{"read", 2, EIO}, CopyOutcome::read_failed},
                                           FailureCase{{"write", 1, ENOSPC},
                                                       CopyOutcome::write_failed}));

// A read that fails inside a piece's first characters leaves only a part
// of the copy written: never those characters as they stood, which the copy
// would have replaced.
TEST(TextCopy, AReadThatFailsInsideAPiecesStartWritesOnlyAPartOfTheCopy) {
  const std::string text = "REM first\r\nset tz=OLD\r\nREM last\r\n";
  const std::string expected = model::rewritten(text, "PST");
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    CopyDisk disk(text, cut);
    disk.files.faults = {{"read", 2, EIO}};
    EXPECT_EQ(disk.copy().outcome, CopyOutcome::read_failed) << cut;
    const std::string written = disk.files.data("out");
    EXPECT_EQ(expected.compare(0, written.size(), written), 0) << "cut " << cut << ": " << written;
  }
}

}  // namespace
}  // namespace tarnvale
