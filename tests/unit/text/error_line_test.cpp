#include "text/error_line.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace tarnvale {
namespace {

// Checks that a file error is reported as one line: name, colon, blank and text, or just the text,
// with no leading colon, when no name is given.
TEST(ErrorLine, IsTheNameAColonAndTheTextOrTheTextAloneWithoutAName) {
  testing::MemoryStream named;
  testing::MemoryStream unnamed;
  report_file_error(named.file(), "C:\\CONFIG.SYS", "No such file or directory");
  report_file_error(unnamed.file(), "", "No such file or directory");
  EXPECT_EQ(named.text(), "C:\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(unnamed.text(), "No such file or directory\n");
}

}  // namespace
}  // namespace tarnvale
