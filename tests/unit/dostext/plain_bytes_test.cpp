// The scanner by itself: every length from 0 to past two steps, a special
// byte at every place or none, bounded by what was read, by the room and by
// the piece's limit, with the bytes past what was read made to mislead.
#include "dostext/plain_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnvale {
namespace {

constexpr std::size_t LONGEST = 70;  // past two steps of 32 and a tail
constexpr char CANARY = '#';

struct Scan {
  std::size_t available;
  std::size_t room;
  std::size_t most;
  std::size_t special_at;  // LONGEST: none within what was read
  char special;
  char past_the_read;
};

// The count the rules give: the plain bytes from the start, bounded by all
// three limits.
std::size_t expected_count(const Scan& scan) {
  std::size_t count = scan.available < scan.special_at ? scan.available : scan.special_at;
  count = count < scan.room ? count : scan.room;
  return count < scan.most ? count : scan.most;
}

// Runs one scan twice: with what was read followed by bytes that mislead a
// look past it, and with what was read at the very end of its buffer, so
// that a sanitizer sees any load past it. Canaries lie past the room.
void check(const Scan& scan) {
  std::vector<char> misleading(scan.available + 64, scan.past_the_read);
  for (std::size_t i = 0; i < scan.available; ++i) {
    misleading[i] = static_cast<char>('A' + i % 26);
  }
  if (scan.special_at < scan.available) {
    misleading[scan.special_at] = scan.special;
  }
  const std::vector<char> exact(misleading.begin(),
                                misleading.begin() + static_cast<std::ptrdiff_t>(scan.available));
  for (const std::vector<char>* read :
       {static_cast<const std::vector<char>*>(&misleading), &exact}) {
    std::vector<char> output(scan.room + 64, CANARY);
    const std::size_t count =
        move_plain_bytes(read->data(), scan.available, output.data(), scan.room, scan.most);
    const std::string context =
        "available " + std::to_string(scan.available) + ", room " + std::to_string(scan.room) +
        ", most " + std::to_string(scan.most) + ", special " + std::to_string(scan.special_at) +
        ", past the read " + std::to_string(static_cast<int>(scan.past_the_read));
    ASSERT_EQ(count, expected_count(scan)) << context;
    EXPECT_EQ(std::string(output.data(), count), std::string(read->data(), count)) << context;
    for (std::size_t i = scan.room; i < output.size(); ++i) {
      ASSERT_EQ(output[i], CANARY) << context << ": stored past the room at " << i;
    }
  }
}

TEST(PlainBytes, StopAtTheFirstByteAtOrBelowCtrlZAndAtEveryLimit) {
  const char specials[] = {'\r', '\n', '\x1a', '\0', '\t', '\x01'};
  const std::size_t big = 1000;
  for (std::size_t available = 0; available <= LONGEST; ++available) {
    for (std::size_t special_at = 0; special_at <= LONGEST; ++special_at) {
      for (const char special : specials) {
        for (const char past : {'x', '\n'}) {
          check({available, big, big, special_at, special, past});
        }
      }
    }
  }
}

TEST(PlainBytes, NeverPastTheRoomNorThePiecesLimit) {
  for (std::size_t available :
       {std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{64}, std::size_t{LONGEST}}) {
    for (std::size_t limit = 0; limit <= LONGEST; ++limit) {
      for (std::size_t special_at :
           {std::size_t{0}, std::size_t{17}, std::size_t{40}, std::size_t{LONGEST}}) {
        check({available, limit, 1000, special_at, '\n', 'x'});
        check({available, 1000, limit, special_at, '\n', 'x'});
        check({available, limit, limit / 2, special_at, '\r', 'x'});
      }
    }
  }
}

// Bytes above Ctrl-Z, 0x80 and up among them, all go out as they stand.
TEST(PlainBytes, EveryByteAboveCtrlZGoesOutAsItStands) {
  std::string text;
  for (int byte = 0x1b; byte <= 0xff; ++byte) {
    text += static_cast<char>(byte);
  }
  std::vector<char> output(text.size(), CANARY);
  EXPECT_EQ(move_plain_bytes(text.data(), text.size(), output.data(), output.size(), 1000),
            text.size());
  EXPECT_EQ(std::string(output.data(), output.size()), text);
  for (int byte = 0; byte <= 0x1a; ++byte) {
    const std::string stop = text.substr(0, 40) + static_cast<char>(byte) + text.substr(40);
    EXPECT_EQ(move_plain_bytes(stop.data(), stop.size(), output.data(), output.size(), 1000), 40U)
        << byte;
  }
}

}  // namespace
}  // namespace tarnvale
