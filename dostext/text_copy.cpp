#include "dostext/text_copy.h"

#include "dostext/plain_bytes.h"
#include "text/c_locale.h"

namespace tarnvale {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';
constexpr char CTRL_Z = static_cast<char>(CTRL_Z_BYTE);
constexpr char TZ_LINE_START[] = "SET TZ=";
constexpr std::size_t TZ_LINE_START_LENGTH = sizeof(TZ_LINE_START) - 1;

// The bytes of the reader's block not read yet.
struct Unread {
  const char* at = nullptr;   // the next one
  const char* end = nullptr;  // just past the bytes the last read returned
};

// The copy: the reader, the place in its block, and the writer. The reader
// and the writer live beside it, and what the copy does for each piece is
// forced inline, while what it does once a block or once a replaced piece
// stays out of line: so the copy runs as one function whose places stay in
// registers.
struct TextCopy {
  BlockReader& reader;
  BlockWriter& writer;
  const char* tz;
  Unread unread{};
};

// The next block of the text, read once the last one is used up; empty at
// the end of the text or on a read error. Out of line: once a block.
[[gnu::noinline]] Unread read_next_block(BlockReader& reader) {
  if (!read_block(reader)) {
    return {};
  }
  return {reader.data, reader.data + reader.length};
}

// False at the end of the text or on a read error.
[[gnu::always_inline]] inline bool has_byte(TextCopy& copy) {
  if (copy.unread.at < copy.unread.end) {
    return true;
  }
  copy.unread = read_next_block(copy.reader);
  return copy.unread.at < copy.unread.end;
}

// The reading rules: a carriage return is dropped and the byte after it
// taken without test; a Ctrl-Z is dropped and ends the piece. The next
// character of a piece, or false at a Ctrl-Z or the end of the text.
[[gnu::always_inline]] inline bool next_character(TextCopy& copy, char& c) {
  if (!has_byte(copy)) {
    return false;
  }
  c = *copy.unread.at++;
  if (c == CARRIAGE_RETURN) {
    if (!has_byte(copy)) {
      return false;
    }
    c = *copy.unread.at++;
    return true;
  }
  return c != CTRL_Z;
}

// A piece ends after a line feed, or once it holds PIECE_LIMIT characters.
[[gnu::always_inline]] inline bool ends_piece(char c) {
  return c == LINE_FEED;
}
[[gnu::always_inline]] inline bool piece_has_room(std::size_t taken) {
  return taken < PIECE_LIMIT;
}

// The writing rules: a line feed goes out as CR LF, a Ctrl-Z not at all,
// every other character as it is.
[[gnu::always_inline]] inline void put_character(BlockWriter& writer, char c) {
  if (c == LINE_FEED) {
    put_two_bytes(writer, CARRIAGE_RETURN, LINE_FEED);
  } else if (c != CTRL_Z) {
    put_byte(writer, c);
  }
}

[[gnu::noinline]] void put_characters(BlockWriter& writer, const char* text, std::size_t length) {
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

// A piece whose first byte is above Ctrl-Z and not the first letter of
// "SET TZ=" (in either case) is kept as it stands: that byte alone decides,
// since the reading rules change no such byte and no such piece can read
// "SET TZ=".
[[gnu::always_inline]] inline bool kept_as_it_stands(char first) {
  constexpr unsigned LOWER_CASE_BIT = 0x20;
  constexpr auto FIRST_LETTER = static_cast<unsigned char>(TZ_LINE_START[0] | LOWER_CASE_BIT);
  const auto byte = static_cast<unsigned char>(first);
  return byte > CTRL_Z_BYTE && (byte | LOWER_CASE_BIT) != FIRST_LETTER;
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

// The first characters of a piece that may read "SET TZ=", by the rules.
[[gnu::always_inline]] inline PieceStart start_piece(TextCopy& copy) {
  PieceStart start;
  char c = '\0';
  while (start.count < TZ_LINE_START_LENGTH && !start.ended) {
    if (!next_character(copy, c)) {
      start.ended = true;
    } else {
      start.first[start.count++] = c;
      start.ended = ends_piece(c);
    }
  }
  start.exists = start.count > 0 || !start.ended;
  start.replaced = starts_tz_line(start.first, start.count);
  return start;
}

// Drops the rest of a replaced piece of which `taken` characters are read.
[[gnu::always_inline]] inline void drop_rest_of_piece(TextCopy& copy, std::size_t taken) {
  char c = '\0';
  while (piece_has_room(taken) && next_character(copy, c)) {
    ++taken;
    if (ends_piece(c)) {
      return;
    }
  }
}

// Moves the bytes from here that go out as they stand, at most `most`,
// within what the last read returned and the writer's room.
[[gnu::always_inline]] inline std::size_t move_plain(TextCopy& copy, std::size_t most) {
  const std::size_t moved =
      move_plain_bytes(copy.unread.at, static_cast<std::size_t>(copy.unread.end - copy.unread.at),
                       output_place(copy.writer), room_of(copy.writer), most);
  copy.unread.at += moved;
  placed(copy.writer, moved);
  return moved;
}

// Copies kept pieces, of the first of which `taken` characters are read:
// runs of bytes that go out as they stand, one character by the rules
// between them, to each piece's end; a piece that follows goes on here as
// long as its first byte says it is kept. Returns where a piece needs a look
// at its start, or at the end of the text.
void copy_kept_pieces(TextCopy& copy, std::size_t taken) {
  for (;;) {
    taken += move_plain(copy, PIECE_LIMIT - taken);
    char c = '\0';
    if (piece_has_room(taken) && next_character(copy, c)) {
      put_character(copy.writer, c);
      if (!ends_piece(c)) {
        ++taken;
        continue;
      }
    }
    if (!has_byte(copy) || !kept_as_it_stands(*copy.unread.at)) {
      return;
    }
    taken = 0;
  }
}

// Copies the text, piece by piece.
void copy_text(TextCopy& copy) {
  while (copy.writer.error == 0 && has_byte(copy)) {
    std::size_t taken = 0;
    if (!kept_as_it_stands(*copy.unread.at)) {
      const PieceStart start = start_piece(copy);
      // A piece cut short by a failed read is no part of the copy.
      if (!start.exists || copy.reader.error != 0) {
        return;
      }
      if (start.replaced) {
        put_characters(copy.writer, TZ_LINE_START, TZ_LINE_START_LENGTH);
        for (const char* tz = copy.tz; *tz != '\0'; ++tz) {
          put_character(copy.writer, *tz);
        }
        put_character(copy.writer, LINE_FEED);
        drop_rest_of_piece(copy, start.count);
        continue;
      }
      put_characters(copy.writer, start.first, start.count);
      if (start.ended) {
        continue;
      }
      taken = start.count;
    }
    copy_kept_pieces(copy, taken);
  }
}

}  // namespace

CopyResult copy_replacing_tz(Files& files, FileHandle from, FileHandle to, const char* tz) {
  BlockReader reader{files, from};
  BlockWriter writer = writer_to(files, to);
  TextCopy copy{reader, writer, tz};
  copy_text(copy);
  write_block(writer);
  return result_of(reader, writer.error);
}

}  // namespace tarnvale
