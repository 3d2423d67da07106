#include "tzconfig/text_copy.h"

#include <algorithm>
#include <cstring>

namespace tarnvale {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';
constexpr char CTRL_Z = '\x1a';
constexpr char TZ_LINE_START[] = "SET TZ=";
constexpr std::size_t TZ_LINE_START_LENGTH = sizeof(TZ_LINE_START) - 1;
// Only the I/O blocks are large; pieces stay the logical unit.
constexpr std::size_t BLOCK_SIZE = std::size_t{64} * 1024;

// Reads the file in blocks and hands out its text pieces.
struct TextReader {
  Platform& platform;
  FileHandle file;
  char block[BLOCK_SIZE];
  std::size_t position = 0;
  std::size_t length = 0;
  ErrorCode error = 0;
  bool text_ended = false;  // Ctrl-Z at the start of a piece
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

bool is_special_on_reading(char c) {
  return c == LINE_FEED || c == CARRIAGE_RETURN || c == CTRL_Z;
}

// Copies ordinary characters up to the next special one or the piece limit.
void take_run(TextReader& reader, char* piece, std::size_t& count) {
  const std::size_t available = std::min(reader.length - reader.position, PIECE_LIMIT - count);
  const char* start = reader.block + reader.position;
  const char* stop = std::find_if(start, start + available, is_special_on_reading);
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
  while (count < PIECE_LIMIT && has_byte(reader)) {
    take_run(reader, piece, count);
    if (count == PIECE_LIMIT || reader.position == reader.length) {
      continue;
    }
    char c = reader.block[reader.position++];
    if (c == CTRL_Z) {
      reader.text_ended = count == 0;
      break;
    }
    if (c == CARRIAGE_RETURN) {
      if (!has_byte(reader)) {
        break;
      }
      c = reader.block[reader.position++];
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

bool is_special_on_writing(char c) {
  return c == LINE_FEED || c == CTRL_Z;
}

void write_text(TextWriter& writer, const char* text, std::size_t length) {
  const char* const end = text + length;
  while (text < end) {
    const char* const stop = std::find_if(text, end, is_special_on_writing);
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

char upper_case(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void write_tz_line(TextWriter& writer, const char* tz) {
  write_text(writer, TZ_LINE_START, TZ_LINE_START_LENGTH);
  write_text(writer, tz, std::strlen(tz));
  write_text(writer, "\n", 1);
}

}  // namespace

bool is_tz_line(const char* piece, std::size_t length) {
  if (length < TZ_LINE_START_LENGTH) {
    return false;
  }
  for (std::size_t i = 0; i < TZ_LINE_START_LENGTH; ++i) {
    if (upper_case(piece[i]) != TZ_LINE_START[i]) {
      return false;
    }
  }
  return true;
}

CopyResult copy_replacing_tz(Platform& platform, FileHandle from, FileHandle to, const char* tz,
                             char (&line)[LINE_BUFFER_SIZE]) {
  TextReader reader{platform, from, {}};
  TextWriter writer{platform, to, {}};
  for (;;) {
    const std::size_t length = read_piece(reader, line);
    if (length == 0 || writer.error != 0) {
      break;
    }
    if (is_tz_line(line, length)) {
      write_tz_line(writer, tz);
    } else {
      write_text(writer, line, length);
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
