#include "tzconfig/text_copy.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/c_locale.h"
#include "text/c_string.h"

namespace tarnvale {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';
constexpr char CTRL_Z = '\x1a';
constexpr char TZ_LINE_START[] = "SET TZ=";
constexpr std::size_t TZ_LINE_START_LENGTH = sizeof(TZ_LINE_START) - 1;

// The copy: the reader's block, the place in it, and the output.
struct TextCopy {
  BlockReader reader;
  BlockWriter writer;
  const char* tz;
  const char* at = nullptr;   // the next unread byte of the reader's block
  const char* end = nullptr;  // just past the bytes its last read returned
};

// False at the end of the text or on a read error.
bool has_byte(TextCopy& copy) {
  if (copy.at < copy.end) {
    return true;
  }
  if (!read_block(copy.reader)) {
    return false;
  }
  copy.at = copy.reader.data;
  copy.end = copy.at + copy.reader.length;
  return true;
}

// The reading rules: a carriage return is dropped and the byte after it
// taken without test; a Ctrl-Z is dropped and ends the piece. The next
// character of a piece, or false at a Ctrl-Z or the end of the text.
bool next_character(TextCopy& copy, char& c) {
  if (!has_byte(copy)) {
    return false;
  }
  c = *copy.at++;
  if (c == CARRIAGE_RETURN) {
    if (!has_byte(copy)) {
      return false;
    }
    c = *copy.at++;
    return true;
  }
  return c != CTRL_Z;
}

// The writing rules: a line feed goes out as CR LF, a Ctrl-Z not at all,
// every other character as it is.
void put_character(BlockWriter& writer, char c) {
  if (c == LINE_FEED) {
    put_byte(writer, CARRIAGE_RETURN);
    put_byte(writer, LINE_FEED);
  } else if (c != CTRL_Z) {
    put_byte(writer, c);
  }
}

void put_characters(BlockWriter& writer, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    put_character(writer, text[i]);
  }
}

// A piece whose first seven characters read "SET TZ=", letters in any case.
bool starts_tz_line(const char* first, std::size_t count) {
  if (count < TZ_LINE_START_LENGTH) {
    return false;
  }
  for (std::size_t i = 0; i < TZ_LINE_START_LENGTH; ++i) {
    if (upper_case_letter(first[i]) != TZ_LINE_START[i]) {
      return false;
    }
  }
  return true;
}

// A piece whose first byte is above Ctrl-Z and not an S (in either case) is
// kept as it stands: that byte alone decides, since the reading rules change
// no such byte and no such piece can read "SET TZ=".
bool kept_as_it_stands(char first) {
  constexpr unsigned LOWER_CASE_BIT = 0x20;
  const auto byte = static_cast<unsigned char>(first);
  return byte > static_cast<unsigned char>(CTRL_Z) &&
         (byte | LOWER_CASE_BIT) != static_cast<unsigned char>('s');
}

// How a piece begins, as far as its fate needs: its first characters are
// read (and held here) only when they could be "SET TZ=".
struct PieceStart {
  bool exists = true;  // false: the end of the text, or a Ctrl-Z first in a piece
  bool replaced = false;
  bool ended = false;                // the piece ended among the characters held
  char first[TZ_LINE_START_LENGTH];  // NOLINT: only `count` of them are read
  std::size_t count = 0;             // characters held, not yet written
};

PieceStart start_piece(TextCopy& copy) {
  PieceStart start;
  if (!has_byte(copy)) {
    start.exists = false;
    return start;
  }
  if (kept_as_it_stands(*copy.at)) {
    return start;
  }
  char c = '\0';
  while (start.count < TZ_LINE_START_LENGTH && !start.ended) {
    if (!next_character(copy, c)) {
      start.ended = true;
    } else {
      start.first[start.count++] = c;
      start.ended = c == LINE_FEED;
    }
  }
  start.exists = start.count > 0 || !start.ended;
  start.replaced = starts_tz_line(start.first, start.count);
  return start;
}

// Drops the rest of a replaced piece of which `taken` characters are read.
void drop_rest_of_piece(TextCopy& copy, std::size_t taken) {
  char c = '\0';
  while (taken < PIECE_LIMIT && next_character(copy, c)) {
    ++taken;
    if (c == LINE_FEED) {
      return;
    }
  }
}

// Eight bytes at a time.
using Word = std::uint64_t;
constexpr std::size_t WORD = sizeof(Word);
// Plain bytes move two words at a time: the usual line is short.
constexpr std::size_t STEP = 2 * WORD;
constexpr Word EACH_BYTE = 0x0101010101010101U;
constexpr Word HIGH_BITS = 0x8080808080808080U;
constexpr int BITS_PER_BYTE = 8;
// Every byte the reading rules look at (CR, LF, Ctrl-Z) is below this one.
constexpr unsigned SPECIAL_BELOW = CTRL_Z + 1;
// A CR LF written for a bare LF takes one byte more than it read.
constexpr std::size_t LINE_END_ROOM = 2;

Word load_word(const char* bytes) {
  Word word = 0;
  std::memcpy(&word, bytes, WORD);
  return word;
}

// The word's bytes in the order of their addresses from the lowest bit up,
// so that countr_zero finds the first of them.
Word in_address_order(Word word) {
  if constexpr (std::endian::native == std::endian::big) {
    Word swapped = 0;
    for (std::size_t i = 0; i < WORD; ++i) {
      swapped = (swapped << BITS_PER_BYTE) | ((word >> (BITS_PER_BYTE * i)) & 0xffU);
    }
    return swapped;
  }
  return word;
}

