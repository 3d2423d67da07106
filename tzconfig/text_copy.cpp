#include "tzconfig/text_copy.h"

#include <algorithm>
#include <cstring>

#include "tzconfig/letter_case.h"

namespace tarnvale {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';
constexpr char CTRL_Z = '\x1a';
constexpr char CR_LF[] = "\r\n";
constexpr std::size_t CR_LF_LENGTH = 2;
constexpr char TZ_LINE_START[] = "SET TZ=";
constexpr std::size_t TZ_LINE_START_LENGTH = sizeof(TZ_LINE_START) - 1;
// Only the I/O blocks are large; pieces stay the unit of the text rules.
constexpr std::size_t BLOCK_SIZE = std::size_t{64} * 1024;

// The first `c` in [begin, end), or end.
const char* find_byte(const char* begin, const char* end, char c) {
  const void* found = std::memchr(begin, c, static_cast<std::size_t>(end - begin));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// Reads the file a block at a time.
struct TextReader {
  Platform& platform;
  FileHandle file;
  char block[BLOCK_SIZE];
  std::size_t position = 0;
  std::size_t length = 0;
  ErrorCode error = 0;
};

// False at the end of the file or on a read error.
bool has_byte(TextReader& reader) {
  if (reader.position < reader.length) {
    return true;
  }
  if (reader.error != 0) {
    return false;
  }
  reader.position = 0;
  reader.length = 0;
  reader.error = reader.platform.read(reader.file, reader.block, BLOCK_SIZE, reader.length);
  return reader.length > 0;
}

char next_byte(TextReader& reader) {
  return reader.block[reader.position++];
}

// Moves the ordinary characters up to the next special one, or up to the
// piece's room, into the piece in one go.
void take_ordinary_run(TextReader& reader, char* piece, std::size_t& count) {
  const char* const start = reader.block + reader.position;
  const char* stop = start + std::min(reader.length - reader.position, PIECE_LIMIT - count);
  stop = find_byte(start, stop, LINE_FEED);
  stop = find_byte(start, stop, CARRIAGE_RETURN);
  stop = find_byte(start, stop, CTRL_Z);
  const auto run = static_cast<std::size_t>(stop - start);
  std::memcpy(piece + count, start, run);
  count += run;
  reader.position += run;
}

// Up to PIECE_LIMIT characters, ending after a line feed. A carriage return
// is dropped and the character after it taken without test (so a Ctrl-Z may
// stand in a piece only there); a Ctrl-Z is dropped and ends the piece, or
// the whole text when it comes first.
std::size_t read_piece(TextReader& reader, char* piece) {
  std::size_t count = 0;
  while (count < PIECE_LIMIT && has_byte(reader)) {
    take_ordinary_run(reader, piece, count);
    if (count == PIECE_LIMIT || !has_byte(reader)) {
      continue;
    }
    char c = next_byte(reader);
    if (c == CTRL_Z) {
      break;
    }
    if (c == CARRIAGE_RETURN) {
      if (!has_byte(reader)) {
        break;
      }
      c = next_byte(reader);
    }
    piece[count++] = c;
    if (c == LINE_FEED) {
      break;
    }
  }
  return count;
}

// Collects the output and writes it a block at a time.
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

// Every line feed goes out as CR LF, and a Ctrl-Z never goes out at all, so
// that no reader takes it for the end of the text.
void write_text(TextWriter& writer, const char* text, std::size_t length) {
  const char* const end = text + length;
  while (text < end) {
    const char* const stop = find_byte(text, find_byte(text, end, LINE_FEED), CTRL_Z);
    append(writer, text, static_cast<std::size_t>(stop - text));
    if (stop == end) {
      return;
    }
    if (*stop == LINE_FEED) {
      append(writer, CR_LF, CR_LF_LENGTH);
    }
    text = stop + 1;
  }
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
    if (upper_case_letter(piece[i]) != TZ_LINE_START[i]) {
      return false;
    }
  }
  return true;
}

CopyResult copy_replacing_tz(Platform& platform, FileHandle from, FileHandle to, const char* tz,
                             char (&line)[LINE_BUFFER_SIZE]) {
  TextReader reader{platform, from, {}};
  TextWriter writer{platform, to, {}};
  while (writer.error == 0) {
    const std::size_t length = read_piece(reader, line);
    if (length == 0) {
      break;
    }
    if (is_tz_line(line, length)) {
      write_tz_line(writer, tz);
    } else {
      write_text(writer, line, length);
    }
  }
  flush(writer);
  if (reader.error != 0) {
    return {CopyOutcome::read_failed, reader.error};
  }
  if (writer.error != 0) {
    return {CopyOutcome::write_failed, writer.error};
  }
  return {};
}

}  // namespace tarnvale
