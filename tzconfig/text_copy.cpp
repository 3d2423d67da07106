#include "tzconfig/text_copy.h"

#include <algorithm>
#include <cstring>

#include "platform/c_locale.h"

namespace tarnvale {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';
constexpr char CTRL_Z = '\x1a';
constexpr std::size_t CR_LF_LENGTH = 2;
constexpr char TZ_LINE_START[] = "SET TZ=";
constexpr std::size_t TZ_LINE_START_LENGTH = sizeof(TZ_LINE_START) - 1;
// Only the I/O blocks are large; pieces stay the unit of the text rules.
constexpr std::size_t BLOCK_SIZE = std::size_t{256} * 1024;
// Unchanged input this long is written from where it stands; shorter runs
// are copied together into the output block.
constexpr std::size_t DIRECT_WRITE_MINIMUM = BLOCK_SIZE / 4;

// One copy at a time, so the blocks live here rather than on the stack.
char input_block[BLOCK_SIZE];
char output_block[BLOCK_SIZE];

bool starts_tz_line(const char* piece, std::size_t length) {
  if (length < TZ_LINE_START_LENGTH || upper_case_letter(piece[0]) != TZ_LINE_START[0]) {
    return false;
  }
  for (std::size_t i = 1; i < TZ_LINE_START_LENGTH; ++i) {
    if (upper_case_letter(piece[i]) != TZ_LINE_START[i]) {
      return false;
    }
  }
  return true;
}

// The first `c` in [begin, end), or end.
const char* find_byte(const char* begin, const char* end, char c) {
  const void* found = std::memchr(begin, c, static_cast<std::size_t>(end - begin));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// Collects the output and writes it a block at a time. Input bytes that go
// out unchanged (most lines of a CR LF file) are written straight from the
// reader's block, without a copy.
struct TextWriter {
  // The block is left as it is: nothing is read from it before it is written.
  TextWriter(Files& owner, FileHandle to) : files(owner), file(to), block(output_block) {}
  Files& files;
  FileHandle file;
  char* block;
  std::size_t length = 0;
  const char* verbatim = nullptr;  // in the reader's block
  std::size_t verbatim_length = 0;
  ErrorCode error = 0;
};

void write_out(TextWriter& writer, const char* data, std::size_t length) {
  if (writer.error == 0 && length > 0) {
    writer.error = writer.files.write(writer.file, data, length);
  }
}

void flush_block(TextWriter& writer) {
  write_out(writer, writer.block, writer.length);
  writer.length = 0;
}

void copy_into_block(TextWriter& writer, const char* data, std::size_t length) {
  while (length > 0) {
    if (writer.length == BLOCK_SIZE) {
      flush_block(writer);
    }
    const std::size_t run = std::min(length, BLOCK_SIZE - writer.length);
    std::memcpy(writer.block + writer.length, data, run);
    writer.length += run;
    data += run;
    length -= run;
  }
}

// Puts the pending unchanged bytes in order before anything else goes out,
// and before the reader's block is read over.
void settle_verbatim(TextWriter& writer) {
  if (writer.verbatim_length == 0) {
    return;
  }
  if (writer.verbatim_length >= DIRECT_WRITE_MINIMUM) {
    flush_block(writer);
    write_out(writer, writer.verbatim, writer.verbatim_length);
  } else {
    copy_into_block(writer, writer.verbatim, writer.verbatim_length);
  }
  writer.verbatim_length = 0;
}

// Input bytes, in the reader's block, that go out unchanged.
void pass_through(TextWriter& writer, const char* data, std::size_t length) {
  if (writer.verbatim_length > 0 && writer.verbatim + writer.verbatim_length == data) {
    writer.verbatim_length += length;
    return;
  }
  settle_verbatim(writer);
  writer.verbatim = data;
  writer.verbatim_length = length;
}

void flush(TextWriter& writer) {
  settle_verbatim(writer);
  flush_block(writer);
}

// Bytes that need no translation.
void append(TextWriter& writer, const char* data, std::size_t length) {
  settle_verbatim(writer);
  copy_into_block(writer, data, length);
}

void put(TextWriter& writer, char c) {
  settle_verbatim(writer);
  if (writer.length == BLOCK_SIZE) {
    flush_block(writer);
  }
  writer.block[writer.length++] = c;
}

// Reads the file a block at a time.
struct TextReader {
  TextReader(Files& owner, FileHandle from, TextWriter& writer)
      : files(owner), file(from), output(writer), block(input_block) {}
  Files& files;
  FileHandle file;
  TextWriter& output;  // may still point into the block
  char* block;
  std::size_t position = 0;
  std::size_t length = 0;
  std::size_t next_ctrl_z = 0;  // in the block, or `length`; looked up anew once passed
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
  settle_verbatim(reader.output);
  reader.position = 0;
  reader.length = 0;
  reader.error = reader.files.read(reader.file, reader.block, BLOCK_SIZE, reader.length);
  reader.next_ctrl_z = 0;
  return reader.length > 0;
}

// A carriage return and a line feed next, both in the block.
bool at_cr_lf(const TextReader& reader) {
  return reader.length - reader.position >= 2 && reader.block[reader.position] == CARRIAGE_RETURN &&
         reader.block[reader.position + 1] == LINE_FEED;
}

char next_byte(TextReader& reader) {
  return reader.block[reader.position++];
}

// The piece's next character: a carriage return is dropped and the character
// after it taken without test (so a Ctrl-Z may stand in a piece only there);
// false at a Ctrl-Z, which ends the piece, or at the end of the text.
bool next_character(TextReader& reader, char& c) {
  if (!has_byte(reader)) {
    return false;
  }
  c = next_byte(reader);
  if (c == CARRIAGE_RETURN) {
    if (!has_byte(reader)) {
      return false;
    }
    c = next_byte(reader);
  } else if (c == CTRL_Z) {
    return false;
  }
  return true;
}

// How many of the next bytes, at most `room`, a piece takes as they are:
// up to the next line feed, carriage return or Ctrl-Z.
std::size_t ordinary_run(TextReader& reader, std::size_t room) {
  if (reader.next_ctrl_z <= reader.position) {
    const char* end = reader.block + reader.length;
    reader.next_ctrl_z = static_cast<std::size_t>(
        find_byte(reader.block + reader.position, end, CTRL_Z) - reader.block);
  }
  const char* const start = reader.block + reader.position;
  const char* stop = start + std::min(reader.next_ctrl_z - reader.position, room);
  stop = find_byte(start, stop, LINE_FEED);
  stop = find_byte(start, stop, CARRIAGE_RETURN);
  return static_cast<std::size_t>(stop - start);
}

// A line feed goes out as CR LF, and a Ctrl-Z never goes out at all, so that
// no reader takes it for the end of the text.
void write_character(TextWriter& writer, char c) {
  if (c == LINE_FEED) {
    put(writer, CARRIAGE_RETURN);
    put(writer, LINE_FEED);
  } else if (c != CTRL_Z) {
    put(writer, c);
  }
}

void write_text(TextWriter& writer, const char* text, std::size_t length) {
  std::size_t plain = 0;  // where the bytes that need no translation begin
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == LINE_FEED || text[i] == CTRL_Z) {
      append(writer, text + plain, i - plain);
      write_character(writer, text[i]);
      plain = i + 1;
    }
  }
  append(writer, text + plain, length - plain);
}

