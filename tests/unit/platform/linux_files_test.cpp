// The real file part on real files, in a fresh working directory, every file
// named in a directory opened by a relative DOS path ("C:\", "\" and an
// empty drive all are the machine's root).
#include "platform/linux_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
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

// The environment handed to LinuxProcess, ended by a null pointer. With it the rewrite works on
// .\CONFIG.SYS, the path its messages show, and so inside the test's fresh working directory.
const char* const BOOT_HERE[] = {"SYSTEM_INI=.", nullptr};

// Looks with lstat, so a symbolic link reports its own type and not its target's. Callers mask
// with 07777 to compare the permission bits without the file type.
mode_t mode_of(const char* path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path, &status), 0) << path;
  return status.st_mode;
}

// The working directory, open as the rewrite opens the boot drive's.
class Here {
 public:
  // Only the directory part of the path is opened: the file named in it need not exist, and in
  // several tests it does not.
  explicit Here(const char* dos_path = ".\\CONFIG.SYS") {
    EXPECT_EQ(files.open_directory_of(dos_path, directory), 0) << dos_path;
  }
  // The result is dropped because a test may have closed the directory itself and left NO_FILE
  // here.
  ~Here() { (void)files.close(directory); }
  // A copy would close the same handle a second time.
  Here(const Here&) = delete;
  Here& operator=(const Here&) = delete;
  LinuxFiles files;
  FileHandle directory = NO_FILE;
};

TEST(LinuxFiles, CreatesExclusivelyAndPrivatelyWhateverTheUmask) {
  WorkingDirectory working;
  Here here;
  // With a umask of 0 the system masks nothing away, so the 0600 found below is exactly what the
  // call asked for; a request for 0666 would show as 0666.
  const mode_t previous = ::umask(0);
  FileHandle file = NO_FILE;
  EXPECT_EQ(here.files.create_exclusive(here.directory, "new", file), 0);
  ::umask(previous);
  EXPECT_EQ(here.files.write(file, "abc", 3), 0);
  EXPECT_EQ(here.files.close(file), 0);
  EXPECT_EQ(mode_of("new") & 07777, 0600U);
  // The second attempt must fail without touching the file: had it opened or emptied the existing
  // one, "abc" would be gone.
  EXPECT_EQ(here.files.create_exclusive(here.directory, "new", file), EEXIST);
  EXPECT_EQ(read_file("new"), "abc");
}

TEST(LinuxFiles, NeverCreatesThroughASymbolicLink) {
  WorkingDirectory working;
  Here here;
  // The target "victim" never exists. A create that followed the link would make it, and the
  // listing at the end would show a fourth name.
  ASSERT_EQ(::symlink("victim", "dangling"), 0);
  ASSERT_EQ(::symlink("existing", "pointing"), 0);
  write_file("existing", "keep");
  FileHandle file = NO_FILE;
  EXPECT_EQ(here.files.create_exclusive(here.directory, "dangling", file), EEXIST);
  EXPECT_EQ(here.files.create_exclusive(here.directory, "pointing", file), EEXIST);
  EXPECT_EQ(read_file("existing"), "keep");
  EXPECT_EQ(directory_listing(), "dangling existing pointing");
}

TEST(LinuxFiles, ReadsAFifoWithoutWaitingAndTellsFileTypes) {
  WorkingDirectory working;
  Here here;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  ASSERT_EQ(::mkdir("dir", 0700), 0);
  ASSERT_EQ(::symlink("fifo", "link"), 0);
  write_file("file", "x");
  // Opening a FIFO for reading normally waits until someone opens it for writing, which nobody
  // does here; a blocking open would hang the test.
  const auto start = std::chrono::steady_clock::now();
  FileHandle file = NO_FILE;
  ASSERT_EQ(here.files.open_for_reading(here.directory, "link", file), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  FileStatus status;
  ASSERT_EQ(here.files.status_of_file(file, status), 0);
  // The open followed "link" to the FIFO, so the handle's type is that of the FIFO. Looking at the
  // name "link" in the loop below gives symbolic_link instead.
  EXPECT_EQ(status.type, FileType::other);
  EXPECT_EQ(here.files.close(file), 0);
  const struct {
    const char* name;
    FileType type;
  } names[] = {{"fifo", FileType::other},
               {"dir", FileType::directory},
               {"link", FileType::symbolic_link},
               {"file", FileType::regular}};
  for (const auto& name : names) {
    ASSERT_EQ(here.files.status_of_name(here.directory, name.name, status), 0);
    EXPECT_EQ(status.type, name.type) << name.name;
  }
  EXPECT_EQ(here.files.status_of_name(here.directory, "missing", status), ENOENT);
}

TEST(LinuxFiles, LinksASymbolicLinkItselfAndNeverOverAName) {
  WorkingDirectory working;
  Here here;
  write_file("target", "t");
  ASSERT_EQ(::symlink("target", "CONFIG.SYS"), 0);
  // The new name must belong to the link itself. Linking what it points to would make CONFIG.snt a
  // regular file, and the backup would no longer preserve what CONFIG.SYS was.
  EXPECT_EQ(here.files.link(here.directory, "CONFIG.SYS", "CONFIG.snt"), 0);
  EXPECT_TRUE(S_ISLNK(mode_of("CONFIG.snt")));
  EXPECT_EQ(here.files.link(here.directory, "CONFIG.SYS", "CONFIG.snt"), EEXIST);
  FileStatus link;
  FileStatus target;
  ASSERT_EQ(here.files.status_of_name(here.directory, "CONFIG.snt", link), 0);
  ASSERT_EQ(here.files.status_of_target(here.directory, "CONFIG.snt", target), 0);
  EXPECT_EQ(link.type, FileType::symbolic_link);
  EXPECT_EQ(target.type, FileType::regular);
  // One byte is the content "t"; the link's own size would be 6, the length of "target".
  EXPECT_EQ(target.size, 1U);
}

TEST(LinuxFiles, ReplacesANameInOneStepAndDeletesMissingNamesHarmlessly) {
  WorkingDirectory working;
  Here here;
  write_file("new", "new");
  write_file("old", "old");
  EXPECT_EQ(here.files.replace(here.directory, "new", "old"), 0);
  EXPECT_EQ(read_file("old"), "new");
  // The rename has already taken "new" away, so this delete finds nothing and still answers 0.
  // Cleaning up therefore needs no look beforehand.
  EXPECT_EQ(here.files.DosDelete(here.directory, "new"), 0);
  EXPECT_EQ(here.files.DosDelete(here.directory, "old"), 0);
  EXPECT_EQ(directory_listing(), "");
  ASSERT_EQ(::mkdir("dir", 0700), 0);
  EXPECT_EQ(here.files.DosDelete(here.directory, "dir"), EISDIR);
  EXPECT_EQ(here.files.sync_directory(here.directory), 0);
}

TEST(LinuxFiles, ADirectoryLockIsExclusiveUntilClosedAndWaitsNoLongerThanAsked) {
  WorkingDirectory working;
  ASSERT_EQ(::mkdir("sub", 0700), 0);
  // Two separate opens of one directory. The lock belongs to the open and not to the process,
  // which is why the two can compete within a single test.
  Here first("sub\\CONFIG.SYS");
  Here second("sub\\CONFIG.SYS");
  Here other(".\\CONFIG.SYS");
  ASSERT_EQ(first.files.lock(first.directory, 0), 0);
  const auto start = std::chrono::steady_clock::now();
  // The second argument is the longest wait in seconds. The lock stays held throughout, so the
  // call has to use up its whole second before giving up; the upper bound of 3 leaves room for a
  // slow machine.
  EXPECT_EQ(second.files.lock(second.directory, 1), EWOULDBLOCK);
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 1.0);
  EXPECT_LT(waited, 3.0);
  EXPECT_EQ(other.files.lock(other.directory, 0), 0);
  // Closing is what releases the lock. The handle is then set to NO_FILE so that the destructor
  // does not close the same number again, which by then could belong to another file.
  EXPECT_EQ(first.files.close(first.directory), 0);
  first.directory = NO_FILE;
  EXPECT_EQ(second.files.lock(second.directory, 0), 0);
  LinuxFiles files;
  FileHandle missing = NO_FILE;
  EXPECT_EQ(files.open_directory_of("missing\\CONFIG.SYS", missing), ENOENT);
  write_file("file", "x");
  EXPECT_EQ(files.open_directory_of("file\\CONFIG.SYS", missing), ENOTDIR);
}

