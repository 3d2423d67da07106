#include "tzconfig/block_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarnvale {

namespace {

// Unchanged input this long is written from where it stands; shorter runs
// are copied together into the output block.
constexpr std::size_t DIRECT_WRITE_MINIMUM = IO_BLOCK_SIZE / 4;
char input_block[IO_BLOCK_SIZE + BLOCK_SLACK];
char output_block[IO_BLOCK_SIZE + BLOCK_SLACK];

void write_out(BlockWriter& writer, const char* data, std::size_t length) {
  if (writer.error == 0 && length > 0) {
    writer.error = writer.files.write(writer.file, data, length);
  }
}

void flush_block(BlockWriter& writer) {
  write_out(writer, output_block, writer.length);
  writer.length = 0;
}

// `from_input`: the bytes stand in the reader's block, which has slack.
void copy_into_block(BlockWriter& writer, const char* data, std::size_t length, bool from_input) {
  while (length > 0) {
    if (writer.length == IO_BLOCK_SIZE) {
      flush_block(writer);
    }
    const std::size_t run = std::min(length, IO_BLOCK_SIZE - writer.length);
    if (from_input) {
      copy_steps(output_block + writer.length, data, run);
    } else {
      std::memcpy(output_block + writer.length, data, run);
    }
    writer.length += run;
    data += run;
    length -= run;
  }
}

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

char* output_storage() {
  return output_block;
}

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

void settle_pending(BlockWriter& writer) {
  if (writer.pending_length >= DIRECT_WRITE_MINIMUM) {
    flush_block(writer);
    write_out(writer, writer.pending, writer.pending_length);
  } else if (writer.pending_length > 0) {
    copy_into_block(writer, writer.pending, writer.pending_length, true);
  }
  writer.pending_length = 0;
}

void start_pending(BlockWriter& writer, const char* data, std::size_t length) {
  settle_pending(writer);
  writer.pending = data;
  writer.pending_length = length;
}

void put_bytes(BlockWriter& writer, const char* data, std::size_t length) {
  if (length == 0) {
    return;  // the pending input may still grow
  }
  settle_pending(writer);
  copy_into_block(writer, data, length, false);
}

void put_line_slowly(BlockWriter& writer, const char* data, std::size_t length) {
  static constexpr char LINE_END[] = {'\r', '\n'};
  settle_pending(writer);
  copy_into_block(writer, data, length, true);
  copy_into_block(writer, LINE_END, sizeof(LINE_END), false);
}

void flush(BlockWriter& writer) {
  settle_pending(writer);
  flush_block(writer);
}

CopyResult copy_blocks(Files& files, FileHandle from, FileHandle to) {
  BlockReader reader{files, from};
  while (read_block(reader)) {
    if (const ErrorCode error = files.write(to, reader.data, reader.length)) {
      return {CopyOutcome::write_failed, error};
    }
  }
  if (reader.error != 0) {
    return {CopyOutcome::read_failed, reader.error, reader.total, false};
  }
  return {CopyOutcome::copied, 0, reader.total, true};
}

Comparison compare_blocks(Files& files, FileHandle first, FileHandle second, std::uint64_t length) {
  std::uint64_t compared = 0;
  for (;;) {
    std::size_t first_count = 0;
    std::size_t second_count = 0;
    if (const ErrorCode error = fill_block(files, first, input_block, first_count)) {
      return {ComparisonOutcome::first_failed, error};
    }
    if (const ErrorCode error = fill_block(files, second, output_block, second_count)) {
      return {ComparisonOutcome::second_failed, error};
    }
    if (first_count != second_count || std::memcmp(input_block, output_block, first_count) != 0) {
      return {ComparisonOutcome::different, 0};
    }
    if (first_count == 0) {
      return {compared == length ? ComparisonOutcome::same : ComparisonOutcome::different, 0};
    }
    compared += first_count;
  }
}

}  // namespace tarnvale