// A piece on its way out. Its first characters wait in the line buffer until
// they tell whether it is a SET TZ= line; then its characters go straight
// out, or nowhere when the piece was replaced.
struct Piece {
  char* start;            // the line buffer
  std::size_t count = 0;  // characters taken
  bool decided = false;
  bool replaced = false;
};

// Settles the piece's fate once its first characters are known; a SET TZ=
// piece is replaced by the new line, with the old value and all after it.
// `first`: the piece's first `known` characters.
void decide(Piece& piece, TextWriter& writer, const char* tz, const char* first,
            std::size_t known) {
  piece.decided = true;
  piece.replaced = starts_tz_line(first, known);
  if (piece.replaced) {
    write_text(writer, TZ_LINE_START, TZ_LINE_START_LENGTH);
    write_text(writer, tz, std::strlen(tz));
    write_character(writer, LINE_FEED);
  }
}

// The usual case: the piece's start stands whole in its first run, so its
// fate is settled from the run itself.
bool starts_in(const Piece& piece, std::size_t run_length) {
  return !piece.decided && piece.count == 0 && run_length >= TZ_LINE_START_LENGTH;
}

// Takes characters of the piece into the line buffer until its start is
// known; true once the piece's fate is settled.
bool gather_start(Piece& piece, TextWriter& writer, const char* tz, const char*& characters,
                  std::size_t& length) {
  const std::size_t waiting = std::min(length, TZ_LINE_START_LENGTH - piece.count);
  std::memcpy(piece.start + piece.count, characters, waiting);
  piece.count += waiting;
  characters += waiting;
  length -= waiting;
  if (piece.count < TZ_LINE_START_LENGTH) {
    return false;
  }
  decide(piece, writer, tz, piece.start, piece.count);
  if (!piece.replaced) {
    write_text(writer, piece.start, piece.count);
  }
  return true;
}

