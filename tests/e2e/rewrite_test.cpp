#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support.h"

namespace tarnvale::testing {
namespace {

const std::string& DAYLIGHT = sample_reply();
// In the NIST daytime layout the 50 says daylight time is in force, and the lone 1 is the health
// digit, where anything but 0 means the server's time may be off. The expected result is no clock
// setting at all, so runs with this reply never reach the refusal below.
const std::string UNHEALTHY_DAYLIGHT = "\n54180 07-03-21 14:05:09 50 0 1 612.2 UTC(NIST) *\n";
// The CRLF line ends and the unrelated first line are part of the check: a rewrite may change
// nothing but the value after TZ=.
const std::string ORIGINAL = "REM boot\r\nSET TZ=PST\r\n";
// With a healthy reply the program tries to set the clock and is expected to be refused. Those
// cases therefore end with status 2 and this text on the error stream, yet the rewrite is still
// checked.
const std::string REFUSED_CLOCK = "Unable to set the system clock: Operation not permitted\n";

struct RewriteCase {
  const char* name;
  std::string reply;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  int status;
  std::string out;
  std::string err;
  const char* tz_written;  // null: CONFIG.SYS untouched and no backup
};

class Rewrite : public ::testing::TestWithParam<RewriteCase> {};

// The comparison covers whole file contents and the whole directory listing, so a stray temporary
// file or an unwanted backup fails the test as surely as a wrong TZ value.
TEST_P(Rewrite, FollowsTheSeasonInForce) {
  const RewriteCase& c = GetParam();
  ServerThread server(ServerPlan{ServeMode::send, c.reply, 0, 0});
  // Stops here if the server is not up; otherwise the run would fail for lack of a reply and the
  // mismatches below would mislead.
  ASSERT_TRUE(server.listening());
  WorkingDirectory directory;
  write_file("CONFIG.SYS", ORIGINAL);
  const BinaryRun run = run_tarnvale(c.arguments, c.environment, directory.path());
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  if (c.tz_written == nullptr) {
    EXPECT_EQ(read_file("CONFIG.SYS"), ORIGINAL);
    EXPECT_EQ(directory_listing(), "CONFIG.SYS");
  } else {
    // With tz_written "PDT" the file must read "REM boot\r\nSET TZ=PDT\r\n", and CONFIG.snt must
    // hold the old text with PST.
    EXPECT_EQ(read_file("CONFIG.SYS"), "REM boot\r\nSET TZ=" + std::string(c.tz_written) + "\r\n");
    EXPECT_EQ(read_file("CONFIG.snt"), ORIGINAL);
    EXPECT_EQ(directory_listing(), "CONFIG.SYS CONFIG.snt");
  }
}

// The dot stands in for the boot drive, so the program looks for .\CONFIG.SYS, which is the file
// in its working directory.
const std::vector<std::string> BOOT_HERE = {"SYSTEM_INI=."};

INSTANTIATE_TEST_SUITE_P(Binary, Rewrite,
                         ::testing::Values(RewriteCase{"DaylightString",
                                                       DAYLIGHT,
                                                       {"-s8,PST", "-d7,PDT", "127.0.0.1"},
                                                       BOOT_HERE,
                                                       2,
                                                       "",
                                                       REFUSED_CLOCK,
                                                       "PDT"},
                                           RewriteCase{"DaylightWithoutItsString",
                                                       DAYLIGHT,
                                                       {"-s8,PST", "-d7", "127.0.0.1"},
                                                       BOOT_HERE,
                                                       2,
                                                       "",
                                                       REFUSED_CLOCK,
                                                       nullptr},
                                           RewriteCase{"StandardStringAllYearWithoutD",
                                                       DAYLIGHT,
                                                       {"-s8,EST", "127.0.0.1"},
                                                       BOOT_HERE,
                                                       2,
                                                       "",
                                                       REFUSED_CLOCK,
                                                       "EST"},
                                           RewriteCase{"UnhealthyServerStillRewrites",
                                                       UNHEALTHY_DAYLIGHT,
                                                       {"-s8,PST", "-d7,PDT", "127.0.0.1"},
                                                       BOOT_HERE,
                                                       75,
                                                       "Server is not healthy, time not set.",
                                                       "",
                                                       "PDT"},
                                           RewriteCase{"TzAlreadyTheString",
                                                       DAYLIGHT,
                                                       {"-s8,PST", "-d7,PDT", "127.0.0.1"},
                                                       {"SYSTEM_INI=.", "TZ=PDT"},
                                                       2,
                                                       "",
                                                       REFUSED_CLOCK,
                                                       nullptr},
                                           RewriteCase{"NoBootDrive",
                                                       DAYLIGHT,
                                                       {"-s8,PST", "-d7,PDT", "127.0.0.1"},
                                                       {},
                                                       2,
                                                       "",
                                                       REFUSED_CLOCK,
                                                       nullptr},
                                           RewriteCase{"BootDriveFromGlossary",
                                                       DAYLIGHT,
                                                       {"-s8,PST", "-d7,PDT", "127.0.0.1"},
                                                       {"glossary=."},
                                                       2,
                                                       "",
                                                       REFUSED_CLOCK,
                                                       "PDT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Binary, AMissingConfigurationFileIsOneMessageAndTheUnhealthyStatusStands) {
  ServerThread server(ServerPlan{ServeMode::send, UNHEALTHY_DAYLIGHT, 0, 0});
  WorkingDirectory directory;
  const BinaryRun run =
      run_tarnvale({"-s8,PST", "-d7,PDT", "127.0.0.1"}, BOOT_HERE, directory.path());
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.err, ".\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(directory_listing(), "");
}

// A CONFIG.SYS dated after 2038 is read like any other, on a 32-bit machine
// too (a 32-bit status call refuses it with "Value too large for defined
// data type"); its backup keeps that time.
TEST(Binary, AConfigurationFileDatedPast2038IsRewritten) {
  ServerThread server(ServerPlan{ServeMode::send, DAYLIGHT, 0, 0});
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  constexpr time_t IN_2040 = 2223374400;  // 2040-06-15 12:00:00 UTC
  const struct timespec times[] = {{IN_2040, 0}, {IN_2040, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "CONFIG.SYS", times, 0), 0);
  const BinaryRun run =
      run_tarnvale({"-s8,PST", "-d7,PDT", "127.0.0.1"}, BOOT_HERE, directory.path());
  EXPECT_EQ(run.err, REFUSED_CLOCK);
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=PDT\r\n");
  struct stat backup {};
  ASSERT_EQ(::stat("CONFIG.snt", &backup), 0);
  EXPECT_EQ(backup.st_mtim.tv_sec, IN_2040);
}

// With the clock set (the call made to succeed, inside the namespace), a
// rewrite that fails with a message ends the run with 73, and one that ends
// in silence with 0.
TEST(Binary, AFailedRewriteAfterASetClockEndsWith73) {
  TARNVALE_REQUIRE({"strace"}, false);
  struct Case {
    const char* name;
    bool config;
    bool backup;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"missing", false, false, 73, ".\\CONFIG.SYS: No such file or directory\n"},
      {"rewritten", true, false, 0, ""},
      {"backup in the way", true, true, 0, ""},
  };
  ServerThread server(ServerPlan{ServeMode::send, DAYLIGHT, 0, 0}, 3);
  for (const Case& c : cases) {
    WorkingDirectory directory;
    if (c.config) {
      write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
    }
    if (c.backup) {
      write_file("CONFIG.snt", "earlier\r\n");
    }
    RunSettings settings;
    settings.environment = BOOT_HERE;
    settings.directory = directory.path();
    settings.strace = {"-o", "/dev/null", "-e", "inject=clock_settime,clock_settime64:retval=0"};
    const BinaryRun run = run_tarnvale({"-s8,PST", "-d7,PDT", "127.0.0.1"}, settings);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

// A real full disk: a tmpfs of 16 KiB holding a CONFIG.SYS that fits once.
TEST(Binary, AFullDiskDuringTheRewriteLeavesTheOriginalIntactAndNoTemporaryFile) {
  ServerThread server(ServerPlan{ServeMode::send, DAYLIGHT, 0, 0});
  WorkingDirectory directory;
  ASSERT_EQ(mkdir("small", 0755), 0);
  // Mounting needs privileges, hence the hint about namespaces; ASSERT ends the test before it
  // could fill the ordinary disk instead.
  ASSERT_EQ(mount("tarnvale-test", "small", "tmpfs", MS_NOSUID | MS_NODEV, "size=16k"), 0)
      << "needs unshare --user --map-root-user --net --mount";
  std::string original;
  // The loop stops a little above 10000 bytes. With 4 KiB pages that takes three of the four pages
  // in 16 KiB, leaving one page where a second copy needs three.
  while (original.size() < 10000) {
    original += "DEVICE=C:\\OS2\\BOOT\\DRIVER" + std::to_string(original.size()) + ".SYS\r\n";
  }
  original += "SET TZ=PST\r\n";
  write_file("small/CONFIG.SYS", original);
  const BinaryRun run =
      run_tarnvale({"-s8,PST", "-d7,PDT", "127.0.0.1"}, BOOT_HERE, directory.path() + "/small");
  EXPECT_EQ(run.status, 2);
  // The order matters: the clock refusal comes first, then the failed write of the temporary file.
  EXPECT_EQ(run.err, REFUSED_CLOCK + ".\\CONFIG.tp1: No space left on device\n");
  EXPECT_EQ(read_file("small/CONFIG.SYS"), original);
  // Neither CONFIG.tp1 nor a CONFIG.snt backup may remain after the failure.
  EXPECT_EQ(directory_listing("small"), "CONFIG.SYS");
  // The checks above are EXPECT, which carry on after a failure, so the mount is detached even
  // when one of them fails.
  umount2("small", MNT_DETACH);
}

}  // namespace
}  // namespace tarnvale::testing
