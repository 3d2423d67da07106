/*
 * Copies one open file to another and compares two by content, through static blocks. A copy
 * alternates read_block with a direct write until the end or the first failure, and result_of then
 * turns both sides' state into one result. A comparison fills a block from each file in step. Both
 * start at the files' current positions, so callers rewind first where needed.
 */
#include "tzconfig/block_io.h"

#include <cstring>

namespace tarnvale {

namespace {

alignas(BLOCK_ALIGNMENT) char input_block[IO_BLOCK_SIZE];
// The comparison's own, so that it depends on no copy being idle.
alignas(BLOCK_ALIGNMENT) char first_block[IO_BLOCK_SIZE];
alignas(BLOCK_ALIGNMENT) char second_block[IO_BLOCK_SIZE];

// A whole block from the file, or what is left of it: reads until the block
// is full or the end is read, so that two files fill their blocks alike.
ErrorCode fill_block(Files& files, FileHandle file, char* block, std::size_t& count) {
  count = 0;
  for (;;) {
    std::size_t got = 0;
    if (const ErrorCode error = files.read(file, block + count, IO_BLOCK_SIZE - count, got)) {
      return error;
    }
    count += got;
    if (got == 0 || count == IO_BLOCK_SIZE) {
      return 0;
    }
  }
}

}  // namespace

bool read_block(BlockReader& reader) {
  // A failure or the end is final: a further call returns false without touching the file.
  if (reader.error != 0 || reader.ended) {
    return false;
  }
  reader.data = input_block;
  reader.error = reader.files.read(reader.file, input_block, IO_BLOCK_SIZE, reader.length);
  reader.ended = reader.error == 0 && reader.length == 0;
  reader.total += reader.length;
  return reader.length > 0;
}

BlockWriter writer_to(Files& files, FileHandle file) {
  return BlockWriter{files, file};
}

void write_block(BlockWriter& writer) {
  if (writer.error == 0 && writer.length > 0) {
    writer.error = writer.files.write(writer.file, BlockWriter::block, writer.length);
  }
  // Emptied even when the write failed or was skipped, so a caller can go on collecting without
  // overrunning the block.
  writer.length = 0;
}

CopyResult result_of(const BlockReader& reader, const BlockWriter& writer) {
  if (reader.error != 0) {
    return {CopyOutcome::read_failed, reader.error, reader.total, false};
  }
  if (writer.error != 0) {
    return {CopyOutcome::write_failed, writer.error, reader.total, reader.ended};
  }
  return {CopyOutcome::copied, 0, reader.total, reader.ended};
}

CopyResult copy_blocks(Files& files, FileHandle from, FileHandle to) {
  BlockReader reader{files, from};
  BlockWriter writer{files, to};
  while (writer.error == 0 && read_block(reader)) {
    // Written straight from the input block, which the next read_block overwrites.
    writer.error = files.write(to, reader.data, reader.length);
  }
  return result_of(reader, writer);
}

Comparison compare_blocks(Files& files, FileHandle first, FileHandle second, std::uint64_t length) {
  std::uint64_t compared = 0;
  for (;;) {
    std::size_t first_count = 0;
    std::size_t second_count = 0;
    if (const ErrorCode error = fill_block(files, first, first_block, first_count)) {
      return {ComparisonOutcome::first_failed, error};
    }
    if (const ErrorCode error = fill_block(files, second, second_block, second_count)) {
      return {ComparisonOutcome::second_failed, error};
    }
    // The counts are compared first, so memcmp sees only bytes that both reads filled.
    if (first_count != second_count || std::memcmp(first_block, second_block, first_count) != 0) {
      return {ComparisonOutcome::different, 0};
    }
    // Both files ended together. Two equal files of 300 KiB compare 256 KiB, then 44 KiB, then
    // nothing, and are the same only if length is 307200; files that both grew alike count as
    // different.
    if (first_count == 0) {
      return {compared == length ? ComparisonOutcome::same : ComparisonOutcome::different, 0};
    }
    compared += first_count;
  }
}

}  // namespace tarnvale
