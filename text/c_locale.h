// Character classes of the C locale, whatever locale the process has: the
// command line, the reply and CONFIG.SYS mean the same bytes everywhere.
#pragma once

namespace tarnvale {

// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Only a-z pair up with A-Z.
constexpr char upper_case_letter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace tarnvale
