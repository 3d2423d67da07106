/*
 * Pins the helpers for null-terminated text: text_length_within stops at the limit or the null,
 * whichever comes first, same_text demands equal case and length, and last_of points into the
 * given text or is null.
 */
#include "text/c_string.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

TEST(CString, LengthsComparisonsAndTheLastOfACharacter) {
  EXPECT_EQ(text_length(""), 0U);
  EXPECT_EQ(text_length("C:\\CONFIG.SYS"), 13U);
  EXPECT_EQ(text_length_within("C:\\OS2", 2), 2U);
  EXPECT_EQ(text_length_within("X", 2), 1U);
  EXPECT_EQ(text_length_within("", 2), 0U);
  EXPECT_TRUE(same_text("PST", "PST"));
  EXPECT_TRUE(same_text("", ""));
  EXPECT_FALSE(same_text("PST", "PS"));
  EXPECT_FALSE(same_text("PS", "PST"));
  EXPECT_FALSE(same_text("pst", "PST"));
  const char* path = "a/b/c";
  EXPECT_EQ(last_of(path, '/'), path + 3);
  EXPECT_EQ(last_of(path, 'a'), path);
  EXPECT_EQ(last_of(path, 'x'), nullptr);
  EXPECT_EQ(last_of("", '/'), nullptr);
}

}  // namespace
}  // namespace tarnvale
