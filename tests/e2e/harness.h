// Runs the real tarnvale binary against the test server on 127.0.0.1:13.
// Only ever inside a private user and network namespace (see e2e_main.cpp).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/daytime_server.h"

namespace tarnvale::testing {

struct BinaryRun {
  int status = -1;  // exit status, or -1 when it did not exit by itself
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
  double seconds = 0;
};

enum class Output {
  separate,     // standard output and error each to its own file
  one_file,     // both to one file, as `>log 2>&1` does; read back as `out`
  closed_pipe,  // standard output a pipe nobody reads any more
};

struct RunSettings {
  std::vector<std::string> environment;
  std::string directory = ".";
  Output output = Output::separate;
  int limit_seconds = 90;  // then SIGKILL
  // Run under `strace -f -qq` with these arguments first.
  std::vector<std::string> strace;
  // Run without capabilities, as a user without the right to pass over
  // file permissions would.
  bool without_capabilities = false;
};

// A run in progress.
struct StartedRun {
  pid_t pid = -1;
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  double started = 0;
  int limit_seconds = 0;
};

StartedRun start_tarnvale(const std::vector<std::string>& arguments, const RunSettings& settings);
BinaryRun finish_tarnvale(StartedRun& run);

// Runs tarnvale with `arguments` in `directory`, with exactly `environment`
// (plus the sanitizers' own settings, when the test run has them).
BinaryRun run_tarnvale(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {},
                       const std::string& directory = ".");
BinaryRun run_tarnvale(const std::vector<std::string>& arguments, const RunSettings& settings);

// Runs a helper program to its end, its output thrown away; its exit status,
// or -1.
int run_program(const std::vector<std::string>& argv, int limit_seconds = 30);

// Serves `count` connections on 127.0.0.1:13 in the background while it
// lives, one after another.
class ServerThread {
 public:
  explicit ServerThread(ServerPlan plan, int count = 1);
  ~ServerThread();
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;
  bool listening() const { return listener_ >= 0; }

 private:
  int listener_;
  std::thread thread_;
};

// Why a test that needs `what` cannot run here, or empty when it can. Under
// CI (TARNVALE_REQUIRE_ALL=1) a missing tool fails the test instead.
std::string missing_tool(const std::vector<std::string>& programs, bool needs_fuse);
bool everything_required();
// Whether the program runs under qemu-user, where strace also counts the
// emulator's own calls.
bool under_emulator();

// A fresh FAT image of `mebibytes` mounted through FUSE (fusefat) in the
// working directory while it lives.
class FatMount {
 public:
  explicit FatMount(int mebibytes = 8);
  ~FatMount();
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t server_ = -1;
  bool mounted_ = false;
};

}  // namespace tarnvale::testing

// Skips the test, with the reason, where a tool it needs is missing (fails
// it instead under CI).
#define TARNVALE_REQUIRE(programs, needs_fuse)                                         \
  if (const std::string why = ::tarnvale::testing::missing_tool(programs, needs_fuse); \
      !why.empty()) {                                                                  \
    if (::tarnvale::testing::everything_required()) {                                  \
      FAIL() << why;                                                                   \
    }                                                                                  \
    GTEST_SKIP() << why;                                                               \
  }
