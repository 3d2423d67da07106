// The real platform on real files, in a fresh working directory, by relative
// DOS paths only ("C:\", "\" and an empty drive all are the machine's root).
// The clock is never touched here.
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tests/support.h"
#include "tzconfig/config_tz.h"

namespace tarnvale {
namespace {

using testing::directory_listing;
using testing::MemoryStream;
using testing::read_file;
using testing::WorkingDirectory;
using testing::write_file;

// An environment in the usual form, NAME=value strings ended by a null pointer. The "." is why the
// messages expected below name ".\CONFIG.SYS", which keeps the rewrite inside the working
// directory.
const char* const BOOT_HERE[] = {"SYSTEM_INI=.", nullptr};

// Uses lstat, so a symbolic link reports its own type and not that of its target. ASSERT can't be
// used in a function that returns a value; if the call fails, the zeroed status gives mode 0.
mode_t mode_of(const char* path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path, &status), 0) << path;
  return status.st_mode;
}

TEST(LinuxPlatform, CreatesExclusivelyAndPrivatelyWhateverTheUmask) {
  WorkingDirectory directory;
  LinuxPlatform platform(BOOT_HERE);
  // With an empty umask nothing is masked out, so the 0600 checked below must come from the
  // creation itself. The mask belongs to the whole process and is put back before the other
  // checks.
  const mode_t previous = ::umask(0);
  FileHandle file = NO_FILE;
  EXPECT_EQ(platform.create_exclusive("new", file), 0);
  ::umask(previous);
  EXPECT_EQ(platform.write(file, "abc", 3), 0);
  EXPECT_EQ(platform.close(file), 0);
  EXPECT_EQ(mode_of("new") & 07777, 0600U);
  // The second attempt must fail without truncating the file, which the next check confirms.
  EXPECT_EQ(platform.create_exclusive("new", file), EEXIST);
  EXPECT_EQ(read_file("new"), "abc");
}

// Covers a link with no target and a link to a real file. The first would create "victim" if it
// were followed, so the listing must not show that name; the second would touch "existing", so its
// text is read back.
TEST(LinuxPlatform, NeverCreatesThroughASymbolicLink) {
  WorkingDirectory directory;
  LinuxPlatform platform(BOOT_HERE);
  ASSERT_EQ(::symlink("victim", "dangling"), 0);
  ASSERT_EQ(::symlink("existing", "pointing"), 0);
  write_file("existing", "keep");
  FileHandle file = NO_FILE;
  EXPECT_EQ(platform.create_exclusive("dangling", file), EEXIST);
  EXPECT_EQ(platform.create_exclusive("pointing", file), EEXIST);
  EXPECT_EQ(read_file("existing"), "keep");
  EXPECT_EQ(directory_listing(), "dangling existing pointing");
}

