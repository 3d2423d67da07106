#include "tests/model/dos_text_model.h"

namespace tarnvale::model {

namespace {

bool starts_set_tz(const std::string& piece) {
  static const std::string wanted = "SET TZ=";
  if (piece.size() < wanted.size()) {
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

}  // namespace

std::string rewritten(const std::string& text, const std::string& tz) {
  std::string out;
  std::size_t i = 0;
  for (;;) {
    std::string piece;
    while (piece.size() < 1023 && i < text.size()) {
      char c = text[i++];
      if (c == '\x1a') {
        break;
      }
      if (c == '\r') {
        if (i == text.size()) {
          break;
        }
        c = text[i++];
      }
      piece += c;
      if (c == '\n') {
        break;
      }
    }
    if (piece.empty()) {
      return out;
    }
    if (starts_set_tz(piece)) {
      piece = "SET TZ=" + tz + "\n";
    }
    for (const char c : piece) {
      if (c == '\n') {
        out += "\r\n";
      } else if (c != '\x1a') {
        out += c;
      }
    }
  }
}

}  // namespace tarnvale::model
