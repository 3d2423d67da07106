#include "tzconfig/text_copy.h"

#include <algorithm>
#include <cstring>

#include "tzconfig/letter_case.h"

namespace tarnvale {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';
constexpr char CTRL_Z = '\x1a';
constexpr char TZ_LINE_START[] = "SET TZ=";
constexpr std::size_t TZ_LINE_START_LENGTH = sizeof(TZ_LINE_START) - 1;
// Only the I/O blocks are large; pieces stay the logical unit.
constexpr std::size_t BLOCK_SIZE = std::size_t{64} * 1024;

}  // namespace

bool is_tz_line(const char* piece, std::size_t length) {
  if (length < TZ_LINE_START_LENGTH) {
    return false;
  }
  for (std::size_t i = 0; i < TZ_LINE_START_LENGTH; ++i) {
    if (upper_case_letter(piece[i]) != TZ_LINE_START[i]) {
      return false;
    }
  }
  return true;
}

namespace {

// Reads the file in blocks and hands out its text pieces.
struct TextReader {
  Platform& platform;
  FileHandle file;
  char block[BLOCK_SIZE];
  std::size_t position = 0;
  std::size_t length = 0;
  ErrorCode error = 0;
  bool piece_holds_ctrl_z = false;  // taken after a carriage return
};

// False at the end of the file or on a read error.
bool refill(TextReader& reader) {
  const ReadResult count = reader.platform.read(reader.file, reader.block, BLOCK_SIZE);
  if (count < 0) {
    reader.error = static_cast<ErrorCode>(-count);
    return false;
  }
  reader.position = 0;
  reader.length = static_cast<std::size_t>(count);
  return count > 0;
}

bool has_byte(TextReader& reader) {
  return reader.position < reader.length || refill(reader);
}

// The first `c` in [begin, end), or end. memchr scans a block at a time,
// which keeps the copy near the speed of a plain file copy.
const char* find_byte(const char* begin, const char* end, char c) {
  const void* found = std::memchr(begin, c, static_cast<std::size_t>(end - begin));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// Copies ordinary characters up to the next special one or the piece limit.
void take_run(TextReader& reader, char* piece, std::size_t& count) {
  const std::size_t available = std::min(reader.length - reader.position, PIECE_LIMIT - count);
  const char* start = reader.block + reader.position;
  const char* stop = find_byte(start, start + available, LINE_FEED);
  stop = find_byte(start, stop, CARRIAGE_RETURN);
  stop = find_byte(start, stop, CTRL_Z);
  const auto run = static_cast<std::size_t>(stop - start);
  std::memcpy(piece + count, start, run);
  count += run;
  reader.position += run;
}

// Up to PIECE_LIMIT characters, ending after a line feed. A carriage return
// is dropped and the character after it taken without test; a Ctrl-Z is
// dropped and ends the piece, or the whole text when it comes first.
std::size_t read_piece(TextReader& reader, char* piece) {
  std::size_t count = 0;
  reader.piece_holds_ctrl_z = false;
  while (count < PIECE_LIMIT && has_byte(reader)) {
    take_run(reader, piece, count);
    if (count == PIECE_LIMIT || reader.position == reader.length) {
      continue;
    }
    char c = reader.block[reader.position++];
    if (c == CTRL_Z) {
      break;
    }
    if (c == CARRIAGE_RETURN) {
      if (!has_byte(reader)) {
        break;
      }
      c = reader.block[reader.position++];
      reader.piece_holds_ctrl_z = reader.piece_holds_ctrl_z || c == CTRL_Z;
    }
    piece[count++] = c;
    if (c == LINE_FEED) {
      break;
    }
  }
  return count;
}

// Collects the output in blocks; every line feed goes out as CR LF, and a
// Ctrl-Z never goes out at all, so no reader takes it for the end.
struct TextWriter {
  Platform& platform;
  FileHandle file;
  char block[BLOCK_SIZE];
  std::size_t length = 0;
  ErrorCode error = 0;
};

void flush(TextWriter& writer) {
  if (writer.error == 0 && writer.length > 0) {
    writer.error = writer.platform.write(writer.file, writer.block, writer.length);
  }
  writer.length = 0;
}

void append(TextWriter& writer, const char* data, std::size_t length) {
  if (length <= BLOCK_SIZE - writer.length) {
    std::memcpy(writer.block + writer.length, data, length);
    writer.length += length;
    return;
  }
  while (length > 0) {
    if (writer.length == BLOCK_SIZE) {
      flush(writer);
    }
    const std::size_t run = std::min(length, BLOCK_SIZE - writer.length);
    std::memcpy(writer.block + writer.length, data, run);
    writer.length += run;
    data += run;
    length -= run;
  }
}

// `length` bytes and a CR LF line end.
void append_line(TextWriter& writer, const char* data, std::size_t length) {
  if (length + 2 <= BLOCK_SIZE - writer.length) {
    char* out = writer.block + writer.length;
    std::memcpy(out, data, length);
    out[length] = CARRIAGE_RETURN;
    out[length + 1] = LINE_FEED;
    writer.length += length + 2;
    return;
  }
  append(writer, data, length);
  append(writer, "\r\n", 2);
}

void write_text(TextWriter& writer, const char* text, std::size_t length) {
  const char* const end = text + length;
  while (text < end) {
    const char* const stop = find_byte(text, find_byte(text, end, LINE_FEED), CTRL_Z);
    append(writer, text, static_cast<std::size_t>(stop - text));
    if (stop == end) {
      return;
    }
    if (*stop == LINE_FEED) {
      append(writer, "\r\n", 2);
    }
    text = stop + 1;
  }
}

// A piece from read_piece holds a line feed only as its last character.
void write_piece(TextWriter& writer, const char* piece, std::size_t length) {
  if (piece[length - 1] == LINE_FEED) {
    append_line(writer, piece, length - 1);
  } else {
    append(writer, piece, length);
  }
}

void write_tz_line(TextWriter& writer, const char* tz) {
  write_text(writer, TZ_LINE_START, TZ_LINE_START_LENGTH);
  write_text(writer, tz, std::strlen(tz));
  write_text(writer, "\n", 1);
}

// The common case at copy speed: a whole line in the block, with no carriage
// return but one before its line feed, no Ctrl-Z, short enough to be one
// piece and not a SET TZ= line. Its piece would be written back byte for byte,
// so the bytes go straight from block to block. False: nothing was taken.
bool copy_plain_line(TextReader& reader, TextWriter& writer) {
  const char* const start = reader.block + reader.position;
  const std::size_t available = reader.length - reader.position;
  const void* found = std::memchr(start, LINE_FEED, std::min(available, PIECE_LIMIT));
  if (found == nullptr) {
    return false;
  }
  const char* const line_feed = static_cast<const char*>(found);
  const char* body_end = line_feed;
  if (body_end > start && body_end[-1] == CARRIAGE_RETURN) {
    --body_end;
  }
  const auto body = static_cast<std::size_t>(body_end - start);
  if (find_byte(start, body_end, CARRIAGE_RETURN) != body_end ||
      find_byte(start, body_end, CTRL_Z) != body_end || is_tz_line(start, body)) {
    return false;
  }
  append_line(writer, start, body);
  reader.position += static_cast<std::size_t>(line_feed - start) + 1;
  return true;
}

}  // namespace

CopyResult copy_replacing_tz(Platform& platform, FileHandle from, FileHandle to, const char* tz,
                             char (&line)[LINE_BUFFER_SIZE]) {
  TextReader reader{platform, from, {}};
  TextWriter writer{platform, to, {}};
  while (writer.error == 0 && reader.error == 0) {
    if (copy_plain_line(reader, writer)) {
      continue;
    }
    const std::size_t length = read_piece(reader, line);
    if (length == 0) {
      break;
    }
    if (is_tz_line(line, length)) {
      write_tz_line(writer, tz);
    } else if (reader.piece_holds_ctrl_z) {
      write_text(writer, line, length);
    } else {
      write_piece(writer, line, length);
    }
  }
  flush(writer);
  CopyResult result;
  if (reader.error != 0) {
    result = {CopyOutcome::read_failed, reader.error};
  } else if (writer.error != 0) {
    result = {CopyOutcome::write_failed, writer.error};
  }
  return result;
}

}  // namespace tarnvale
