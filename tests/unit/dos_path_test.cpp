/*
 * Checks that a DOS path becomes a Linux path by turning a leading drive into the root and
 * backslashes into slashes.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

struct PathCase {
  const char* dos;
  const char* linux;
};

class LinuxPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(LinuxPath, MapsDrivesToTheRootAndBackslashesToSlashes) {
  EXPECT_EQ(linux_path(GetParam().dos), GetParam().linux);
}

// The colon in second place makes a drive, whatever character precedes it, so "=:\" is the root
// but "X\" stays a relative directory. A drive without a backslash still leads to the root:
// "C:CONFIG.SYS" gives "/CONFIG.SYS".
INSTANTIATE_TEST_SUITE_P(DosPath, LinuxPath,
                         ::testing::Values(PathCase{"C:\\CONFIG.SYS", "/CONFIG.SYS"},
                                           PathCase{".\\CONFIG.SYS", "./CONFIG.SYS"},
                                           PathCase{"X\\CONFIG.SYS", "X/CONFIG.SYS"},
                                           PathCase{"\\CONFIG.SYS", "/CONFIG.SYS"},
                                           PathCase{"=:\\CONFIG.SYS", "/CONFIG.SYS"},
                                           PathCase{"/e/CONFIG.tp1", "/e/CONFIG.tp1"},
                                           PathCase{"C:CONFIG.SYS", "/CONFIG.SYS"}));

}  // namespace
}  // namespace tarnvale