TEST(LinuxPlatform, ReadsAFifoWithoutWaitingAndTellsFileTypes) {
  WorkingDirectory directory;
  LinuxPlatform platform(BOOT_HERE);
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  ASSERT_EQ(::mkdir("dir", 0700), 0);
  ASSERT_EQ(::symlink("fifo", "link"), 0);
  write_file("file", "x");
  const auto start = std::chrono::steady_clock::now();
  FileHandle file = NO_FILE;
  // A plain blocking open of a fifo for reading waits until a writer appears, and there is none
  // here. The open follows the link, so the handle's type is that of the fifo, while the lookup by
  // name further down reports the link itself.
  ASSERT_EQ(platform.open_for_reading("link", file), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  FileStatus status;
  ASSERT_EQ(platform.status_of_file(file, status), 0);
  EXPECT_EQ(status.type, FileType::other);
  EXPECT_EQ(platform.close(file), 0);
  const struct {
    const char* name;
    FileType type;
  } names[] = {{"fifo", FileType::other},
               {"dir", FileType::directory},
               {"link", FileType::symbolic_link},
               {"file", FileType::regular}};
  for (const auto& name : names) {
    ASSERT_EQ(platform.status_of_name(name.name, status), 0);
    EXPECT_EQ(status.type, name.type) << name.name;
  }
  EXPECT_EQ(platform.status_of_name("missing", status), ENOENT);
}

TEST(LinuxPlatform, LinksASymbolicLinkItselfAndNeverOverAName) {
  WorkingDirectory directory;
  LinuxPlatform platform(BOOT_HERE);
  write_file("target", "t");
  ASSERT_EQ(::symlink("target", "CONFIG.SYS"), 0);
  EXPECT_EQ(platform.link(".\\CONFIG.SYS", ".\\CONFIG.snt"), 0);
  EXPECT_TRUE(S_ISLNK(mode_of("CONFIG.snt")));
  EXPECT_EQ(platform.link(".\\CONFIG.SYS", ".\\CONFIG.snt"), EEXIST);
  FileStatus status;
  ASSERT_EQ(platform.status_of_name("target", status), 0);
  // Had the link been followed, "target" would have gained a second name and the count would be 2.
  EXPECT_EQ(status.links, 1U);
}

TEST(LinuxPlatform, ReplacesANameInOneStepAndDeletesMissingNamesHarmlessly) {
  WorkingDirectory directory;
  LinuxPlatform platform(BOOT_HERE);
  write_file("new", "new");
  write_file("old", "old");
  EXPECT_EQ(platform.replace("new", "old"), 0);
  EXPECT_EQ(read_file("old"), "new");
  // "new" is already gone after the replacement, and deleting a missing name counts as success. A
  // directory is still an error.
  EXPECT_EQ(platform.DosDelete("new"), 0);
  EXPECT_EQ(platform.DosDelete("old"), 0);
  EXPECT_EQ(directory_listing(), "");
  ASSERT_EQ(::mkdir("dir", 0700), 0);
  EXPECT_EQ(platform.DosDelete("dir"), EISDIR);
}

TEST(LinuxPlatform, ADirectoryLockIsExclusiveUntilClosedAndWaitsNoLongerThanAsked) {
  WorkingDirectory directory;
  LinuxPlatform platform(BOOT_HERE);
  ASSERT_EQ(::mkdir("sub", 0700), 0);
  FileHandle first = NO_FILE;
  FileHandle second = NO_FILE;
  // The last part of the path is cut off and the directory before it is locked; CONFIG.SYS itself
  // need not exist.
  ASSERT_EQ(platform.lock_directory_of("sub\\CONFIG.SYS", 0, first), 0);
  const auto start = std::chrono::steady_clock::now();
  // The same process and the same platform object are refused too, so the lock belongs to the open
  // handle and not to the process. The attempt goes on for the one second asked for before it
  // gives up; the upper bound below leaves room for a slow machine.
  EXPECT_EQ(platform.lock_directory_of("sub\\CONFIG.SYS", 1, second), EWOULDBLOCK);
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 1.0);
  EXPECT_LT(waited, 3.0);
  // A lock on "sub" doesn't keep anyone from locking its parent.
  EXPECT_EQ(platform.lock_directory_of(".\\CONFIG.SYS", 0, second), 0);
  EXPECT_EQ(platform.close(second), 0);
  EXPECT_EQ(platform.close(first), 0);
  // Closing the first handle was enough to release the lock.
  EXPECT_EQ(platform.lock_directory_of("sub\\CONFIG.SYS", 0, second), 0);
  EXPECT_EQ(platform.close(second), 0);
  EXPECT_EQ(platform.lock_directory_of("missing\\CONFIG.SYS", 0, second), ENOENT);
}

TEST(LinuxPlatform, ReadsRewindsAndSetsPermissions) {
  WorkingDirectory directory;
  LinuxPlatform platform(BOOT_HERE);
  write_file("file", "abcdef");
  FileHandle file = NO_FILE;
  ASSERT_EQ(platform.open_for_reading("file", file), 0);
  char buffer[4];
  std::size_t count = 0;
  EXPECT_EQ(platform.read(file, buffer, sizeof(buffer), count), 0);
  EXPECT_EQ(count, 4U);
  // Four of the six bytes have been read. Without the rewind the next read would return "ef" and a
  // count of 2.
  EXPECT_EQ(platform.rewind(file), 0);
  EXPECT_EQ(platform.read(file, buffer, sizeof(buffer), count), 0);
  EXPECT_EQ(std::string(buffer, count), "abcd");
  // Works on a handle opened only for reading. The mode includes the set-group-ID bit, to show
  // that more than the nine permission bits gets through.
  EXPECT_EQ(platform.set_permissions(file, 02640), 0);
  EXPECT_EQ(mode_of("file") & 07777, 02640U);
  EXPECT_EQ(platform.close(file), 0);
  // This code has a text of its own; ordinary errno values get the system's text.
  EXPECT_STREQ(platform.error_text(NOT_A_REGULAR_FILE), "Not a regular file");
  EXPECT_STREQ(platform.error_text(ENOENT), "No such file or directory");
}

// The rewrite through the real platform, where only real files can show it.
std::string rewrite_here(const char* tz = "PST") {
  LinuxPlatform platform(BOOT_HERE);
  char line[LINE_BUFFER_SIZE];
  MemoryStream err;
  // Only the messages are returned, so an empty string means that nothing was reported.
  update_config_tz(platform, tz, line, err.file());
  return err.text();
}

