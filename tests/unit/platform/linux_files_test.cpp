// The real file part on real files, in a fresh working directory, by
// relative DOS paths only ("C:\", "\" and an empty drive all are the
// machine's root).
#include "platform/linux_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/linux_process.h"
#include "tests/support.h"
#include "tzconfig/config_tz.h"

namespace tarnvale {
namespace {

using testing::directory_listing;
using testing::MemoryStream;
using testing::read_file;
using testing::WorkingDirectory;
using testing::write_file;

// The environment block ends with a null pointer. With "." as SYSTEM_INI the rewrite works on the
// CONFIG.SYS of the working directory instead of the one in the machine's root.
const char* const BOOT_HERE[] = {"SYSTEM_INI=.", nullptr};

// Uses lstat so that a symbolic link gives its own mode and not its target's. The file type bits
// are included, so callers that compare permissions mask with 07777.
mode_t mode_of(const char* path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path, &status), 0) << path;
  return status.st_mode;
}

TEST(LinuxFiles, CreatesExclusivelyAndPrivatelyWhateverTheUmask) {
  WorkingDirectory directory;
  LinuxFiles platform;
  // With a umask of 0 the system takes no bits away, so 0600 below can come only from the mode
  // that create_exclusive asks for. The umask belongs to the whole process and is put back before
  // any check that could be disturbed by it.
  const mode_t previous = ::umask(0);
  FileHandle file = NO_FILE;
  EXPECT_EQ(platform.create_exclusive("new", file), 0);
  ::umask(previous);
  EXPECT_EQ(platform.write(file, "abc", 3), 0);
  EXPECT_EQ(platform.close(file), 0);
  EXPECT_EQ(mode_of("new") & 07777, 0600U);
  // The name is taken now: the second creation must fail and must not cut the three bytes already
  // written.
  EXPECT_EQ(platform.create_exclusive("new", file), EEXIST);
  EXPECT_EQ(read_file("new"), "abc");
}

TEST(LinuxFiles, NeverCreatesThroughASymbolicLink) {
  WorkingDirectory directory;
  LinuxFiles platform;
  ASSERT_EQ(::symlink("victim", "dangling"), 0);
  ASSERT_EQ(::symlink("existing", "pointing"), 0);
  write_file("existing", "keep");
  FileHandle file = NO_FILE;
  EXPECT_EQ(platform.create_exclusive("dangling", file), EEXIST);
  EXPECT_EQ(platform.create_exclusive("pointing", file), EEXIST);
  EXPECT_EQ(read_file("existing"), "keep");
  // An open that creates without being exclusive would follow "dangling" and make "victim"; the
  // listing shows that no such file appeared.
  EXPECT_EQ(directory_listing(), "dangling existing pointing");
}

TEST(LinuxFiles, ReadsAFifoWithoutWaitingAndTellsFileTypes) {
  WorkingDirectory directory;
  LinuxFiles platform;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  ASSERT_EQ(::mkdir("dir", 0700), 0);
  ASSERT_EQ(::symlink("fifo", "link"), 0);
  write_file("file", "x");
  const auto start = std::chrono::steady_clock::now();
  FileHandle file = NO_FILE;
  // Opening a FIFO to read normally waits for a writer, and here there is none. The name given is
  // a link, so this also shows that open_for_reading follows links, unlike open_name_for_reading.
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
    // The look is at the name itself: "link" is told as a symbolic link although the open above
    // reached the FIFO behind it.
    ASSERT_EQ(platform.status_of_name(name.name, status), 0);
    EXPECT_EQ(status.type, name.type) << name.name;
  }
  EXPECT_EQ(platform.status_of_name("missing", status), ENOENT);
}

TEST(LinuxFiles, LinksASymbolicLinkItselfAndNeverOverAName) {
  WorkingDirectory directory;
  LinuxFiles platform;
  write_file("target", "t");
  ASSERT_EQ(::symlink("target", "CONFIG.SYS"), 0);
  // The new hard link is a second name for the symbolic link, not for "target". Seen by name
  // CONFIG.snt is therefore a link, and seen by target it is the regular file of one byte, "t".
  EXPECT_EQ(platform.link(".\\CONFIG.SYS", ".\\CONFIG.snt"), 0);
  EXPECT_TRUE(S_ISLNK(mode_of("CONFIG.snt")));
  EXPECT_EQ(platform.link(".\\CONFIG.SYS", ".\\CONFIG.snt"), EEXIST);
  FileStatus link;
  FileStatus target;
  ASSERT_EQ(platform.status_of_name("CONFIG.snt", link), 0);
  ASSERT_EQ(platform.status_of_target("CONFIG.snt", target), 0);
  EXPECT_EQ(link.type, FileType::symbolic_link);
  EXPECT_EQ(target.type, FileType::regular);
  EXPECT_EQ(target.size, 1U);
}

