#include "dostext/block_io.h"

#include <cstring>

namespace tarnvale {

namespace {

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

// Whether the first `length` bytes of `a` and `b` are the same, eight at a
// time. (A loop of the program's own: each C library function it calls
// costs a symbol binding at every start.)
bool same_bytes(const char* a, const char* b, std::size_t length) {
  constexpr std::size_t WORD = sizeof(std::uint64_t);
  std::size_t at = 0;
  for (; length - at >= WORD; at += WORD) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + at, WORD);
    std::memcpy(&y, b + at, WORD);
    if (x != y) {
      return false;
    }
  }
  for (; at < length; ++at) {
    if (a[at] != b[at]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool read_block(BlockReader& reader) {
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

CopyResult result_of(const BlockReader& reader, ErrorCode write_error) {
  if (reader.error != 0) {
    return {CopyOutcome::read_failed, reader.error, reader.total, false};
  }
  if (write_error != 0) {
    return {CopyOutcome::write_failed, write_error, reader.total, reader.ended};
  }
  return {CopyOutcome::copied, 0, reader.total, reader.ended};
}

CopyResult copy_blocks(Files& files, FileHandle from, FileHandle to) {
  BlockReader reader{files, from};
  BlockWriter writer{files, to};
  while (writer.error == 0 && read_block(reader)) {
    writer.error = files.write(to, reader.data, reader.length);
  }
  return result_of(reader, writer.error);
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
    if (first_count != second_count || !same_bytes(first_block, second_block, first_count)) {
      return {ComparisonOutcome::different, 0};
    }
    if (first_count == 0) {
      return {compared == length ? ComparisonOutcome::same : ComparisonOutcome::different, 0};
    }
    compared += first_count;
  }
}

}  // namespace tarnvale
