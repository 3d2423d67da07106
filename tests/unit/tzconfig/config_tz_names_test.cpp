// What stands at the rewrite's paths before it starts, one table run through
// the in-memory double and through the real Linux platform on real files:
// nothing is ever written through a name, no run hangs, and what stands at
// the temporary name is judged by what it is: a leftover is removed, a
// symbolic link never, nor the open CONFIG.SYS under that name.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux_files.h"
#include "platform/linux_process.h"
#include "tests/fake/fake_platform.h"
#include "tests/support.h"
#include "tzconfig/config_tz.h"

namespace tarnvale {
namespace {

using testing::FakePlatform;
using testing::MemoryStream;

// Plays a table of directory arrangements against update_config_tz and compares what is left
// behind. A case is a list of steps; the test builds one of two disks behind a common interface,
// applies the steps in order, runs the rewrite once and then checks the error text, the listing
// and the contents. Both disks begin with the same CONFIG.SYS and private file, so one set of
// expectations serves the in-memory and the real run. The steps share the disk's state, so their
// order within a case matters.
const std::string ORIGINAL = "SET TZ=OLD\r\n";
const std::string REWRITTEN = "SET TZ=PST\r\n";
const std::string SECRET = "secret\n";

enum class Make { leftover, symbolic_link, hard_link, fifo, directory, socket, move, remove };

// One step of the arrangement: `name` made as `what` (from `other`).
struct Step {
  Make what;
  const char* name;
  // For a link this is what it leads to, so it stands for the older file; for a move it is the new
  // name. Steps without a second name leave it empty.
  const char* other = "";
};

struct NameCase {
  const char* name;
  std::vector<Step> steps;  // after CONFIG.SYS and a private file
  std::string message;
  // Names in byte order, upper case before lower, so CONFIG.SYS precedes CONFIG.snt. What lies
  // inside a subdirectory does not appear: sub/REAL.SYS shows up as sub alone.
  std::string listing;
  bool rewritten;
  bool real_only = false;  // a spelling only real paths have
};

// The double and the real platform, driven the same way.
class Disk {
 public:
  // Has to be virtual: the test deletes the disk through a Disk pointer, and RealDisk closes its
  // sockets on the way out.
  virtual ~Disk() = default;
  virtual void make(const Step& step) = 0;
  virtual std::string rewrite() = 0;
  virtual std::string listing() = 0;
  virtual std::string data(const char* name) = 0;
  virtual unsigned permissions(const char* name) = 0;
};

class DoubleDisk final : public Disk {
 public:
  DoubleDisk() {
    platform_.files.put("CONFIG.SYS", ORIGINAL);
    platform_.files.put("private", SECRET, 0600);
    // The boot path comes from this entry, "." giving the ".\CONFIG.SYS" of the messages. No TZ
    // entry stands beside it, since a TZ already equal to PST would end the run before it looked
    // at any name.
    platform_.process.environment_entries = {"SYSTEM_INI=."};
  }
  void make(const Step& step) override {
    testing::FakeFiles& files = platform_.files;
    switch (step.what) {
      case Make::leftover:
        // 5000 bytes against the 12 of the rewritten text: a copy written over the leftover
        // without cutting it would still end in g's and fail the comparison.
        files.put(step.name, std::string(5000, 'g'));
        break;
      case Make::symbolic_link:
        files.put_link(step.name, step.other);
        break;
      case Make::hard_link:
        files.put_hard_link(step.name, step.other);
        break;
      case Make::fifo:
        files.put_special(step.name, FileType::other);
        break;
      case Make::directory:
        files.put_special(step.name, FileType::directory);
        break;
      case Make::socket:
        // ENXIO is what Linux answers when a socket's name is opened. The case still expects "Not
        // a regular file", so that error must not reach the user as it is.
        files.put_special(step.name, FileType::other, ENXIO);
        break;
      case Make::move:
        // The same file is entered under its new name before the old name goes; erasing first
        // would leave nothing to carry over. A name that is not there throws in at() instead of
        // adding an empty entry.
        files.names[step.other] = files.names.at(step.name);
        files.names.erase(step.name);
        break;
      case Make::remove:
        files.names.erase(step.name);
        break;
    }
  }
  std::string rewrite() override {
    MemoryStream err;
    update_config_tz(platform_.files, platform_.process, "PST", err.file());
    return err.text();
  }
  std::string listing() override { return platform_.files.listing(); }
  std::string data(const char* name) override { return platform_.files.data(name); }
  unsigned permissions(const char* name) override {
    return platform_.files.names.at(name)->permissions;
  }

