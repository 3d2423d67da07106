// The scanner under the text copy: a run of bytes that go out as they stand.
// It knows one rule alone, that a byte above Ctrl-Z goes out as it stands;
// every other rule is the copy's.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnvale {

// The highest byte a rule of the copy looks at (CR and LF are below it).
inline constexpr unsigned char CTRL_Z_BYTE = 0x1a;

namespace plain_bytes_detail {

inline constexpr std::size_t HALF = 16;
using Bytes = unsigned char __attribute__((vector_size(HALF)));

// The flags of 16 bytes as two words. The vectors stay inside the functions,
// passed by reference: a vector by value has no fixed ABI on every machine
// (i386 without SSE).
struct Flags {
  std::uint64_t word[2];
};

// 0xff for each byte at or below Ctrl-Z, 0 for every other.
inline Flags stopping(const Bytes& bytes) {
  const Bytes flags = bytes <= Bytes{} + CTRL_Z_BYTE;
  Flags words;
  std::memcpy(words.word, &flags, HALF);
  return words;
}

inline bool any(const Flags& flags) {
  return (flags.word[0] | flags.word[1]) != 0;
}

// The place of the first flagged byte of `flags`, which flag one.
inline std::size_t first_flagged(const Flags& flags) {
  constexpr std::size_t LANE = sizeof(std::uint64_t);
  constexpr int BITS_PER_BYTE = 8;
  const bool in_first = flags.word[0] != 0;
  const std::uint64_t word = in_first ? flags.word[0] : flags.word[1];
  const int bit =
      std::endian::native == std::endian::little ? std::countr_zero(word) : std::countl_zero(word);
  return (in_first ? 0 : LANE) + static_cast<std::size_t>(bit / BITS_PER_BYTE);
}

}  // namespace plain_bytes_detail

// Moves the bytes at `from` that go out as they stand, up to the first that
// does not, to `to`, and returns how many: at most `most`, and no more than
// the `available` bytes at `from` or the `room` at `to`. Loads only
// from[0] to from[available - 1] and stores only to[0] to to[room - 1]; the
// bytes of `to` past the count may hold anything afterwards.
//
// It looks at 32 bytes a step, as two halves in the compilers' portable
// 16-byte vector type (no wider vector, which most machines' registers do
// not hold), as long as a whole step fits in both; then at one byte at a
// time.
inline std::size_t move_plain_bytes(const char* from, std::size_t available, char* to,
                                    std::size_t room, std::size_t most) {
  using plain_bytes_detail::Bytes;
  using plain_bytes_detail::Flags;
  using plain_bytes_detail::HALF;
  constexpr std::size_t STEP = 2 * HALF;
  const std::size_t reach = available < room ? available : room;
  std::size_t moved = 0;
  while (reach - moved >= STEP) {
    Bytes low;
    Bytes high;
    std::memcpy(&low, from + moved, HALF);
    std::memcpy(&high, from + moved + HALF, HALF);
    std::memcpy(to + moved, &low, HALF);
    std::memcpy(to + moved + HALF, &high, HALF);
    // A byte at or below Ctrl-Z in either half leaves one in their least.
    const Bytes least = low < high ? low : high;
    if (plain_bytes_detail::any(plain_bytes_detail::stopping(least))) {
      const Flags in_low = plain_bytes_detail::stopping(low);
      moved += plain_bytes_detail::any(in_low)
                   ? plain_bytes_detail::first_flagged(in_low)
                   : HALF + plain_bytes_detail::first_flagged(plain_bytes_detail::stopping(high));
      return moved < most ? moved : most;
    }
    moved += STEP;
    if (moved >= most) {
      return most;
    }
  }
  const std::size_t bound = reach < most ? reach : most;
  for (; moved < bound; ++moved) {
    if (static_cast<unsigned char>(from[moved]) <= CTRL_Z_BYTE) {
      break;
    }
    to[moved] = from[moved];
  }
  return moved;
}

}  // namespace tarnvale