// The high bit of the first byte of `word` (in address order) below
// SPECIAL_BELOW, and maybe of later ones; 0 when there is none.
constexpr Word low_bytes(Word word) {
  return (word - EACH_BYTE * SPECIAL_BELOW) & ~word & HIGH_BITS;
}

std::size_t first_flagged(Word low) {
  return static_cast<std::size_t>(std::countr_zero(low) / BITS_PER_BYTE);
}

const char* nearer(const char* a, const char* b) {
  return a < b ? a : b;
}

// What move_usual stopped at.
struct UsualStop {
  bool at_piece_start;  // a piece ended and the next one needs a look
  std::size_t taken;    // else: the characters read of the piece it stopped in
};

// The usual case, in one pass over the input: bytes that go out as they
// stand, moved into the output block sixteen at a time as they are looked
// at, and line ends (LF, or CR LF), which by the rules end a piece and go
// out as CR LF. A piece that follows goes on here when its first byte says
// it is kept. Stops at anything else (a lone CR, a Ctrl-Z, a piece near its
// limit, a piece that needs a look), near the end of the read's bytes or of
// the output block's room; the rules then take one step. Loads only bytes
// the last read returned.
UsualStop move_usual(TextCopy& copy, std::size_t taken) {
  const char* at = copy.at;
  const char* const end = copy.end;
  char* const block = BlockWriter::block;
  char* out = block + copy.writer.length;
  // Plain bytes move one for one, so the piece's limit and the output's
  // room (a line end to spare) are places in the input; a bare LF's line
  // end takes one byte of room more than it reads.
  const std::size_t room = IO_BLOCK_SIZE - copy.writer.length;
  const char* room_ends = room > LINE_END_ROOM ? at + (room - LINE_END_ROOM) : at;
  const char* limit = at + (PIECE_LIMIT - taken);
  const char* stop = nearer(nearer(end, room_ends), limit);
  bool at_piece_start = false;
  while (stop - at >= static_cast<std::ptrdiff_t>(STEP)) {
    const Word first = load_word(at);
    const Word second = load_word(at + WORD);
    std::memcpy(out, &first, WORD);  // what lies past a low byte is written over
    std::memcpy(out + WORD, &second, WORD);
    const Word low = low_bytes(in_address_order(first));
    const Word high = low_bytes(in_address_order(second));
    if ((low | high) == 0) {
      at += STEP;
      out += STEP;
      continue;
    }
    const std::size_t plain = low != 0 ? first_flagged(low) : WORD + first_flagged(high);
    at += plain;
    out += plain;
    std::size_t line_end = 0;  // input bytes of a line end here
    if (*at == LINE_FEED) {
      line_end = 1;
      --room_ends;
    } else if (*at == CARRIAGE_RETURN && end - at >= 2 && at[1] == LINE_FEED) {
      line_end = 2;
    } else if (*at == CARRIAGE_RETURN || *at == CTRL_Z) {
      break;
    } else {  // a tab, a zero byte or another control character goes out as it is
      *out++ = *at++;
      continue;
    }
    at += line_end;
    out[0] = CARRIAGE_RETURN;
    out[1] = LINE_FEED;
    out += LINE_END_ROOM;
    if (at == end || !kept_as_it_stands(*at)) {
      at_piece_start = true;
      break;
    }
    limit = at + PIECE_LIMIT;
    stop = nearer(nearer(end, room_ends), limit);
  }
  copy.at = at;
  copy.writer.length = static_cast<std::size_t>(out - block);
  return {at_piece_start, at_piece_start ? 0 : PIECE_LIMIT - static_cast<std::size_t>(limit - at)};
}

// Moves the rest of a kept piece of which `taken` characters are read, and
// each piece after it that is kept as it stands, to where a piece needs a
// look at its start or the text ends.
void move_kept(TextCopy& copy, std::size_t taken) {
  while (copy.writer.error == 0) {
    const UsualStop stop = move_usual(copy, taken);
    if (stop.at_piece_start || stop.taken == PIECE_LIMIT) {
      return;
    }
    char c = '\0';
    if (!next_character(copy, c)) {
      return;
    }
    put_character(copy.writer, c);
    if (c == LINE_FEED) {
      return;
    }
    taken = stop.taken + 1;
  }
}

// Copies the text, piece by piece.
void copy_text(TextCopy& copy) {
  while (copy.writer.error == 0) {
    const PieceStart start = start_piece(copy);
    // A piece cut short by a failed read is no part of the copy.
    if (!start.exists || copy.reader.error != 0) {
      return;
    }
    if (start.replaced) {
      put_characters(copy.writer, TZ_LINE_START, TZ_LINE_START_LENGTH);
      put_characters(copy.writer, copy.tz, text_length(copy.tz));
      put_character(copy.writer, LINE_FEED);
      drop_rest_of_piece(copy, start.count);
      continue;
    }
    put_characters(copy.writer, start.first, start.count);
    if (!start.ended) {
      move_kept(copy, start.count);
    }
  }
}

}  // namespace

CopyResult copy_replacing_tz(Files& files, FileHandle from, FileHandle to, const char* tz) {
  TextCopy copy{BlockReader{files, from}, writer_to(files, to), tz};
  copy_text(copy);
  write_block(copy.writer);
  return result_of(copy.reader, copy.writer);
}

}  // namespace tarnvale
