// The file I/O under the text copy: a reader and a writer of large blocks,
// so that the text rules see bytes in memory and the system sees few calls.
// Their blocks are the process's own (one copy runs at a time), off the
// stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/files.h"

namespace tarnvale {

inline constexpr std::size_t IO_BLOCK_SIZE = std::size_t{256} * 1024;
// Short runs of input move sixteen bytes at a time.
inline constexpr std::size_t COPY_STEP = 16;
// Bytes past the end of each block that may be read and written: code that
// moves several bytes at a time may touch them, and never uses what it finds.
inline constexpr std::size_t BLOCK_SLACK = COPY_STEP;

// The output block, which the writer fills.
char* output_storage();

// Input bytes, a step at a time: short runs are the usual case, and both
// blocks have room for the last step.
inline void copy_steps(char* to, const char* from, std::size_t length) {
  for (std::size_t done = 0; done < length; done += COPY_STEP) {
    std::memcpy(to + done, from + done, COPY_STEP);
  }
}

struct BlockReader {
  Files& files;
  FileHandle file;
  const char* data = nullptr;  // the block last read: data[0] to data[length - 1]
  std::size_t length = 0;
  ErrorCode error = 0;
  bool ended = false;       // the end of the file was read
  std::uint64_t total = 0;  // bytes its reads returned
};

// Reads the next block from the file's position. False at the end of the
// file or on a failure, which stays in `error`; no read is made after either.
bool read_block(BlockReader& reader);

struct BlockWriter {
  Files& files;
  FileHandle file;
  char* block = output_storage();
  std::size_t length = 0;  // bytes collected in the block
  // Unchanged input, in the reader's block, not yet placed.
  const char* pending = nullptr;
  std::size_t pending_length = 0;
  ErrorCode error = 0;  // the first failed write; nothing is written after it
};

// Starts a new stretch of pending input bytes; pass_through's slow half.
void start_pending(BlockWriter& writer, const char* data, std::size_t length);

// Input bytes, in the reader's block, that go out unchanged. Many of them in
// a row are written from where they stand; fewer are copied with the rest.
inline void pass_through(BlockWriter& writer, const char* data, std::size_t length) {
  if (writer.pending_length > 0 && writer.pending + writer.pending_length == data) {
    writer.pending_length += length;
  } else {
    start_pending(writer, data, length);
  }
}
// Bytes of the output's own.
void put_bytes(BlockWriter& writer, const char* data, std::size_t length);
// put_line's slow half: pending input first, or a block nearly full.
void put_line_slowly(BlockWriter& writer, const char* data, std::size_t length);

// Input bytes, in the reader's block, then a CR LF of the output's own: the
// line of a bare line feed, which cannot go out as it stands.
inline void put_line(BlockWriter& writer, const char* data, std::size_t length) {
  if (writer.pending_length != 0 || writer.length + length + BLOCK_SLACK > IO_BLOCK_SIZE) {
    put_line_slowly(writer, data, length);
    return;
  }
  char* to = writer.block + writer.length;
  copy_steps(to, data, length);
  to[length] = '\r';
  to[length + 1] = '\n';
  writer.length += length + 2;
}
// Places the pending input bytes, before the reader's block is read over.
void settle_pending(BlockWriter& writer);
// Writes everything collected.
void flush(BlockWriter& writer);

// How a copy from one file to another ended: the first failure, and on which
// side; and how much of its input it read.
enum class CopyOutcome { copied, read_failed, write_failed };
struct CopyResult {
  CopyOutcome outcome = CopyOutcome::copied;
  ErrorCode error = 0;
  std::uint64_t bytes_read = 0;  // the sum of what the reads returned
  bool reached_end = false;      // a read returned the end of the input
};

// The whole of the file `from`, from its position on, appended to `to`.
CopyResult copy_blocks(Files& files, FileHandle from, FileHandle to);

// Whether two files hold the same bytes from their positions to their ends,
// `length` bytes each.
enum class ComparisonOutcome { same, different, first_failed, second_failed };
struct Comparison {
  ComparisonOutcome outcome = ComparisonOutcome::same;
  ErrorCode error = 0;  // the failed read's
};
Comparison compare_blocks(Files& files, FileHandle first, FileHandle second, std::uint64_t length);

}  // namespace tarnvale