TEST(LinuxPlatformRewrite, TheNewFileHasTheOldFilesBitsWhateverTheUmask) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  // Differs from the 0600 that new files are created with, so the rewritten file can show 0640
  // only if the bits are taken over from the old one.
  ASSERT_EQ(::chmod("CONFIG.SYS", 0640), 0);
  const mode_t previous = ::umask(0);
  EXPECT_EQ(rewrite_here(), "");
  ::umask(previous);
  EXPECT_EQ(mode_of("CONFIG.SYS") & 07777, 0640U);
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=PST\r\n");
  EXPECT_EQ(read_file("CONFIG.snt"), "SET TZ=OLD\r\n");
}

struct RealNameCase {
  const char* name;
  // Runs in the fresh directory after CONFIG.SYS and "private" have been made, so it can link to
  // them, rename them or replace them.
  void (*arrange)();
  const char* message;
  const char* listing;
  // When false, the contents are not read back. That matters for the fifo case, where opening
  // CONFIG.SYS to read it could block the test.
  bool rewritten;
};

class RealNameThere : public ::testing::TestWithParam<RealNameCase> {};

TEST_P(RealNameThere, IsNeverWrittenThroughAndNoRunHangs) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  write_file("private", "secret\n");
  ASSERT_EQ(::chmod("private", 0600), 0);
  GetParam().arrange();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rewrite_here(), GetParam().message);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(directory_listing(), GetParam().listing);
  // Text and mode are both checked: in the link cases "private" is reachable through CONFIG.tp1,
  // so writing to that name or changing its permissions without removing it first would show here.
  EXPECT_EQ(read_file("private"), "secret\n");
  EXPECT_EQ(mode_of("private") & 07777, 0600U);
  if (GetParam().rewritten) {
    EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=PST\r\n");
    EXPECT_EQ(read_file("CONFIG.snt"), "SET TZ=OLD\r\n");
  }
}

// A leftover link or fifo at the temporary path is removed as a name and the rewrite goes on; what
// a link pointed to is untouched. That holds even for a hard link to CONFIG.SYS, whose data
// survives under its other name. A directory can't be removed that way, so the run reports it and
// leaves CONFIG.SYS in place.
INSTANTIATE_TEST_SUITE_P(
    LinuxPlatformRewrite, RealNameThere,
    ::testing::Values(
        RealNameCase{"HardLinkAtTheTemporaryPath",
                     [] { ASSERT_EQ(::link("private", "CONFIG.tp1"), 0); }, "",
                     "CONFIG.SYS CONFIG.snt private", true},
        RealNameCase{"HardLinkToTheConfigurationFile",
                     [] { ASSERT_EQ(::link("CONFIG.SYS", "CONFIG.tp1"), 0); }, "",
                     "CONFIG.SYS CONFIG.snt private", true},
        RealNameCase{"SymbolicLinkAtTheTemporaryPath",
                     [] { ASSERT_EQ(::symlink("private", "CONFIG.tp1"), 0); }, "",
                     "CONFIG.SYS CONFIG.snt private", true},
        RealNameCase{"FifoAtTheTemporaryPath", [] { ASSERT_EQ(::mkfifo("CONFIG.tp1", 0600), 0); },
                     "", "CONFIG.SYS CONFIG.snt private", true},
        RealNameCase{"DirectoryAtTheTemporaryPath",
                     [] { ASSERT_EQ(::mkdir("CONFIG.tp1", 0700), 0); },
                     ".\\CONFIG.tp1: Is a directory\n", "CONFIG.SYS CONFIG.tp1 private", false},
        RealNameCase{"FifoAsConfigurationFile",
                     [] {
                       // The name must be free first, since mkfifo fails on an existing one.
                       ASSERT_EQ(::unlink("CONFIG.SYS"), 0);
                       ASSERT_EQ(::mkfifo("CONFIG.SYS", 0600), 0);
                     },
                     ".\\CONFIG.SYS: Not a regular file\n", "CONFIG.SYS private", false},
        RealNameCase{"ConfigurationFileALinkToTheTemporaryName",
                     [] {
                       // The only copy of the configuration now lies under the temporary name,
                       // with CONFIG.SYS a mere link to it. Deleting CONFIG.tp1 as a leftover
                       // would lose the text, so the run must stop with both names still there.
                       ASSERT_EQ(::rename("CONFIG.SYS", "CONFIG.tp1"), 0);
                       ASSERT_EQ(::symlink("CONFIG.tp1", "CONFIG.SYS"), 0);
                     },
                     ".\\CONFIG.tp1: File exists\n", "CONFIG.SYS CONFIG.tp1 private", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvale
