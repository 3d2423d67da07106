#include "tzconfig/text_copy.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/c_locale.h"
#include "text/c_string.h"
#include "tzconfig/block_io.h"

namespace tarnvale {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';
constexpr char CTRL_Z = '\x1a';
constexpr char CR_LF[] = {CARRIAGE_RETURN, LINE_FEED};
constexpr char TZ_LINE_START[] = "SET TZ=";
constexpr std::size_t TZ_LINE_START_LENGTH = sizeof(TZ_LINE_START) - 1;

// Word-at-a-time search: eight bytes, lowest address in the lowest byte.
constexpr std::size_t WORD = sizeof(std::uint64_t);
constexpr std::uint64_t EACH_BYTE = 0x0101010101010101U;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080U;
constexpr int BITS_PER_BYTE = 8;
// Every byte the reading rules look at (CR, LF, Ctrl-Z) is below this one.
constexpr unsigned SPECIAL_BELOW = CTRL_Z + 1;

std::uint64_t load_word(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, WORD);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (std::size_t i = 0; i < WORD; ++i) {
      swapped = (swapped << BITS_PER_BYTE) | ((word >> (BITS_PER_BYTE * i)) & 0xffU);
    }
    word = swapped;
  }
  return word;
}

// Nonzero when a byte of `word` is below `limit` (at most 0x80): its lowest
// high bit is then that of the first such byte (bits above it may be set for
// bytes that are not).
constexpr std::uint64_t first_byte_below(std::uint64_t word, unsigned limit) {
  return (word - EACH_BYTE * limit) & ~word & HIGH_BITS;
}

bool is_special(char c) {
  return c == CARRIAGE_RETURN || c == LINE_FEED || c == CTRL_Z;
}

// The first carriage return, line feed or Ctrl-Z in [begin, end), or end.
// Sixteen bytes at a time are tested for a byte below Ctrl-Z, which in text
// is nearly always the line end; a candidate is then checked by value.
const char* find_special(const char* begin, const char* end) {
  constexpr auto PAIR = static_cast<std::ptrdiff_t>(2 * WORD);
  const char* at = begin;
  while (end - at >= PAIR) {
    const std::uint64_t low = first_byte_below(load_word(at), SPECIAL_BELOW);
    const std::uint64_t high = first_byte_below(load_word(at + WORD), SPECIAL_BELOW);
    if ((low | high) == 0) {
      at += PAIR;
      continue;
    }
    const char* byte = low != 0 ? at + std::countr_zero(low) / BITS_PER_BYTE
                                : at + WORD + std::countr_zero(high) / BITS_PER_BYTE;
    if (is_special(*byte)) {
      return byte;
    }
    at = byte + 1;  // a tab, a zero byte or another control character
  }
  while (at < end && !is_special(*at)) {
    ++at;
  }
  return at;
}

// One copy: the reader's block, the place in it, and the output.
struct TextCopy {
  BlockReader reader;
  BlockWriter writer;
  const char* tz;
  const char* at = nullptr;
  const char* end = nullptr;
};

// False at the end of the text or on a read error.
bool has_byte(TextCopy& copy) {
  if (copy.at < copy.end) {
    return true;
  }
  settle_pending(copy.writer);  // it may point into the block about to be read over
  if (!read_block(copy.reader)) {
    return false;
  }
  copy.at = copy.reader.data;
  copy.end = copy.at + copy.reader.length;
  return true;
}

// The next character of a piece by the reading rules: a carriage return is
// dropped and the byte after it taken without test; false at a Ctrl-Z,
// which ends the piece, or at the end of the text.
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

// Characters out by the writing rules: a line feed as CR LF, never a Ctrl-Z.
void write_characters(BlockWriter& writer, const char* text, std::size_t length) {
  std::size_t plain = 0;  // where the characters that go out as they are begin
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == LINE_FEED || text[i] == CTRL_Z) {
      put_bytes(writer, text + plain, i - plain);
      if (text[i] == LINE_FEED) {
        put_bytes(writer, CR_LF, sizeof(CR_LF));
      }
      plain = i + 1;
    }
  }
  put_bytes(writer, text + plain, length - plain);
}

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
// kept as it stands: that byte alone decides. (Any other start is read, up
// to seven characters, to see.)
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

