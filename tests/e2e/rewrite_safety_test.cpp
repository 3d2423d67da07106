// CONFIG.SYS among concurrent runs, kills at every step, other programs'
// saves, a held lock and a FAT file system: it always exists, whole, the
// backup is the original, and every failure is reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support.h"

namespace tarnvale::testing {
namespace {

const std::string STANDARD = "\n54180 07-03-21 14:05:09 00 0 0 612.2 UTC(NIST) *\n";
// Setting the clock is refused in the test's namespace, so this line is expected even from a run
// whose rewrite succeeds. Standard error equal to exactly this means the rewrite had nothing to
// report.
const std::string REFUSED_CLOCK = "Unable to set the system clock: Operation not permitted\n";
const std::vector<std::string> BOOT_HERE = {"SYSTEM_INI=."};

// A CONFIG.SYS of about `bytes`, and what the rewrite with `tz` makes of it.
std::string config_of(std::size_t bytes, const std::string& tz = "EST5EDT") {
  std::string text;
  // Lines go in whole until the size is reached, so the text runs a little over: 100000 gives 2890
  // lines and 100024 bytes.
  for (int i = 0; text.size() < bytes; ++i) {
    // The SET TZ line comes at 3, 50003, 100003 and so on: one in the 100000-byte text, three in
    // the 4 MiB one.
    text += i % 50000 == 3 ? "SET TZ=" + tz + "\r\n"
                           : "DEVICE=C:\\OS2\\BOOT\\DRIVER" + std::to_string(i) + ".SYS\r\n";
  }
  return text;
}

const std::string ORIGINAL = config_of(100000);
// What `-s8,PST` must make of ORIGINAL: 100020 bytes, four fewer. The two match line for line as
// long as the shorter value does not make config_of add one more line, so check that when changing
// the size.
const std::string REWRITTEN = config_of(100000, "PST");

RunSettings in(const std::string& directory) {
  RunSettings settings;
  settings.environment = BOOT_HERE;
  settings.directory = directory;
  // Shorter than the thirty seconds a run waits for the lock, so a run stuck there is killed and
  // the test fails.
  settings.limit_seconds = 20;
  return settings;
}

// CONFIG.SYS whole in `directory`: the original, or the rewrite with the
// original as backup. Without hard links a kill in mid-copy may leave an
// incomplete backup beside the original. Returns whether a backup is there.
bool expect_whole(const std::string& directory, const std::string& context,
                  bool hard_links = true) {
  const std::string config = read_file(directory + "/CONFIG.SYS");
  // Comparing inside EXPECT_TRUE keeps a failure from printing two 100 KB texts; the message gives
  // the size instead.
  EXPECT_TRUE(config == ORIGINAL || config == REWRITTEN)
      << context << ": CONFIG.SYS of " << config.size() << " bytes";
  const bool backed_up = directory_listing(directory).find("CONFIG.snt") != std::string::npos;
  if (backed_up) {
    const std::string backup = read_file(directory + "/CONFIG.snt");
    // Without hard links a backup may be cut short, but it must be a beginning of ORIGINAL, and
    // CONFIG.SYS must still be the original. An empty backup passes as a beginning of length 0;
    // one with a foreign byte does not.
    EXPECT_TRUE(backup == ORIGINAL || (!hard_links && config == ORIGINAL &&
                                       ORIGINAL.compare(0, backup.size(), backup) == 0))
        << context << ": backup of " << backup.size() << " bytes";
  } else {
    // The backup has to exist before the new text takes the name, so without one the rewrite
    // cannot have happened yet.
    EXPECT_TRUE(config == ORIGINAL) << context << ": a rewrite without its backup";
  }
  return backed_up;
}

struct Step {
  std::string call;
  int occurrence;
  std::string line;  // as strace wrote it
};

// The system calls of a run from its lock until it lets the held signals
// through, each with its count in the run.
std::vector<Step> rewrite_steps(const std::string& directory) {
  RunSettings settings = in(directory);
  const std::string trace = directory + "/../trace.txt";
  settings.strace = {"-o", trace};
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  run_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
  std::ifstream lines(trace);
  std::map<std::string, int> counts;
  std::vector<Step> steps;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string pid;
    std::string call;
    words >> pid >> call;
    const std::size_t paren = call.find('(');
    if (paren == std::string::npos || call[0] == '<') {
      continue;
    }
    const bool releases_signals = call.find("SIG_UNBLOCK") != std::string::npos;
    call.resize(paren);
    const int occurrence = ++counts[call];
    if (call == "flock" || !steps.empty()) {
      steps.push_back({call, occurrence, line});
    }
    // The rewrite is over once the held signals are let through; what a
    // sanitizer's runtime does afterwards varies from run to run.
    if (!steps.empty() && releases_signals) {
      break;
    }
  }
  return steps;
}

// Tests that take their steps from the program's own calls under strace run
// natively only: under qemu-user strace counts the emulator's calls too.
#define TARNVALE_NATIVE_ONLY()                                            \
  if (under_emulator()) {                                                 \
    GTEST_SKIP() << "counts the program's own calls: runs natively only"; \
  }

// {"fsync", 2} with SIGKILL becomes `inject=fsync:signal=SIGKILL:when=2`. The trace itself is
// thrown away.
std::vector<std::string> inject(const Step& step, const char* signal) {
  return {"-o", "/dev/null", "-e",
          "inject=" + step.call + ":signal=" + signal + ":when=" + std::to_string(step.occurrence)};
}

// Whether the backup is a complete copy of CONFIG.SYS with its time, as a
// run killed after its backup copy leaves it.
bool complete_backup_copy(const std::string& directory) {
  // The inodes must differ, since a hard link would match in time and contents without anything
  // having been copied. The time is compared to the nanosecond, as it is the mark of a finished
  // copy.
  struct stat config {};
  struct stat backup {};
  return ::stat((directory + "/CONFIG.SYS").c_str(), &config) == 0 &&
         ::stat((directory + "/CONFIG.snt").c_str(), &backup) == 0 &&
         config.st_ino != backup.st_ino && config.st_mtim.tv_sec == backup.st_mtim.tv_sec &&
         config.st_mtim.tv_nsec == backup.st_mtim.tv_nsec &&
         read_file(directory + "/CONFIG.SYS") == ORIGINAL &&
         read_file(directory + "/CONFIG.snt") == ORIGINAL;
}

// A time long past, in whole seconds as FAT keeps them (2 s grains).
constexpr time_t LONG_AGO = 1577836800;  // 2020-01-01 00:00:00 UTC

// Ages `path` past FAT's grain, so that a copy that does not carry its time
// cannot have it by chance.
void age(const std::string& path) {
  const struct timespec times[] = {{LONG_AGO, 0}, {LONG_AGO, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Kills a run at each of its steps, then lets one more run go. With hard
// links that run completes the rewrite with the original as the backup;
// without them it completes it where the backup is a complete copy with the
// original's time, and is otherwise blocked by the backup, which it leaves
// as it is. Returns how many kills left such a complete copy.
int kill_at_every_step(const std::string& directory, bool hard_links,
                       const std::function<void()>& fresh_directory) {
  int complete_copies = 0;
  fresh_directory();
  // Traced once and replayed by number, which relies on later runs making the same calls in the
  // same order from a fresh directory.
  const std::vector<Step> steps = rewrite_steps(directory);
  // Guards against a loop over next to nothing, which would pass without testing a kill.
  EXPECT_GT(steps.size(), 8U) << "no rewrite traced";
  // Two connections per step, for the killed run and the one after it. It must come after
  // rewrite_steps, whose own server holds port 13 until it returns.
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0},
                      static_cast<int>(steps.size()) * 2);
  for (const Step& step : steps) {
    const std::string context = "killed at " + step.call + " #" + std::to_string(step.occurrence);
    fresh_directory();
    RunSettings killed = in(directory);
    killed.strace = inject(step, "SIGKILL");
    const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, killed);
    // strace ends by the signal that ended its child, so -1 shows the kill struck; a run that got
    // past the step would have an exit status.
    EXPECT_EQ(run.status, -1) << context;
    // Both files are kept as the kill left them, since the next run must not change them when the
    // backup blocks it.
    const std::string config_after_kill = read_file(directory + "/CONFIG.SYS");
    const bool backed_up = expect_whole(directory, context, hard_links);
    // False with hard links, so the count returned means something for the FAT case alone.
    const bool complete_copy = !hard_links && backed_up && complete_backup_copy(directory);
    complete_copies += complete_copy ? 1 : 0;
    const std::string backup_after_kill = read_file(directory + "/CONFIG.snt");
    const BinaryRun next = run_tarnvale({"-s8,PST", "127.0.0.1"}, in(directory));
    // The next run says nothing about the rewrite, even when an incomplete backup blocks it.
    EXPECT_EQ(next.err, REFUSED_CLOCK) << context;
    // Also shows that a temporary CONFIG.tp1 left by the kill has been cleared away.
    EXPECT_EQ(directory_listing(directory), "CONFIG.SYS CONFIG.snt") << context;
    const std::string config = read_file(directory + "/CONFIG.SYS");
    const std::string backup = read_file(directory + "/CONFIG.snt");
    // On FAT a kill before the backup exists, or after it is complete, lets the next run finish. A
    // kill in mid-copy goes to the other branch, and so does one after the new text is in place,
    // where both files are already final and must stay so.
    if (hard_links || !backed_up || complete_copy) {
      EXPECT_TRUE(config == REWRITTEN) << context << ": the next run did not complete it";
      EXPECT_TRUE(backup == ORIGINAL) << context;
    } else {
      EXPECT_TRUE(config == config_after_kill) << context;
      EXPECT_TRUE(backup == backup_after_kill) << context << ": the next run changed the backup";
    }
  }
  return complete_copies;
}

TEST(RewriteSafety, AKillAtAnyStepLeavesTheFileWholeAndOneMoreRunCompletesIt) {
  TARNVALE_REQUIRE({"strace"}, false);
  TARNVALE_NATIVE_ONLY();
  WorkingDirectory directory;
  kill_at_every_step(directory.path() + "/boot", true, [&] {
    run_program({"rm", "-rf", directory.path() + "/boot"});
    ASSERT_EQ(::mkdir((directory.path() + "/boot").c_str(), 0755), 0);
    write_file(directory.path() + "/boot/CONFIG.SYS", ORIGINAL);
  });
}

TEST(RewriteSafety, ATerminationDuringTheMovesWaitsUntilTheyAreDone) {
  TARNVALE_REQUIRE({"strace"}, false);
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  write_file("CONFIG.SYS", ORIGINAL);
  RunSettings settings = in(directory.path());
  // The signal arrives at the linkat call, in the middle of the moves. Without `when=` it is sent
  // at every linkat.
  settings.strace = {"-o", "/dev/null", "-e", "inject=linkat:signal=SIGTERM"};
  const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
  // The signal is held back, not swallowed: the run still dies of it, but with both files in their
  // final state.
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(directory_listing(), "CONFIG.SYS CONFIG.snt");
  EXPECT_TRUE(read_file("CONFIG.SYS") == REWRITTEN);
  EXPECT_TRUE(read_file("CONFIG.snt") == ORIGINAL);
}

// Differs from both ORIGINAL and REWRITTEN, so a run that overwrote the save or put the old text
// back would be noticed.
const std::string EDITED = "REM saved by an editor while the run copied\r\nSET TZ=EST\r\n";

// An editor's save in the middle of a run, while the run waits in its first
// fsync (its copy is written, nothing is renamed yet).
struct SaveCase {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture and are given the directory as
  // an argument.
  void (*save)(const std::string& directory);
};

class AnEditorsSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(AnEditorsSave, DuringARunSurvivesAndIsReported) {
  TARNVALE_REQUIRE({"strace"}, false);
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  write_file("CONFIG.SYS", ORIGINAL);
  RunSettings settings = in(directory.path());
  // Holds the run for 1.5 seconds before its first fsync. The save comes about 0.3 seconds after
  // CONFIG.tp1 is seen, which leaves more than a second to spare.
  settings.strace = {"-o", "/dev/null", "-e", "inject=fsync:delay_enter=1500000:when=1"};
  StartedRun started = start_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
  // Gives the run up to 1000 looks, 5 ms apart, so about five seconds to make its copy.
  for (int waited = 0; directory_listing().find("CONFIG.tp1") == std::string::npos; ++waited) {
    ASSERT_LT(waited, 1000) << "the run never made its copy";
    ::usleep(5000);
  }
  ::usleep(300000);  // the copy is written; the run waits in its fsync
  GetParam().save(directory.path());
  const BinaryRun run = finish_tarnvale(started);
  EXPECT_EQ(run.err, REFUSED_CLOCK + ".\\CONFIG.SYS: Changed during the rewrite\n");
  // The run has to take back its temporary copy and leave no backup: the editor's file stands
  // alone.
  EXPECT_EQ(directory_listing(), "CONFIG.SYS");
  EXPECT_EQ(read_file("CONFIG.SYS"), EDITED);
}

INSTANTIATE_TEST_SUITE_P(RewriteSafety, AnEditorsSave,
                         ::testing::Values(SaveCase{"ANewFileRenamedOverIt",
                                                    [](const std::string& d) {
                                                      // The rename puts another file, with another inode,
                                                      // under the name, so the run must notice more than a
                                                      // change within the file it opened.
                                                      write_file(d + "/CONFIG.new", EDITED);
                                                      ASSERT_EQ(
                                                          ::rename((d + "/CONFIG.new").c_str(),
                                                                   (d + "/CONFIG.SYS").c_str()),
                                                          0);
                                                    }},
                                           SaveCase{"WrittenInPlace",
                                                    [](const std::string& d) {
                                                      write_file(d + "/CONFIG.SYS", EDITED);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RewriteSafety, AReadOnlyDirectoryIsReportedAndLeftAlone) {
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  ASSERT_EQ(::mkdir("boot", 0755), 0);
  write_file("boot/CONFIG.SYS", ORIGINAL);
  write_file("boot/CONFIG.snt", "an earlier backup\r\n");
  // Two calls, because Linux ignores MS_RDONLY when a bind mount is first made; the remount
  // applies it. Directory permissions would not do, as the run has root's rights over its own
  // files.
  ASSERT_EQ(::mount("boot", "boot", nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(::mount(nullptr, "boot", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, in(directory.path() + "/boot"));
  ::umount2("boot", MNT_DETACH);
  // Creating the temporary copy is the first write to fail, so the message names CONFIG.tp1 and
  // not CONFIG.SYS.
  EXPECT_EQ(run.err, REFUSED_CLOCK + ".\\CONFIG.tp1: Read-only file system\n");
  EXPECT_EQ(directory_listing("boot"), "CONFIG.SYS CONFIG.snt");
  EXPECT_TRUE(read_file("boot/CONFIG.SYS") == ORIGINAL);
}

TEST(RewriteSafety, ASocketAsTheConfigurationFileIsNotARegularFile) {
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, "CONFIG.SYS", sizeof(address.sun_path) - 1);
  // Binding creates the socket file under the relative name in the working directory. Closing the
  // socket does not remove it, so the listing below still finds it.
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, in(directory.path()));
  ::close(socket);
  EXPECT_EQ(run.err, REFUSED_CLOCK + ".\\CONFIG.SYS: Not a regular file\n");
  EXPECT_EQ(directory_listing(), "CONFIG.SYS");
}

// What stands at CONFIG.tp1 is judged by what it is: a symbolic link there
// is never removed, wherever it leads, and a leftover copy is removed
// however long CONFIG.SYS's own link chain is.
struct TemporaryNameCase {
  const char* name;
  void (*arrange)();
  std::string err;
  std::string listing;
  bool rewritten;
};

class TheTemporaryName : public ::testing::TestWithParam<TemporaryNameCase> {};

TEST_P(TheTemporaryName, IsJudgedByWhatItIs) {
  const TemporaryNameCase& c = GetParam();
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  c.arrange();
  const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, in(directory.path()));
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(directory_listing(), c.listing);
  EXPECT_TRUE(read_file("CONFIG.SYS") == (c.rewritten ? REWRITTEN : ORIGINAL))
      << "CONFIG.SYS of " << read_file("CONFIG.SYS").size() << " bytes";
  if (c.rewritten) {
    EXPECT_TRUE(read_file("CONFIG.snt") == ORIGINAL);
  }
}

// CONFIG.SYS a link through CONFIG.tp1, a link to a directory.
void link_through_the_temporary_name(const char* directory) {
  write_file(std::string(directory) + "/REAL.SYS", ORIGINAL);
  ASSERT_EQ(::symlink(directory, "CONFIG.tp1"), 0);
  ASSERT_EQ(::symlink("CONFIG.tp1/REAL.SYS", "CONFIG.SYS"), 0);
}

// A link text of 300 bytes (./././.../REAL.SYS) to the data, and the copy a
// killed run left.
void long_link_text() {
  write_file("REAL.SYS", ORIGINAL);
  std::string text;
  while (text.size() + std::strlen("REAL.SYS") < 300) {
    text += "./";
  }
  text += "REAL.SYS";
  ASSERT_EQ(text.size(), 300U);
  ASSERT_EQ(::symlink(text.c_str(), "CONFIG.SYS"), 0);
  write_file("CONFIG.tp1", "half a copy");
}

// CONFIG.SYS -> L1 -> ... -> L39 -> REAL.SYS: 40 links, the most Linux
// follows, and the copy a killed run left.
void chain_of_forty_links() {
  write_file("REAL.SYS", ORIGINAL);
  std::string next = "REAL.SYS";
  for (int i = 39; i >= 1; --i) {
    const std::string link = "L" + std::to_string(i);
    ASSERT_EQ(::symlink(next.c_str(), link.c_str()), 0);
    next = link;
  }
  ASSERT_EQ(::symlink(next.c_str(), "CONFIG.SYS"), 0);
  write_file("CONFIG.tp1", "half a copy");
}

std::string links_listing() {
  std::vector<std::string> names = {"CONFIG.SYS", "CONFIG.snt", "REAL.SYS"};
  for (int i = 1; i <= 39; ++i) {
    names.push_back("L" + std::to_string(i));
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) {
    listing += (listing.empty() ? "" : " ") + name;
  }
  return listing;
}

INSTANTIATE_TEST_SUITE_P(
    RewriteSafety, TheTemporaryName,
    ::testing::Values(TemporaryNameCase{"ALinkToTheDirectoryItselfThatCONFIGSYSLeadsThrough",
                                        [] { link_through_the_temporary_name("."); },
                                        REFUSED_CLOCK + ".\\CONFIG.tp1: File exists\n",
                                        "CONFIG.SYS CONFIG.tp1 REAL.SYS", false},
                      TemporaryNameCase{"ALinkToASubdirectoryThatCONFIGSYSLeadsThrough",
                                        [] {
                                          ASSERT_EQ(::mkdir("sub", 0755), 0);
                                          link_through_the_temporary_name("sub");
                                        },
                                        REFUSED_CLOCK + ".\\CONFIG.tp1: File exists\n",
                                        "CONFIG.SYS CONFIG.tp1 sub", false},
                      TemporaryNameCase{"ALeftoverBesideALinkTextOf300Bytes", long_link_text,
                                        REFUSED_CLOCK, "CONFIG.SYS CONFIG.snt REAL.SYS", true},
                      TemporaryNameCase{"ALeftoverBesideAChainOf40Links", chain_of_forty_links,
                                        REFUSED_CLOCK, links_listing(), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that cannot hold the lock on its directory rewrites nothing: it
// says why, and creates, removes and renames nothing, not even a leftover.
struct NoLockCase {
  const char* name;
  mode_t mode;
  bool no_locks;              // flock answers ENOLCK, as on NFS without its lock service
  bool without_capabilities;  // so a directory of mode 0311 cannot be read
  std::string err;
};

class WithoutTheLock : public ::testing::TestWithParam<NoLockCase> {};

TEST_P(WithoutTheLock, NothingIsRewrittenAndTheReasonIsSaid) {
  TARNVALE_REQUIRE(std::vector<std::string>({"strace", "setpriv"}), false);
  const NoLockCase& c = GetParam();
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  ASSERT_EQ(::mkdir("boot", 0755), 0);
  write_file("boot/CONFIG.SYS", ORIGINAL);
  write_file("boot/CONFIG.tp1", "another run's copy\r\n");
  ASSERT_EQ(::chmod("boot", c.mode), 0);
  RunSettings settings = in(directory.path() + "/boot");
  if (c.no_locks) {
    settings.strace = {"-o", "/dev/null", "-e", "inject=flock:error=ENOLCK"};
  }
  settings.without_capabilities = c.without_capabilities;
  const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
  ASSERT_EQ(::chmod("boot", 0755), 0);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(directory_listing("boot"), "CONFIG.SYS CONFIG.tp1");
  EXPECT_TRUE(read_file("boot/CONFIG.SYS") == ORIGINAL);
  EXPECT_EQ(read_file("boot/CONFIG.tp1"), "another run's copy\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    RewriteSafety, WithoutTheLock,
    ::testing::Values(NoLockCase{"NoLocksAvailable", 0755, true, false,
                                 REFUSED_CLOCK + ".\\CONFIG.SYS: No locks available\n"},
                      NoLockCase{"ADirectoryOfMode0311WithoutCapabilities", 0311, false, true,
                                 REFUSED_CLOCK + ".\\CONFIG.SYS: Permission denied\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program's `mv CONFIG.SYS CONFIG.tp1` right after the run looked
// at CONFIG.SYS, while the run is about to look at CONFIG.tp1: the open file
// is never removed at the temporary name.
TEST(RewriteSafety, AConfigurationFileMovedToTheTemporaryNameIsNeverRemoved) {
  TARNVALE_REQUIRE({"strace"}, false);
  WorkingDirectory directory;
  write_file("CONFIG.SYS", ORIGINAL);
  const std::vector<Step> steps = rewrite_steps(directory.path());
  const auto look = std::find_if(steps.begin(), steps.end(), [](const Step& step) {
    return step.call.find("stat") != std::string::npos &&
           step.line.find("\"CONFIG.tp1\"") != std::string::npos;
  });
  ASSERT_NE(look, steps.end()) << "no look at the temporary name traced";
  ASSERT_EQ(::unlink("CONFIG.snt"), 0);
  write_file("CONFIG.SYS", ORIGINAL);
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  RunSettings settings = in(directory.path());
  settings.strace = {
      "-o", "/dev/null", "-e",
      "inject=" + look->call + ":delay_enter=3000000:when=" + std::to_string(look->occurrence)};
  StartedRun started = start_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
  ::usleep(1500000);  // the run waits before its look at CONFIG.tp1
  ASSERT_EQ(::rename("CONFIG.SYS", "CONFIG.tp1"), 0);
  const BinaryRun run = finish_tarnvale(started);
  EXPECT_EQ(run.err, REFUSED_CLOCK + ".\\CONFIG.tp1: File exists\n");
  EXPECT_EQ(directory_listing(), "CONFIG.tp1");
  EXPECT_TRUE(read_file("CONFIG.tp1") == ORIGINAL);
}

// Copies of the file as a reader alongside the runs sees it.
class Reader {
 public:
  explicit Reader(std::vector<std::string> acceptable)
      : acceptable_(std::move(acceptable)), thread_([this] { watch(); }) {}
  ~Reader() { stop(); }
  // May be called more than once: the test calls it for the count and the destructor calls it
  // again, when there is nothing left to join.
  int stop() {
    done_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
    return bad_;
  }

 private:
  void watch() {
    while (!done_) {
      // Opened anew on each pass, so the reader follows the name and not one file. A moment
      // without CONFIG.SYS counts as bad, just like a mixed or shortened text.
      std::ifstream in("CONFIG.SYS", std::ios::binary);
      const std::string seen((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      if (!in.is_open() ||
          std::find(acceptable_.begin(), acceptable_.end(), seen) == acceptable_.end()) {
        ++bad_;
      }
    }
  }
  std::vector<std::string> acceptable_;
  std::atomic<bool> done_{false};
  std::atomic<int> bad_{0};
  // Declared last, so the list, the flag and the counter are initialized before the thread starts
  // using them.
  std::thread thread_;
};

TEST(RewriteSafety, RunsAtOnceWithTwoStringsLeaveOneCompleteRewrite) {
  constexpr int RUNS = 8;
  constexpr int ROUNDS = 12;
  // 4 MiB makes each copy take longer, which gives the runs and the reader more chance to overlap.
  const std::string original = config_of(4 << 20);
  const std::string pst = config_of(4 << 20, "PST");
  const std::string est = config_of(4 << 20, "EST");
  for (int round = 0; round < ROUNDS; ++round) {
    ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0}, RUNS);
    WorkingDirectory directory;
    write_file("CONFIG.SYS", original);
    // Started once CONFIG.SYS exists; otherwise its first look would count as a missing file.
    Reader reader({original, pst, est});
    std::vector<StartedRun> runs;
    for (int i = 0; i < RUNS; ++i) {
      // Even numbers ask for PST and odd ones for EST, four runs of each.
      runs.push_back(
          start_tarnvale({i % 2 == 0 ? "-s8,PST" : "-s8,EST", "127.0.0.1"}, in(directory.path())));
    }
    for (StartedRun& started : runs) {
      const BinaryRun run = finish_tarnvale(started);
      // 2 is the exit status with the clock refused, so it is expected of all eight runs.
      EXPECT_EQ(run.status, 2) << "round " << round;
      EXPECT_EQ(run.err, REFUSED_CLOCK) << "round " << round;
    }
    EXPECT_EQ(reader.stop(), 0) << "round " << round << ": a reader saw it missing or torn";
    const std::string config = read_file("CONFIG.SYS");
    EXPECT_TRUE(config == pst || config == est) << "round " << round;
    // Runs that come after the first rewrite must not replace the backup with an already rewritten
    // file.
    EXPECT_TRUE(read_file("CONFIG.snt") == original) << "round " << round;
    EXPECT_EQ(directory_listing(), "CONFIG.SYS CONFIG.snt") << "round " << round;
  }
}

// Takes 30 seconds by design.
TEST(RewriteSafetySlow, ASecondRunGivesUpOnTheLockAfterThirtySeconds) {
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  write_file("CONFIG.SYS", ORIGINAL);
  // The run locks the directory, not the file. It opens the directory for itself, so its flock
  // conflicts with this one.
  const int lock = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  RunSettings settings = in(directory.path());
  // The 20 seconds from in() would kill the run before it gives up by itself.
  settings.limit_seconds = 60;
  const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
  ::close(lock);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, REFUSED_CLOCK + ".\\CONFIG.SYS: Resource temporarily unavailable\n");
  // The lower bound shows that it really waited for the lock; the upper one allows for a slow
  // machine.
  EXPECT_GE(run.seconds, 29.0);
  EXPECT_LT(run.seconds, 45.0);
  EXPECT_EQ(directory_listing(), "CONFIG.SYS");
  EXPECT_TRUE(read_file("CONFIG.SYS") == ORIGINAL);
}

TEST(RewriteSafety, OnFatTheBackupIsACopyAndTheRewriteSucceeds) {
  TARNVALE_REQUIRE(std::vector<std::string>({"mkfs.vfat", "fusefat"}), true);
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  const FatMount fat;
  ASSERT_TRUE(fat.mounted());
  write_file("fat/CONFIG.SYS", ORIGINAL);
  age("fat/CONFIG.SYS");
  const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, in(directory.path() + "/fat"));
  EXPECT_EQ(run.err, REFUSED_CLOCK);
  EXPECT_EQ(directory_listing("fat"), "CONFIG.SYS CONFIG.snt");
  EXPECT_TRUE(read_file("fat/CONFIG.SYS") == REWRITTEN);
  EXPECT_TRUE(read_file("fat/CONFIG.snt") == ORIGINAL);
  struct stat backup {};
  ASSERT_EQ(::stat("fat/CONFIG.snt", &backup), 0);
  EXPECT_EQ(backup.st_mtim.tv_sec, LONG_AGO) << "the backup copy lacks the original's time";
}

TEST(RewriteSafety, OnFatAKillAtAnyStepLeavesTheFileWhole) {
  TARNVALE_REQUIRE(std::vector<std::string>({"mkfs.vfat", "fusefat", "strace"}), true);
  TARNVALE_NATIVE_ONLY();
  WorkingDirectory directory;
  std::unique_ptr<FatMount> fat;
  const int complete_copies = kill_at_every_step(directory.path() + "/fat", false, [&] {
    fat.reset();
    run_program({"rm", "-rf", directory.path() + "/fat", directory.path() + "/fat.img"});
    fat = std::make_unique<FatMount>();
    ASSERT_TRUE(fat->mounted());
    write_file(directory.path() + "/fat/CONFIG.SYS", ORIGINAL);
    age(directory.path() + "/fat/CONFIG.SYS");
  });
  EXPECT_GT(complete_copies, 0) << "no kill left a complete backup copy to take over";
}

// CONFIG.SYS a link to CONFIG.tp1, the only copy of the data: a failed look
// at any stat call of the rewrite stops it with a message, and
// the data is never lost.
TEST(RewriteSafety, AFailedLookAtAnyCallNeverLosesDataReachedThroughTheTemporaryName) {
  TARNVALE_REQUIRE({"strace"}, false);
  TARNVALE_NATIVE_ONLY();
  WorkingDirectory directory;
  const std::string boot = directory.path() + "/boot";
  const auto fresh = [&] {
    run_program({"rm", "-rf", boot});
    ASSERT_EQ(::mkdir(boot.c_str(), 0755), 0);
    write_file(boot + "/CONFIG.tp1", ORIGINAL);
    ASSERT_EQ(::symlink("CONFIG.tp1", (boot + "/CONFIG.SYS").c_str()), 0);
  };
  fresh();
  std::vector<Step> looks;
  for (const Step& step : rewrite_steps(boot)) {
    if (step.call.find("stat") != std::string::npos) {
      looks.push_back(step);
    }
  }
  EXPECT_GE(looks.size(), 3U) << "no look traced";
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0}, static_cast<int>(looks.size()));
  for (const Step& look : looks) {
    const std::string context = "EIO at " + look.call + " #" + std::to_string(look.occurrence);
    fresh();
    RunSettings settings = in(boot);
    settings.strace = {
        "-o", "/dev/null", "-e",
        "inject=" + look.call + ":error=EIO:when=" + std::to_string(look.occurrence)};
    const BinaryRun run = run_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
    EXPECT_TRUE(read_file(boot + "/CONFIG.tp1") == ORIGINAL) << context;
    EXPECT_TRUE(read_file(boot + "/CONFIG.SYS") == ORIGINAL) << context;
    EXPECT_GT(run.err.size(), REFUSED_CLOCK.size()) << context << ": nothing said";
  }
}

// Another program makes CONFIG.snt once the run has found that FAT gives no
// second name: the run's exclusive copy then meets it and leaves it alone.
TEST(RewriteSafety, OnFatABackupMadeByAnotherProgramDuringTheRunIsKept) {
  TARNVALE_REQUIRE(std::vector<std::string>({"mkfs.vfat", "fusefat", "strace"}), true);
  ServerThread server(ServerPlan{ServeMode::send, STANDARD, 0, 0});
  WorkingDirectory directory;
  const FatMount fat;
  ASSERT_TRUE(fat.mounted());
  write_file("fat/CONFIG.SYS", ORIGINAL);
  RunSettings settings = in(directory.path() + "/fat");
  // Holds the run for 1.5 seconds after linkat has failed. The file is written one second after
  // the start, so it falls into that gap if the run reaches linkat within its first second.
  settings.strace = {"-o", "/dev/null", "-e", "inject=linkat:delay_exit=1500000"};
  StartedRun started = start_tarnvale({"-s8,PST", "127.0.0.1"}, settings);
  ::usleep(1000000);
  write_file("fat/CONFIG.snt", "theirs\r\n");
  const BinaryRun run = finish_tarnvale(started);
  EXPECT_EQ(run.err, REFUSED_CLOCK);
  EXPECT_EQ(directory_listing("fat"), "CONFIG.SYS CONFIG.snt");
  // With no backup of its own the run must not rewrite, so CONFIG.SYS stays the original and the
  // other program's file keeps its contents.
  EXPECT_TRUE(read_file("fat/CONFIG.SYS") == ORIGINAL);
  EXPECT_EQ(read_file("fat/CONFIG.snt"), "theirs\r\n");
}

}  // namespace
}  // namespace tarnvale::testing