TEST(LinuxFiles, ReplacesANameInOneStepAndDeletesMissingNamesHarmlessly) {
  WorkingDirectory directory;
  LinuxFiles platform;
  write_file("new", "new");
  write_file("old", "old");
  EXPECT_EQ(platform.replace("new", "old"), 0);
  EXPECT_EQ(read_file("old"), "new");
  // The replace has moved "new" onto "old", so this name no longer exists and the delete still
  // answers 0. A directory is not passed over in this way: it answers EISDIR.
  EXPECT_EQ(platform.DosDelete("new"), 0);
  EXPECT_EQ(platform.DosDelete("old"), 0);
  EXPECT_EQ(directory_listing(), "");
  ASSERT_EQ(::mkdir("dir", 0700), 0);
  EXPECT_EQ(platform.DosDelete("dir"), EISDIR);
}

TEST(LinuxFiles, ADirectoryLockIsExclusiveUntilClosedAndWaitsNoLongerThanAsked) {
  WorkingDirectory directory;
  LinuxFiles platform;
  ASSERT_EQ(::mkdir("sub", 0700), 0);
  FileHandle first = NO_FILE;
  FileHandle second = NO_FILE;
  // What is locked is the directory that holds the path. The file itself need not exist, and no
  // CONFIG.SYS is ever made in this test.
  ASSERT_EQ(platform.lock_directory_of("sub\\CONFIG.SYS", 0, first), 0);
  const auto start = std::chrono::steady_clock::now();
  // The same process asks again and is still refused, so the lock goes with the open handle and
  // not with the process. The wait is given in seconds: one full second must pass before the
  // refusal, and the upper bound of three leaves room for a slow machine.
  EXPECT_EQ(platform.lock_directory_of("sub\\CONFIG.SYS", 1, second), EWOULDBLOCK);
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 1.0);
  EXPECT_LT(waited, 3.0);
  // The working directory is another directory than "sub", so its lock is free while the first is
  // held.
  EXPECT_EQ(platform.lock_directory_of(".\\CONFIG.SYS", 0, second), 0);
  EXPECT_EQ(platform.close(second), 0);
  EXPECT_EQ(platform.close(first), 0);
  // Closing the first handle was all it took to release the lock.
  EXPECT_EQ(platform.lock_directory_of("sub\\CONFIG.SYS", 0, second), 0);
  EXPECT_EQ(platform.close(second), 0);
  EXPECT_EQ(platform.lock_directory_of("missing\\CONFIG.SYS", 0, second), ENOENT);
}

TEST(LinuxFiles, ReadsRewindsAndSetsPermissions) {
  WorkingDirectory directory;
  LinuxFiles platform;
  write_file("file", "abcdef");
  FileHandle file = NO_FILE;
  ASSERT_EQ(platform.open_for_reading("file", file), 0);
  char buffer[4];
  std::size_t count = 0;
  EXPECT_EQ(platform.read(file, buffer, sizeof(buffer), count), 0);
  EXPECT_EQ(count, 4U);
  // The first read left the position at 4, so without the rewind the next read would give "ef" and
  // a count of 2.
  EXPECT_EQ(platform.rewind(file), 0);
  EXPECT_EQ(platform.read(file, buffer, sizeof(buffer), count), 0);
  EXPECT_EQ(std::string(buffer, count), "abcd");
  // The handle was opened for reading only, which is enough to change the mode of a file one owns.
  // 02640 carries the set-group-ID bit, which a mask of 0777 would hide in the check below.
  EXPECT_EQ(platform.set_permissions(file, 02640), 0);
  EXPECT_EQ(mode_of("file") & 07777, 02640U);
  EXPECT_EQ(platform.close(file), 0);
}

TEST(LinuxFiles, TellsSizeAndModificationTimeAndWhetherAPathLeadsThroughAName) {
  WorkingDirectory directory;
  LinuxFiles platform;
  write_file("file", "abcdef");
  ASSERT_EQ(::mkdir("sub", 0700), 0);
  // The links lead outer -> start -> sub/../middle -> ./file. The detour through "sub" makes a
  // comparison of the bare link text fail to recognise "middle".
  ASSERT_EQ(::symlink("sub/../middle", "start"), 0);
  ASSERT_EQ(::symlink("./file", "middle"), 0);
  ASSERT_EQ(::symlink("start", "outer"), 0);
  FileStatus status;
  ASSERT_EQ(platform.status_of_target("start", status), 0);
  EXPECT_EQ(status.size, 6U);
  struct stat native {};
  ASSERT_EQ(::stat("file", &native), 0);
  EXPECT_EQ(status.modified_seconds, native.st_mtim.tv_sec);
  EXPECT_EQ(status.modified_nanoseconds, native.st_mtim.tv_nsec);
  // A path leads through a name only if following a link arrives there, so "start" does not lead
  // through itself. Directories are compared as well as last names: sub\..\file is the same place
  // as file, but sub\file is not. A missing path is no error and gives false.
  const struct {
    const char* path;
    const char* name;
    bool through;
  } chains[] = {{"start", "middle", true},  {"start", ".\\middle", true},
                {"start", "file", true},    {"start", "sub\\..\\file", true},
                {"start", "start", false},  {"file", "file", false},
                {"middle", "start", false}, {"outer", "middle", true},
                {"missing", "file", false}, {"start", "sub\\file", false}};
  for (const auto& chain : chains) {
    // Starts as the opposite of the expected answer, so a call that leaves it unset is noticed.
    bool through = !chain.through;
    EXPECT_EQ(platform.resolves_through(chain.path, chain.name, through), 0) << chain.path;
    EXPECT_EQ(through, chain.through) << chain.path << " through " << chain.name;
  }
}

// The backup copy's time, as `cp -p` sets it, and the look at an existing
// backup, which must be the name itself and never a link's target.
TEST(LinuxFiles, SetsTheModificationTimeAloneAndOpensANameWithoutFollowingALink) {
  WorkingDirectory directory;
  LinuxFiles platform;
  write_file("file", "abcdef");
  ASSERT_EQ(::symlink("file", "link"), 0);
  // Taken before the change, to show afterwards that the access time stayed the same to the
  // nanosecond.
  struct stat before {};
  ASSERT_EQ(::stat("file", &before), 0);
  FileHandle file = NO_FILE;
  ASSERT_EQ(platform.open_name_for_reading("file", file), 0);
  EXPECT_EQ(platform.set_modified_time(file, 1234567890, 123456789), 0);
  EXPECT_EQ(platform.close(file), 0);
  struct stat after {};
  ASSERT_EQ(::stat("file", &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(after.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
  // Only a failure is required here, not a certain error, whereas a missing name has its own
  // answer, NAME_MISSING.
  EXPECT_NE(platform.open_name_for_reading("link", file), 0);
  EXPECT_EQ(platform.open_name_for_reading("missing", file), NAME_MISSING);
}

// One system error and what each of the three translations makes of it. An error that has no
// special meaning for a call comes back unchanged.
struct AnswerCase {
  int system_error;
  ErrorCode link;
  ErrorCode permissions;
  ErrorCode times;
};

// The answers a stage acts on, where the file system lacks a feature.
TEST(LinuxFiles, MapsTheSystemsErrorsToTheAnswersOfMissingFeatures) {
  // EMLINK, too many links to one file, counts as a missing feature for link alone, since changing
  // modes or times makes no links. EEXIST likewise has a meaning of its own only for link.
  const AnswerCase cases[] = {{EPERM, NO_HARD_LINKS, NO_UNIX_MODES, NO_FILE_TIMES},
                              {EOPNOTSUPP, NO_HARD_LINKS, NO_UNIX_MODES, NO_FILE_TIMES},
                              {ENOSYS, NO_HARD_LINKS, NO_UNIX_MODES, NO_FILE_TIMES},
                              {EMLINK, NO_HARD_LINKS, EMLINK, EMLINK},
                              {EEXIST, NAME_EXISTS, EEXIST, EEXIST},
                              {EXDEV, EXDEV, EXDEV, EXDEV},
                              {EACCES, EACCES, EACCES, EACCES},
                              {EROFS, EROFS, EROFS, EROFS},
                              {EIO, EIO, EIO, EIO}};
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(link_answer(c.system_error), c.link) << c.system_error;
    EXPECT_EQ(permissions_answer(c.system_error), c.permissions) << c.system_error;
    EXPECT_EQ(times_answer(c.system_error), c.times) << c.system_error;
  }
}

// The rewrite through the real platform, where only real files can show it.
std::string rewrite_here(const char* tz = "PST") {
  // Returns what was written to the error stream, so an empty string means that nothing was
  // reported.
  LinuxFiles files;
  LinuxProcess process(BOOT_HERE);
  MemoryStream err;
  update_config_tz(files, process, tz, err.file());
  return err.text();
}

TEST(LinuxFilesRewrite, TheNewFileHasTheOldFilesBitsWhateverTheUmask) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  ASSERT_EQ(::chmod("CONFIG.SYS", 0640), 0);
  // A new file starts with mode 0600, so the 0640 expected below shows that the old file's bits
  // were put on it afterwards. With a umask of 0 no bit can be missing or present because of the
  // umask.
  const mode_t previous = ::umask(0);
  EXPECT_EQ(rewrite_here(), "");
  ::umask(previous);
  EXPECT_EQ(mode_of("CONFIG.SYS") & 07777, 0640U);
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=PST\r\n");
  // The backup keeps the old text while CONFIG.SYS already has the new one.
  EXPECT_EQ(read_file("CONFIG.snt"), "SET TZ=OLD\r\n");
}

}  // namespace
}  // namespace tarnvale