 private:
  FakePlatform platform_;
};

// Ends in a null pointer, as an environment block does, because no length is passed along. Handing
// over this list keeps a TZ set on the test machine out of the run.
const char* const BOOT_HERE[] = {"SYSTEM_INI=.", nullptr};

class RealDisk final : public Disk {
 public:
  RealDisk() {
    testing::write_file("CONFIG.SYS", ORIGINAL);
    testing::write_file("private", SECRET);
    // Set explicitly so that the mode does not depend on the umask; the test compares it with 0600
    // after the run.
    EXPECT_EQ(::chmod("private", 0600), 0);
  }
  // A failed ASSERT leaves this function and not the test: the failure is recorded, and the caller
  // goes on with the next step.
  void make(const Step& step) override {
    switch (step.what) {
      case Make::leftover:
        testing::write_file(step.name, std::string(5000, 'g'));
        break;
      case Make::symbolic_link:
        // symlink() takes the target first and does not look at it, which is how the dangling link
        // to "nowhere" can be made.
        ASSERT_EQ(::symlink(step.other, step.name), 0) << step.name;
        break;
      case Make::hard_link:
        ASSERT_EQ(::link(step.other, step.name), 0) << step.name;
        break;
      case Make::fifo:
        ASSERT_EQ(::mkfifo(step.name, 0600), 0) << step.name;
        break;
      case Make::directory:
        ASSERT_EQ(::mkdir(step.name, 0700), 0) << step.name;
        break;
      case Make::socket: {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most one byte less than the field is copied into a zeroed structure, so the path ends
        // in a null byte whatever the length of the name.
        std::strncpy(address.sun_path, step.name, sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
                  0);
        // bind() has made the name in the directory; the descriptor is kept open until the disk is
        // destroyed.
        sockets_.push_back(listener);
        break;
      }
      case Make::move:
        ASSERT_EQ(::rename(step.name, step.other), 0) << step.name;
        break;
      case Make::remove:
        ASSERT_EQ(::unlink(step.name), 0) << step.name;
        break;
    }
  }
  std::string rewrite() override {
    LinuxFiles files;
    LinuxProcess process(BOOT_HERE);
    MemoryStream err;
    const auto start = std::chrono::steady_clock::now();
    update_config_tz(files, process, "PST", err.file());
    // Opening a fifo that has no other end can block, hence the limit. Five seconds is also less
    // than the 30 the run may wait for its lock, so waiting that out would fail here too.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    return err.text();
  }
  std::string listing() override { return testing::directory_listing(); }
  std::string data(const char* name) override { return testing::read_file(name); }
  unsigned permissions(const char* name) override {
    struct stat status {};
    EXPECT_EQ(::stat(name, &status), 0) << name;
    // Drops the file type and keeps the mode bits: a regular file's 0100600 becomes 0600.
    return status.st_mode & 07777;
  }
  ~RealDisk() override {
    for (const int socket : sockets_) {
      ::close(socket);
    }
  }

