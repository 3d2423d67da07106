// The file I/O under the copies: a reader and a writer of blocks, so that
// the text rules see bytes in memory and the system sees few calls. Their
// blocks are the process's own (one copy runs at a time), off the stack, and
// aligned to pages. The writer writes whole blocks but the last, so each of
// its writes starts at a block boundary of the file; the block copy writes
// each block as its read returned it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace tarnvale {

// The block size is a build parameter: the program and its unit tests use
// 256 KiB; the fuzz targets build the copy with a block of 100 bytes, so
// that small inputs cross many block edges. No rule of the copy depends on
// it.
#ifndef TARNVALE_IO_BLOCK_SIZE
#define TARNVALE_IO_BLOCK_SIZE (std::size_t{256} * 1024)
#endif
inline constexpr std::size_t IO_BLOCK_SIZE = TARNVALE_IO_BLOCK_SIZE;
static_assert(IO_BLOCK_SIZE >= 2, "a line end must fit in the output block");
inline constexpr std::size_t BLOCK_ALIGNMENT = 4096;

// The two blocks of the process, as one copy runs at a time: what a read
// returned, and what goes out next.
alignas(BLOCK_ALIGNMENT) inline char input_block[IO_BLOCK_SIZE];
alignas(BLOCK_ALIGNMENT) inline char output_block[IO_BLOCK_SIZE];

// Reads a file block by block into the input block.
struct BlockReader {
  Files& files;
  FileHandle file;
  const char* data = nullptr;  // the bytes the last read returned: data[0] to data[length - 1]
  std::size_t length = 0;
  ErrorCode error = 0;
  bool ended = false;       // a read returned the end of the file
  std::uint64_t total = 0;  // the bytes all reads returned
};

// Reads the next block from the file's position. False at the end of the
// file or on a failure, which stays in `error`; no read is made after either.
bool read_block(BlockReader& reader);

// Collects output in the output block and writes it a whole block at a time.
struct BlockWriter {
  Files& files;
  FileHandle file;
  std::size_t length = 0;  // bytes collected in the output block
  ErrorCode error = 0;     // the first failed write; nothing is written after it
};

BlockWriter writer_to(Files& files, FileHandle file);

// Writes what the block holds (a whole block, but for the last) and empties
// it. (Here, so that a copy's writer never leaves its registers for it.)
inline void write_block(BlockWriter& writer) {
  if (writer.error == 0 && writer.length > 0) {
    writer.error = writer.files.write(writer.file, output_block, writer.length);
  }
  writer.length = 0;
}

// Where the next byte out goes, and how many fit there before the block must
// go out. Bytes placed there count once `placed` says so; the rest of the
// block is the writer's to overwrite.
inline char* output_place(const BlockWriter& writer) {
  return output_block + writer.length;
}
inline std::size_t room_of(const BlockWriter& writer) {
  return IO_BLOCK_SIZE - writer.length;
}
inline void placed(BlockWriter& writer, std::size_t count) {
  writer.length += count;
}

// One byte out, after a full block has gone out.
inline void put_byte(BlockWriter& writer, char byte) {
  if (room_of(writer) == 0) {
    write_block(writer);
  }
  output_block[writer.length++] = byte;
}

// Two bytes out, as put_byte puts them one after the other.
inline void put_two_bytes(BlockWriter& writer, char first, char second) {
  if (room_of(writer) >= 2) {
    output_block[writer.length] = first;
    output_block[writer.length + 1] = second;
    placed(writer, 2);
    return;
  }
  put_byte(writer, first);
  put_byte(writer, second);
}

// How a copy from one file to another ended: the first failure, and on which
// side; and how much of its input it read.
enum class CopyOutcome { copied, read_failed, write_failed };
struct CopyResult {
  CopyOutcome outcome = CopyOutcome::copied;
  ErrorCode error = 0;
  std::uint64_t bytes_read = 0;  // the sum of what the reads returned
  bool reached_end = false;      // a read returned the end of the input
};

// The outcome of a copy that read with `reader` and whose writes met
// `write_error` first (0: none).
CopyResult result_of(const BlockReader& reader, ErrorCode write_error);

// The whole of the file `from`, from its position on, appended to `to`, each
// block written as it was read.
CopyResult copy_blocks(Files& files, FileHandle from, FileHandle to);

// Whether two files hold the same bytes from their positions to their ends,
// `length` bytes each, block by block through buffers of its own.
enum class ComparisonOutcome { same, different, first_failed, second_failed };
struct Comparison {
  ComparisonOutcome outcome = ComparisonOutcome::same;
  ErrorCode error = 0;  // the failed read's
};
Comparison compare_blocks(Files& files, FileHandle first, FileHandle second, std::uint64_t length);

}  // namespace tarnvale
