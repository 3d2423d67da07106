/*
 * Checks over a table of paths that sibling_path swaps the extension of the last path component
 * only, and that an overlong result is cut to the size of its buffer.
 */
#include "tzconfig/sibling_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvale {
namespace {

struct SiblingCase {
  const char* path;
  const char* extension;
  const char* expected;
};

class SiblingPath : public ::testing::TestWithParam<SiblingCase> {};

TEST_P(SiblingPath, ReplacesTheExtension) {
  EXPECT_STREQ(sibling_path(GetParam().path, GetParam().extension).text, GetParam().expected);
}

// In a.b\c the dot belongs to the directory, so the extension is appended; c.d.e loses only its
// last part; .snt gains no second dot. In the two paths with a forward slash, the backslashes come
// out as forward slashes.
INSTANTIATE_TEST_SUITE_P(SiblingPath, SiblingPath,
                         ::testing::Values(SiblingCase{"C:\\CONFIG.SYS", "tp1", "C:\\CONFIG.tp1"},
                                           SiblingCase{"C:\\CONFIG.SYS", "snt", "C:\\CONFIG.snt"},
                                           SiblingCase{"\\CONFIG.SYS", "tp1", "\\CONFIG.tp1"},
                                           SiblingCase{"X\\CONFIG.SYS", "snt", "X\\CONFIG.snt"},
                                           SiblingCase{".\\CONFIG.SYS", "tp1", ".\\CONFIG.tp1"},
                                           SiblingCase{"/e\\CONFIG.SYS", "tp1", "/e/CONFIG.tp1"},
                                           SiblingCase{"C:CONFIG", ".snt", "C:CONFIG.snt"},
                                           SiblingCase{"a.b\\c", "x", "a.b\\c.x"},
                                           SiblingCase{"C:/a\\b/c.d.e", "f", "C:/a/b/c.d.f"}));

TEST(SiblingPath, ALongPathIsCutToFit) {
  const std::string path(100, 'p');
  const PathText sibling = sibling_path(path.c_str(), "tp1");
  // The cut falls inside the name, so no extension is left.
  EXPECT_EQ(std::string(sibling.text), std::string(PATH_TEXT_SIZE - 1, 'p'));
}

}  // namespace
}  // namespace tarnvale