// Every call after the open names its file in the directory it opened, even
// once that directory has been renamed away and another put in its place.
TEST(LinuxFiles, ADirectoryReplacedDuringTheRunKeepsReceivingTheCalls) {
  WorkingDirectory working;
  ASSERT_EQ(::mkdir("boot", 0700), 0);
  write_file("boot/CONFIG.SYS", "first");
  Here here("boot\\CONFIG.SYS");
  FileStatus before;
  ASSERT_EQ(here.files.status_of_name(here.directory, "CONFIG.SYS", before), 0);
  ASSERT_EQ(::rename("boot", "boot.old"), 0);
  ASSERT_EQ(::mkdir("boot", 0700), 0);
  write_file("boot/CONFIG.SYS", "second, and longer");
  FileStatus after;
  ASSERT_EQ(here.files.status_of_name(here.directory, "CONFIG.SYS", after), 0);
  // The inode and the 5 bytes of "first" show that the look went to the renamed directory; the
  // file now found under boot/ has 18 bytes.
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.size, 5U);
  FileHandle copy = NO_FILE;
  ASSERT_EQ(here.files.create_exclusive(here.directory, "CONFIG.tp1", copy), 0);
  EXPECT_EQ(here.files.write(copy, "new", 3), 0);
  EXPECT_EQ(here.files.close(copy), 0);
  // The link has to come before the replace: it keeps the old data reachable as CONFIG.snt once
  // CONFIG.SYS names the new file.
  EXPECT_EQ(here.files.link(here.directory, "CONFIG.SYS", "CONFIG.snt"), 0);
  EXPECT_EQ(here.files.replace(here.directory, "CONFIG.tp1", "CONFIG.SYS"), 0);
  EXPECT_EQ(here.files.sync_directory(here.directory), 0);
  EXPECT_EQ(directory_listing("boot.old"), "CONFIG.SYS CONFIG.snt");
  EXPECT_EQ(read_file("boot.old/CONFIG.SYS"), "new");
  EXPECT_EQ(read_file("boot.old/CONFIG.snt"), "first");
  EXPECT_EQ(directory_listing("boot"), "CONFIG.SYS");
  EXPECT_EQ(read_file("boot/CONFIG.SYS"), "second, and longer");
}

