#include "platform/linux_system_call.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux_files.h"

namespace tarnvale {
namespace {

TEST(LinuxSystemCall, ACallInterruptedBeforeItMovedAByteIsMadeAgain) {
  int calls = 0;
  std::size_t count = 0;
  const auto interrupted_twice = [&]() -> ssize_t {
    if (++calls <= 2) {
      errno = EINTR;
      return -1;
    }
    return 5;
  };
  // Two EINTR failures, then 5 bytes: three calls in all.
  EXPECT_EQ(retry_interrupted(interrupted_twice, count), 0);
  EXPECT_EQ(count, 5U);
  EXPECT_EQ(calls, 3);
  const auto failing = []() -> ssize_t {
    errno = EIO;
    return -1;
  };
  // Starts at 9 to show that a failure sets it to 0.
  count = 9;
  EXPECT_EQ(retry_interrupted(failing, count), EIO);
  EXPECT_EQ(count, 0U);
}

TEST(LinuxSystemCall, AFailedWriteIsTheSystemsError) {
  const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  LinuxFiles files;
  EXPECT_EQ(files.write(read_only, "abc", 3), EBADF);
  ::close(read_only);
}

}  // namespace
}  // namespace tarnvale