// The fate of the piece that begins here, decided from its first characters.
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

// Moves the rest of a piece of which `taken` characters are read (or drops
// it, when the piece was replaced) up to the piece's end: after a line feed,
// at PIECE_LIMIT characters, at a Ctrl-Z, or at the end of the text. Then
// every piece after it that is kept as it stands, so that ordinary lines move
// in runs: their characters and CR LF line ends go out as they stand, and a
// bare line feed gains its carriage return as its line goes.
void move_pieces(TextCopy& copy, std::size_t taken, bool kept) {
  BlockWriter& writer = copy.writer;
  const char* run = copy.at;  // kept input not yet passed on, up to copy.at
  const auto pass_run = [&] {
    if (kept) {
      pass_through(writer, run, static_cast<std::size_t>(copy.at - run));
    }
  };
  while (taken < PIECE_LIMIT) {
    if (copy.at == copy.end) {
      pass_run();
      if (writer.error != 0 || !has_byte(copy)) {
        return;
      }
      run = copy.at;
    }
    const char* limit =
        copy.at + std::min(static_cast<std::size_t>(copy.end - copy.at), PIECE_LIMIT - taken);
    const char* special = find_special(copy.at, limit);
    taken += static_cast<std::size_t>(special - copy.at);
    copy.at = special;
    if (special == limit) {
      continue;  // the piece's limit, or the block's end
    }
    const bool line_feed = *special == LINE_FEED;
    if (line_feed || (special + 1 < copy.end && std::memcmp(special, CR_LF, sizeof(CR_LF)) == 0)) {
      copy.at = special + (line_feed ? 1 : sizeof(CR_LF));
      if (kept && line_feed) {
        put_line(writer, run, static_cast<std::size_t>(special - run));
        run = copy.at;
      }
      if (copy.at == copy.end || !kept_as_it_stands(*copy.at)) {
        pass_run();
        return;
      }
      if (!kept) {  // the next piece is kept, from here
        kept = true;
        run = copy.at;
      }
      taken = 0;
      continue;
    }
    // A Ctrl-Z, or a carriage return before anything but a line feed.
    pass_run();
    ++copy.at;
    if (*special == CTRL_Z || !has_byte(copy)) {
      return;
    }
    const char c = *copy.at++;  // after a carriage return: taken without test
    ++taken;
    if (kept) {
      write_characters(writer, &c, 1);
    }
    if (c == LINE_FEED) {
      return;
    }
    run = copy.at;
  }
  pass_run();
}

// Copies the text, piece by piece.
void copy_text(TextCopy& copy) {
  while (copy.writer.error == 0) {
    const PieceStart start = start_piece(copy);
    if (!start.exists) {
      return;
    }
    if (start.replaced) {
      write_characters(copy.writer, TZ_LINE_START, TZ_LINE_START_LENGTH);
      write_characters(copy.writer, copy.tz, text_length(copy.tz));
      put_bytes(copy.writer, CR_LF, sizeof(CR_LF));
    } else if (start.count > 0) {
      write_characters(copy.writer, start.first, start.count);
    }
    if (!start.ended) {
      move_pieces(copy, start.count, !start.replaced);
    }
  }
}

}  // namespace

CopyResult copy_replacing_tz(Files& files, FileHandle from, FileHandle to, const char* tz) {
  TextCopy copy{BlockReader{files, from}, BlockWriter{files, to}, tz};
  copy_text(copy);
  flush(copy.writer);
  const BlockReader& reader = copy.reader;
  if (reader.error != 0) {
    return {CopyOutcome::read_failed, reader.error, reader.total, false};
  }
  if (copy.writer.error != 0) {
    return {CopyOutcome::write_failed, copy.writer.error, reader.total, reader.ended};
  }
  return {CopyOutcome::copied, 0, reader.total, reader.ended};
}

}  // namespace tarnvale
