#include "tests/model/dos_text_model.h"

#include <cstddef>

namespace tarnvale::model {

namespace {

constexpr std::size_t PIECE_LIMIT = 1023;

// How a piece goes out: each LF as CR LF, no Ctrl-Z.
void put_piece(std::string& out, const char* piece, std::size_t length) {
  char shown[2 * PIECE_LIMIT];
  std::size_t count = 0;
  for (std::size_t k = 0; k < length; ++k) {
    if (piece[k] == '\n') {
      shown[count++] = '\r';
      shown[count++] = '\n';
    } else if (piece[k] != '\x1a') {
      shown[count++] = piece[k];
    }
  }
  out.append(shown, count);
}

bool starts_set_tz(const char* piece, std::size_t length) {
  static const std::string wanted = "SET TZ=";
  if (length < wanted.size()) {
    return false;
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    char c = piece[i];
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    if (c != wanted[i]) {
      return false;
    }
  }
  return true;
}

// The copy and how it ended. Pieces are gathered in fixed arrays and go out
// whole, so the model costs little beside the copy it is compared with.
struct Reading {
  std::string out;
  bool ended_by_ctrl_z = false;
};

Reading read_pieces(const std::string& text, const std::string& tz) {
  std::string line;
  const std::string new_piece = "SET TZ=" + tz + "\n";
  put_piece(line, new_piece.data(), new_piece.size());
  Reading reading;
  std::string& out = reading.out;
  out.reserve(2 * text.size() + line.size());
  char piece[PIECE_LIMIT];
  std::size_t i = 0;
  for (;;) {
    std::size_t length = 0;
    bool ctrl_z = false;
    while (length < PIECE_LIMIT && i < text.size()) {
      char c = text[i++];
      if (c == '\x1a') {
        ctrl_z = true;
        break;
      }
      if (c == '\r') {
        if (i == text.size()) {
          break;
        }
        c = text[i++];
      }
      piece[length++] = c;
      if (c == '\n') {
        break;
      }
    }
    if (length == 0) {
      reading.ended_by_ctrl_z = ctrl_z;
      return reading;
    }
    if (starts_set_tz(piece, length)) {
      out += line;
      continue;
    }
    put_piece(out, piece, length);
  }
}

}  // namespace

std::string rewritten(const std::string& text, const std::string& tz) {
  return read_pieces(text, tz).out;
}

bool ends_at_ctrl_z(const std::string& text) {
  return read_pieces(text, "").ended_by_ctrl_z;
}

}  // namespace tarnvale::model
