// The case rule of names and SET TZ= lines: only A-Z and a-z pair up,
// whatever the locale.
#pragma once

namespace tarnvale {

inline char upper_case_letter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace tarnvale