// Runs `check` in a child process without the right to pass over file
// permissions, as a user of its own has it; the child's exit status.
int without_overriding_permissions(const std::function<bool()>& check) {
  // The rights are dropped in a child because the test process could not take them back
  // afterwards. The exit status carries the answer: 0 when the check held, 1 when it did not, 2
  // when the rights could not be changed.
  const pid_t child = ::fork();
  if (child == 0) {
    // Process number 0 means the caller itself.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
      ::_exit(2);
    }
    // Both capabilities have numbers below 32, so they sit in the first of the data words and
    // data[0] alone needs changing. Without this step a test run as root would pass over the
    // permission bits and the directory would open.
    constexpr unsigned overriding = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~overriding;
    data[0].permitted &= ~overriding;
    if (::syscall(SYS_capset, &header, data) != 0) {
      ::_exit(2);
    }
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal gives -1, which no caller takes for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A directory that may be searched but not read could be neither locked nor
// synced: it does not open.
TEST(LinuxFiles, ADirectoryThatMayOnlyBeSearchedIsRefused) {
  WorkingDirectory working;
  ASSERT_EQ(::mkdir("boot", 0700), 0);
  write_file("boot/CONFIG.SYS", "data");
  // 0311 gives the owner writing and searching but no reading.
  ASSERT_EQ(::chmod("boot", 0311), 0);
  const int status = without_overriding_permissions([] {
    LinuxFiles files;
    FileHandle directory = NO_FILE;
    return files.open_directory_of("boot\\CONFIG.SYS", directory) == EACCES;
  });
  // The mode is restored before the status is judged, so a failed expectation does not leave the
  // directory unreadable.
  ASSERT_EQ(::chmod("boot", 0700), 0);
  EXPECT_EQ(status, 0);
}

TEST(LinuxFiles, ReadsRewindsAndSetsPermissions) {
  WorkingDirectory working;
  Here here;
  write_file("file", "abcdef");
  FileHandle file = NO_FILE;
  ASSERT_EQ(here.files.open_for_reading(here.directory, "file", file), 0);
  char buffer[4];
  std::size_t count = 0;
  EXPECT_EQ(here.files.read(file, buffer, sizeof(buffer), count), 0);
  EXPECT_EQ(count, 4U);
  // Without the rewind the second read would go on behind the first and return only "ef".
  EXPECT_EQ(here.files.rewind(file), 0);
  EXPECT_EQ(here.files.read(file, buffer, sizeof(buffer), count), 0);
  EXPECT_EQ(std::string(buffer, count), "abcd");
  // The handle was opened for reading only; changing the mode needs ownership of the file, not a
  // handle open for writing. The leading 2 is the set-group-ID bit, so more than the nine ordinary
  // bits must arrive.
  EXPECT_EQ(here.files.set_permissions(file, 02640), 0);
  EXPECT_EQ(mode_of("file") & 07777, 02640U);
  EXPECT_EQ(here.files.close(file), 0);
}

TEST(LinuxFiles, TellsSizeAndModificationTimeThroughLinks) {
  WorkingDirectory working;
  Here here;
  write_file("file", "abcdef");
  ASSERT_EQ(::mkdir("sub", 0700), 0);
  // Two links in a row, the first passing through a subdirectory and back: start leads to middle,
  // and middle to file.
  ASSERT_EQ(::symlink("sub/../middle", "start"), 0);
  ASSERT_EQ(::symlink("./file", "middle"), 0);
  FileStatus status;
  ASSERT_EQ(here.files.status_of_target(here.directory, "start", status), 0);
  EXPECT_EQ(status.size, 6U);
  struct stat native {};
  ASSERT_EQ(::stat("file", &native), 0);
  EXPECT_EQ(status.modified_seconds, native.st_mtim.tv_sec);
  EXPECT_EQ(status.modified_nanoseconds, native.st_mtim.tv_nsec);
  // The size alone would not tell the file from the link "middle", whose text "./file" is also 6
  // bytes long; the inode does.
  EXPECT_EQ(status.inode, native.st_ino);
}

// The backup copy's time, as `cp -p` sets it, given as both times (FUSE
// file systems ignore a call that leaves one out), and the look at an
// existing backup, which must be the name itself and never a link's target.
TEST(LinuxFiles, SetsBothTimesAndOpensANameWithoutFollowingALink) {
  WorkingDirectory working;
  Here here;
  write_file("file", "abcdef");
  ASSERT_EQ(::symlink("file", "link"), 0);
  FileHandle file = NO_FILE;
  ASSERT_EQ(here.files.open_name_for_reading(here.directory, "file", file), 0);
  // Seconds and nanoseconds are separate arguments, and nine distinct digits in the second show
  // that no part of the fraction is lost.
  EXPECT_EQ(here.files.set_modified_time(file, 1234567890, 123456789), 0);
  EXPECT_EQ(here.files.close(file), 0);
  struct stat after {};
  ASSERT_EQ(::stat("file", &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(after.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(after.st_atim.tv_sec, 1234567890);
  EXPECT_EQ(after.st_atim.tv_nsec, 123456789);
  // Any error will do for a link, but a missing name has to give NAME_MISSING, so that a caller
  // can tell "nothing there" from a failure.
  EXPECT_NE(here.files.open_name_for_reading(here.directory, "link", file), 0);
  EXPECT_EQ(here.files.open_name_for_reading(here.directory, "missing", file), NAME_MISSING);
}

// One system error and the answer expected from each of the three mappings.
struct AnswerCase {
  int system_error;
  ErrorCode link;
  ErrorCode permissions;
  ErrorCode times;
};

// The answers a stage acts on, where the file system lacks a feature.
TEST(LinuxFiles, MapsTheSystemsErrorsToTheAnswersOfMissingFeatures) {
  // EPERM, EOPNOTSUPP and ENOSYS count as a missing feature for all three calls. EMLINK does so
  // for links alone, as a full link count says nothing about modes or times. EXDEV and the rest
  // pass through unchanged, so they stay real failures.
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
  // Returns what the rewrite wrote as error text. An empty string means silence, which is why
  // callers also look at the files.
  LinuxFiles files;
  LinuxProcess process(BOOT_HERE);
  MemoryStream err;
  update_config_tz(files, process, tz, err.file());
  return err.text();
}

TEST(LinuxFilesRewrite, TheNewFileHasTheOldFilesBitsWhateverTheUmask) {
  WorkingDirectory working;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  ASSERT_EQ(::chmod("CONFIG.SYS", 0640), 0);
  const mode_t previous = ::umask(0);
  EXPECT_EQ(rewrite_here(), "");
  ::umask(previous);
  // The new file is created privately, so 0640 instead of 0600 shows that the old file's bits were
  // set on it afterwards.
  EXPECT_EQ(mode_of("CONFIG.SYS") & 07777, 0640U);
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=PST\r\n");
  EXPECT_EQ(read_file("CONFIG.snt"), "SET TZ=OLD\r\n");
}

// A directory that may be searched but not read cannot be locked: the
// rewrite says why with the configuration path, and makes nothing.
TEST(LinuxFilesRewrite, ADirectoryThatMayNotBeReadIsRefusedAndLeftAsItWas) {
  WorkingDirectory working;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  ASSERT_EQ(::chmod(".", 0311), 0);
  const int status = without_overriding_permissions(
      [] { return rewrite_here() == ".\\CONFIG.SYS: Permission denied\n"; });
  // Reading has to be allowed again before directory_listing can see that no working copy or
  // backup was made.
  ASSERT_EQ(::chmod(".", 0700), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(directory_listing(), "CONFIG.SYS");
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=OLD\r\n");
}

}  // namespace
}  // namespace tarnvale
