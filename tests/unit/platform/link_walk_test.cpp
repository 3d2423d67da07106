// The link-chain walk on real links, with each of its system calls made to
// fail in turn: a failed look is a failure, never a "does not lead there".
#include "platform/link_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support.h"

namespace tarnvale {
namespace {

using testing::WorkingDirectory;
using testing::write_file;

// The real calls, of which the `failing`-th (from 1) fails with `error`.
int calls_made = 0;
int failing = 0;
int error_given = 0;

bool fails_now() {
  if (++calls_made != failing) {
    return false;
  }
  errno = error_given;
  return true;
}

int status_at(const char* path, struct stat* status, int flags) {
  return fails_now() ? -1 : ::fstatat(AT_FDCWD, path, status, flags);
}

ssize_t read_link(const char* path, char* buffer, std::size_t size) {
  return fails_now() ? -1 : ::readlink(path, buffer, size);
}

constexpr LinkWalkCalls FAILING_CALLS = {status_at, read_link};

struct Walk {
  ErrorCode error;
  bool through;
};

Walk walk(const char* start, const char* wanted, int fail_at, int error) {
  char start_path[LINUX_PATH_SIZE] = {};
  char wanted_path[LINUX_PATH_SIZE] = {};
  std::strncpy(start_path, start, LINUX_PATH_SIZE - 1);
  std::strncpy(wanted_path, wanted, LINUX_PATH_SIZE - 1);
  calls_made = 0;
  failing = fail_at;
  error_given = error;
  Walk result{0, false};
  result.error = walk_links(FAILING_CALLS, start_path, wanted_path, result.through);
  return result;
}

// CONFIG.SYS -> via -> CONFIG.tp1, the only copy of the data.
void make_chain() {
  write_file("CONFIG.tp1", "the data\r\n");
  ASSERT_EQ(::symlink("./CONFIG.tp1", "via"), 0);
  ASSERT_EQ(::symlink("via", "CONFIG.SYS"), 0);
}

TEST(LinkWalk, AFailureAtAnyCallIsReturnedWithItsOwnError) {
  WorkingDirectory directory;
  make_chain();
  const Walk clean = walk("./CONFIG.SYS", "./CONFIG.tp1", 0, 0);
  ASSERT_EQ(clean.error, 0);
  ASSERT_TRUE(clean.through);
  const int calls = calls_made;
  ASSERT_GE(calls, 6);  // the goal's directory, then a look, a read and a directory per link
  for (const int error : {EIO, ENOMEM, EACCES}) {
    for (int k = 1; k <= calls; ++k) {
      const Walk failed = walk("./CONFIG.SYS", "./CONFIG.tp1", k, error);
      EXPECT_EQ(failed.error, error) << "call " << k << ": " << std::strerror(error);
    }
  }
}

// A name that is missing where the chain goes next ends the chain.
TEST(LinkWalk, AMissingNextNameEndsTheChain) {
  WorkingDirectory directory;
  make_chain();
  // Calls: the goal's directory; then per link: its look, its read, the
  // next name's directory. The second link's look is the fifth call.
  for (const int error : {ENOENT, ENOTDIR}) {
    const Walk ended = walk("./CONFIG.SYS", "./CONFIG.tp1", 5, error);
    EXPECT_EQ(ended.error, 0) << std::strerror(error);
    EXPECT_FALSE(ended.through) << std::strerror(error);
  }
  const Walk dangling = walk("./gone", "./CONFIG.tp1", 0, 0);
  EXPECT_EQ(dangling.error, 0);
  EXPECT_FALSE(dangling.through);
}

TEST(LinkWalk, AMissingGoalDirectoryIsAFailure) {
  WorkingDirectory directory;
  make_chain();
  EXPECT_EQ(walk("./CONFIG.SYS", "./CONFIG.tp1", 1, ENOENT).error, ENOENT);
  EXPECT_EQ(walk("./CONFIG.SYS", "./nowhere/CONFIG.tp1", 0, 0).error, ENOENT);
}

}  // namespace
}  // namespace tarnvale