// Takes a run of ordinary characters, which need no translation.
void take_run(Piece& piece, TextWriter& writer, const char* tz, const char* run,
              std::size_t length) {
  if (starts_in(piece, length)) {
    decide(piece, writer, tz, run, length);
  } else if (!piece.decided && !gather_start(piece, writer, tz, run, length)) {
    return;
  }
  piece.count += length;
  if (!piece.replaced) {
    pass_through(writer, run, length);
  }
}

// Takes one character that follows a run: a line feed, or one after a
// carriage return.
void take_character(Piece& piece, TextWriter& writer, const char* tz, char c) {
  const char* characters = &c;
  std::size_t length = 1;
  if (!piece.decided && !gather_start(piece, writer, tz, characters, length)) {
    return;
  }
  piece.count += length;
  if (!piece.replaced && length == 1) {
    write_character(writer, c);
  }
}

// Copies one piece: up to PIECE_LIMIT characters, ending after a line feed.
// Whole runs of ordinary characters move at once. False when there was none:
// the end of the text, or a Ctrl-Z first in a piece.
bool copy_piece(TextReader& reader, TextWriter& writer, const char* tz, char* line) {
  Piece piece{line};
  bool goes_on = true;
  while (goes_on && piece.count < PIECE_LIMIT) {
    const std::size_t run = ordinary_run(reader, PIECE_LIMIT - piece.count);
    const char* const at = reader.block + reader.position;
    reader.position += run;
    if (piece.count + run < PIECE_LIMIT && at_cr_lf(reader) &&
        (piece.decided || starts_in(piece, run))) {
      // The usual line: a run, then CR LF. The carriage return goes, the line
      // feed ends the piece and goes out as CR LF again: the input's bytes.
      if (!piece.decided) {
        decide(piece, writer, tz, at, run);
      }
      piece.count += run + 1;
      if (!piece.replaced) {
        pass_through(writer, at, run + CR_LF_LENGTH);
      }
      reader.position += CR_LF_LENGTH;
      break;
    }
    take_run(piece, writer, tz, at, run);
    char c = '\0';
    if (piece.count == PIECE_LIMIT || !next_character(reader, c)) {
      break;
    }
    take_character(piece, writer, tz, c);
    goes_on = c != LINE_FEED;
  }
  if (piece.count == 0) {
    return false;
  }
  if (!piece.decided) {  // shorter than "SET TZ=": never replaced
    decide(piece, writer, tz, piece.start, piece.count);
    write_text(writer, piece.start, piece.count);
  }
  return true;
}

}  // namespace

bool is_tz_line(const char* piece, std::size_t length) {
  return starts_tz_line(piece, length);
}

CopyResult copy_replacing_tz(Files& files, FileHandle from, FileHandle to, const char* tz,
                             char (&line)[LINE_BUFFER_SIZE]) {
  TextWriter writer(files, to);
  TextReader reader(files, from, writer);
  while (writer.error == 0 && copy_piece(reader, writer, tz, line)) {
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
