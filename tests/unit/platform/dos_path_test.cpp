/*
 * Checks the turning of DOS file names into Linux paths and the splitting of a path into directory
 * and name. Each table row goes through the same chain: the parent is taken from the converted
 * path, the file name from the DOS name as given. A separate test pins the longest name that fits.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvale {
namespace {

struct PathCase {
  const char* dos;
  const char* linux;
  const char* parent;
  const char* name;  // the file's name within that directory
};

class LinuxPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(LinuxPath, MapsDrivesToTheRootAndBackslashesToSlashesAndFindsTheName) {
  char path[LINUX_PATH_SIZE];
  char parent[LINUX_PATH_SIZE];
  ASSERT_TRUE(linux_path(GetParam().dos, path));
  EXPECT_STREQ(path, GetParam().linux);
  ASSERT_TRUE(parent_directory(path, parent));
  EXPECT_STREQ(parent, GetParam().parent);
  EXPECT_STREQ(file_name_of(GetParam().dos), GetParam().name);
}

// A colon in second place marks a drive even after "=", and the drive becomes the root even with
// no backslash behind it. A colon in first place is an ordinary character, so ":\CONFIG.SYS" lies
// in a directory named ":".
INSTANTIATE_TEST_SUITE_P(
    DosPath, LinuxPath,
    ::testing::Values(PathCase{"C:\\CONFIG.SYS", "/CONFIG.SYS", "/", "CONFIG.SYS"},
                      PathCase{".\\CONFIG.SYS", "./CONFIG.SYS", ".", "CONFIG.SYS"},
                      PathCase{"X\\CONFIG.SYS", "X/CONFIG.SYS", "X", "CONFIG.SYS"},
                      PathCase{"\\CONFIG.SYS", "/CONFIG.SYS", "/", "CONFIG.SYS"},
                      PathCase{"=:\\CONFIG.SYS", "/CONFIG.SYS", "/", "CONFIG.SYS"},
                      PathCase{"/e/CONFIG.tp1", "/e/CONFIG.tp1", "/e", "CONFIG.tp1"},
                      PathCase{"a/\\CONFIG.snt", "a//CONFIG.snt", "a/", "CONFIG.snt"},
                      PathCase{"C:CONFIG.SYS", "/CONFIG.SYS", "/", "CONFIG.SYS"},
                      PathCase{":\\CONFIG.SYS", ":/CONFIG.SYS", ":", "CONFIG.SYS"},
                      PathCase{"CONFIG.SYS", "CONFIG.SYS", ".", "CONFIG.SYS"}));

TEST(DosPath, APathTooLongForLinuxIsRefused) {
  // The buffer also holds the ending zero, so LINUX_PATH_SIZE characters are refused and one fewer
  // just fits.
  const std::string dos(LINUX_PATH_SIZE, 'a');
  char path[LINUX_PATH_SIZE];
  EXPECT_FALSE(linux_path(dos.c_str(), path));
  EXPECT_TRUE(linux_path(dos.substr(0, LINUX_PATH_SIZE - 1).c_str(), path));
}

}  // namespace
}  // namespace tarnvale