 private:
  // Members are built before the constructor body, so this is in place when the first relative
  // name is written, and it goes after the destructor body has closed the sockets.
  testing::WorkingDirectory directory_;
  std::vector<int> sockets_;
};

class AtTheRewritesPaths : public ::testing::TestWithParam<std::tuple<NameCase, bool /* real */>> {
};

TEST_P(AtTheRewritesPaths, NothingIsWrittenThroughAName) {
  const auto& [c, real] = GetParam();
  if (c.real_only && !real) {
    GTEST_SKIP() << "only real paths are spelt this way";
  }
  std::unique_ptr<Disk> disk;
  if (real) {
    disk = std::make_unique<RealDisk>();
  } else {
    disk = std::make_unique<DoubleDisk>();
  }
  for (const Step& step : c.steps) {
    disk->make(step);
  }
  EXPECT_EQ(disk->rewrite(), c.message);
  EXPECT_EQ(disk->listing(), c.listing);
  // Checked in every case, rewritten or not. The copy gets its own owner and permissions, so a
  // change made through a link could show in the private file's mode even with its data intact.
  EXPECT_EQ(disk->data("private"), SECRET);
  EXPECT_EQ(disk->permissions("private"), 0600U);
  // A refusal of CONFIG.SYS itself has no contents to compare: a fifo, a socket or a directory
  // stands there, and reading a fifo without a writer would block.
  if (c.rewritten) {
    EXPECT_EQ(disk->data("CONFIG.SYS"), REWRITTEN);
    EXPECT_EQ(disk->data("CONFIG.snt"), ORIGINAL);
  } else if (c.message.rfind(".\\CONFIG.tp1", 0) == 0) {
    // Refused at the temporary name: CONFIG.SYS still reads its data.
    EXPECT_EQ(disk->data("CONFIG.SYS"), ORIGINAL);
  }
}

const NameCase CASES[] = {
    {"LeftoverCopy", {{Make::leftover, "CONFIG.tp1"}}, "", "CONFIG.SYS CONFIG.snt private", true},
    {"SymbolicLinkToAPrivateFile",
     {{Make::symbolic_link, "CONFIG.tp1", "private"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 private",
     false},
    {"DanglingSymbolicLink",
     {{Make::symbolic_link, "CONFIG.tp1", "nowhere"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 private",
     false},
    {"SymbolicLinkToTheConfigurationFile",
     {{Make::symbolic_link, "CONFIG.tp1", "CONFIG.SYS"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 private",
     false},
    {"HardLinkToAPrivateFile",
     {{Make::hard_link, "CONFIG.tp1", "private"}},
     "",
     "CONFIG.SYS CONFIG.snt private",
     true},
    {"HardLinkToTheConfigurationFile",
     {{Make::hard_link, "CONFIG.tp1", "CONFIG.SYS"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 private",
     false},
    {"Fifo", {{Make::fifo, "CONFIG.tp1"}}, "", "CONFIG.SYS CONFIG.snt private", true},
    {"Directory",
     {{Make::directory, "CONFIG.tp1"}},
     ".\\CONFIG.tp1: Is a directory\n",
     "CONFIG.SYS CONFIG.tp1 private",
     false},
    {"ConfigurationFileALinkToTheTemporaryName",
     {{Make::move, "CONFIG.SYS", "CONFIG.tp1"}, {Make::symbolic_link, "CONFIG.SYS", "CONFIG.tp1"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 private",
     false},
    {"ConfigurationFileReachesTheTemporaryNameThroughAChain",
     {{Make::move, "CONFIG.SYS", "CONFIG.tp1"},
      {Make::symbolic_link, "middle", "CONFIG.tp1"},
      {Make::symbolic_link, "CONFIG.SYS", "middle"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 middle private",
     false},
    {"ConfigurationFileReachesTheTemporaryNameSpeltAnotherWay",
     {{Make::move, "CONFIG.SYS", "CONFIG.tp1"},
      {Make::directory, "sub"},
      {Make::symbolic_link, "CONFIG.SYS", "sub/../CONFIG.tp1"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 private sub",
     false,
     true},
    {"ConfigurationFileALinkToAnotherNameOfTheTemporaryFile",
     {{Make::move, "CONFIG.SYS", "real"},
      {Make::hard_link, "CONFIG.tp1", "real"},
      {Make::symbolic_link, "CONFIG.SYS", "real"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 private real",
     false},
    {"ConfigurationFileReachesItsFileThroughALinkToTheDirectory",
     {{Make::move, "CONFIG.SYS", "REAL.SYS"},
      {Make::symbolic_link, "CONFIG.tp1", "."},
      {Make::symbolic_link, "CONFIG.SYS", "CONFIG.tp1/REAL.SYS"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 REAL.SYS private",
     false,
     true},
    {"ConfigurationFileReachesItsFileThroughALinkToASubdirectory",
     {{Make::directory, "sub"},
      {Make::move, "CONFIG.SYS", "sub/REAL.SYS"},
      {Make::symbolic_link, "CONFIG.tp1", "sub"},
      {Make::symbolic_link, "CONFIG.SYS", "CONFIG.tp1/REAL.SYS"}},
     ".\\CONFIG.tp1: File exists\n",
     "CONFIG.SYS CONFIG.tp1 private sub",
     false,
     true},
    {"FifoAsConfigurationFile",
     {{Make::remove, "CONFIG.SYS"}, {Make::fifo, "CONFIG.SYS"}},
     ".\\CONFIG.SYS: Not a regular file\n",
     "CONFIG.SYS private",
     false},
    {"SocketAsConfigurationFile",
     {{Make::remove, "CONFIG.SYS"}, {Make::socket, "CONFIG.SYS"}},
     ".\\CONFIG.SYS: Not a regular file\n",
     "CONFIG.SYS private",
     false},
    {"DirectoryAsConfigurationFile",
     {{Make::remove, "CONFIG.SYS"}, {Make::directory, "CONFIG.SYS"}},
     ".\\CONFIG.SYS: Is a directory\n",
     "CONFIG.SYS private",
     false},
};

// 17 cases times two disks give 34 tests, of which the three real_only ones skip on the double.
INSTANTIATE_TEST_SUITE_P(ConfigTz, AtTheRewritesPaths,
                         ::testing::Combine(::testing::ValuesIn(CASES), ::testing::Bool()),
                         [](const auto& info) {
                           // Gives names such as FifoOnLinux and FifoOnTheDouble. A case name must
                           // therefore be unique and hold just letters, digits and underscores, as
                           // GoogleTest demands of parameter names.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "OnLinux" : "OnTheDouble");
                         });

}  // namespace
}  // namespace tarnvale
