/*
 * Writes one message with a name and one without: an empty name drops the colon and the space too,
 * and both lines end with a newline.
 */
#include "text/error_line.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace tarnvale {
namespace {

TEST(ErrorLine, IsTheNameAColonAndTheTextOrTheTextAloneWithoutAName) {
  testing::MemoryStream named;
  testing::MemoryStream unnamed;
  write_error_line(named.file(), "C:\\CONFIG.SYS", "No such file or directory");
  write_error_line(unnamed.file(), "", "No such file or directory");
  EXPECT_EQ(named.text(), "C:\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(unnamed.text(), "No such file or directory\n");
}

}  // namespace
}  // namespace tarnvale
