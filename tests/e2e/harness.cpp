/*
 * Starts the program under test and its helpers as child processes, collects what they wrote and
 * how they ended, and provides the server and the FAT mount the tests need. A run has two halves:
 * the start builds the command line and environment, forks and returns at once, and the finish
 * waits, reads the output files back and clears the handle; run_tarnvale joins the two. Waits for
 * children share one polling loop that kills a child over its limit. Server and mount live as long
 * as their objects, whose destructors stop the thread or process behind them.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tarnvale::testing {

namespace {

constexpr int ACCEPT_LIMIT_MILLISECONDS = 60000;
constexpr int MOUNT_LIMIT_MILLISECONDS = 10000;
// A run gets only the environment it is given, so these have to be copied over by name.
constexpr const char* PASSED_THROUGH[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// Uses the steady clock, so that limits and durations do not depend on changes to the system's
// date.
double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Uses the file up: it is closed here, which also deletes a temporary file. A null file, as when
// standard error had none of its own, gives an empty text.
std::string read_all(std::FILE* file) {
  std::string text;
  if (file == nullptr) {
    return text;
  }
  // The child wrote through the same open file, so the shared position stands at the end of its
  // output.
  std::rewind(file);
  char block[4096];
  std::size_t count = 0;
  while ((count = std::fread(block, 1, sizeof(block), file)) > 0) {
    text.append(block, count);
  }
  std::fclose(file);
  return text;
}

// The sanitizers' settings of the test run; under strace without the leak
// check, which cannot work in a traced process.
std::vector<std::string> with_sanitizer_settings(std::vector<std::string> environment,
                                                 bool traced) {
  for (const char* name : PASSED_THROUGH) {
    if (const char* value = std::getenv(name)) {
      const bool asan = std::strcmp(name, "ASAN_OPTIONS") == 0;
      // Appended last, because the later of two settings of the same option wins.
      environment.push_back(std::string(name) + "=" + value +
                            (traced && asan ? ":detect_leaks=0" : ""));
    }
  }
  return environment;
}

// The result points into `texts`, which must outlive it and stay unchanged. The closing null
// pointer is what exec needs to find the end.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Waits for the child, killing it when it overruns the limit.
int wait_with_limit(pid_t child, double started, int limit_seconds) {
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    // Looked at every 2 ms. A child killed here is then reaped by a blocking wait, and its status
    // shows SIGKILL.
    if (now_seconds() - started > limit_seconds) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return status;
    }
    ::usleep(2000);
  }
  return status;
}

// The program's full path in the usual places, or empty.
std::string find_program(const std::string& program) {
  // A fixed list instead of PATH; the first executable match wins.
  for (const char* directory : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/", "/usr/local/bin/"}) {
    const std::string candidate = directory + program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

// Runs argv[0], which must be a path, since execv does not search for it. A negative `out` or
// `err` leaves that stream as it is. The pointers are made before the fork because another thread
// may hold the allocator's lock at that moment, and the child would wait for it for ever. Status
// 127 means that the program could not be started.
pid_t spawn(std::vector<std::string> argv, int out, int err) {
  std::vector<char*> pointers = pointers_to(argv);
  const pid_t child = ::fork();
  if (child == 0) {
    if ((out >= 0 && ::dup2(out, 1) < 0) || (err >= 0 && ::dup2(err, 2) < 0)) {
      ::_exit(127);
    }
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  return child;
}

// The emulator a cross build runs its programs through, word by word.
std::vector<std::string> emulator_words() {
  // A '|' separates the words: "qemu-arm|-L|/lib/arm" gives three. An empty setting gives none,
  // and the program is then run directly.
  std::vector<std::string> words;
  std::string word;
  for (const char c : std::string(TARNVALE_EMULATOR)) {
    if (c == '|') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) {
    words.push_back(word);
  }
  if (!words.empty() && words[0].find('/') == std::string::npos) {
    words[0] = find_program(words[0]);
  }
  return words;
}

}  // namespace

// Builds one command line in which each program starts the next: setpriv, strace, the emulator,
// then the binary with its arguments. The first three appear only when asked for.
StartedRun start_tarnvale(const std::vector<std::string>& arguments, const RunSettings& settings) {
  std::vector<std::string> argv_texts;
  if (settings.without_capabilities) {
    // Root regains its capabilities at each exec from the bounding and inheritable sets, so both
    // have to be emptied. Standing first, this covers strace and all that follows.
    argv_texts = {find_program("setpriv"), "--bounding-set=-all", "--inh-caps=-all"};
  }
  if (!settings.strace.empty()) {
    argv_texts.insert(argv_texts.end(), {find_program("strace"), "-f", "-qq"});
    argv_texts.insert(argv_texts.end(), settings.strace.begin(), settings.strace.end());
  }
  const std::vector<std::string> emulator = emulator_words();
  argv_texts.insert(argv_texts.end(), emulator.begin(), emulator.end());
  argv_texts.push_back(TARNVALE_BINARY);
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts =
      with_sanitizer_settings(settings.environment, !settings.strace.empty());
  // Taken only now that both lists are complete; a later insertion could move the strings and
  // leave these pointers dangling.
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(env_texts);
  StartedRun run;
  run.out = std::tmpfile();
  run.err = settings.output == Output::separate ? std::tmpfile() : nullptr;
  int pipe_ends[2] = {-1, -1};
  if (settings.output == Output::closed_pipe && ::pipe(pipe_ends) != 0) {
    std::abort();
  }
  run.started = now_seconds();
  run.limit_seconds = settings.limit_seconds;
  run.pid = ::fork();
  if (run.pid == 0) {
    const int out = settings.output == Output::closed_pipe ? pipe_ends[1] : fileno(run.out);
    // When not separate, standard error goes to run.out. With one_file both descriptors then share
    // one file position, so the streams follow each other instead of overwriting.
    const int err = settings.output == Output::separate ? fileno(run.err) : fileno(run.out);
    // The directory changes before the exec, so a relative program path would be looked up in
    // settings.directory.
    if (::chdir(settings.directory.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
      ::_exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (settings.output == Output::closed_pipe) {
    ::close(pipe_ends[0]);  // the reader is gone before a byte is written
    ::close(pipe_ends[1]);
  }
  return run;
}

BinaryRun finish_tarnvale(StartedRun& started) {
  BinaryRun run;
  const int status = wait_with_limit(started.pid, started.started, started.limit_seconds);
  // A run ended by a signal, the harness's own SIGKILL included, has status -1 and the signal's
  // number in `signal`.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.seconds = now_seconds() - started.started;
  run.out = read_all(started.out);
  run.err = read_all(started.err);
  // The files are closed and the child is reaped, so the handle must not keep referring to them.
  started = StartedRun{};
  return run;
}

BinaryRun run_tarnvale(const std::vector<std::string>& arguments, const RunSettings& settings) {
  StartedRun started = start_tarnvale(arguments, settings);
  return finish_tarnvale(started);
}

BinaryRun run_tarnvale(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, const std::string& directory) {
  RunSettings settings;
  settings.environment = environment;
  settings.directory = directory;
  return run_tarnvale(arguments, settings);
}

int run_program(const std::vector<std::string>& argv, int limit_seconds) {
  std::vector<std::string> resolved = argv;
  resolved[0] = find_program(argv[0]);
  const double started = now_seconds();
  // Closed on exec, while the copies made as descriptors 1 and 2 stay open in the helper.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = spawn(resolved, quiet, quiet);
  ::close(quiet);
  const int status = wait_with_limit(child, started, limit_seconds);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The socket listens before the constructor returns, so a client started next can connect even if
// the thread has not yet reached its accept. Where listening fails, no thread is started and
// listening() tells the caller.
ServerThread::ServerThread(ServerPlan plan, int count) : listener_(listen_on_loopback(13)) {
  if (listener_ >= 0) {
    thread_ = std::thread([listener = listener_, plan = std::move(plan), count] {
      for (int served = 0; served < count; ++served) {
        // A false result ends the thread early, with the remaining connections unserved.
        if (!serve_one(listener, plan, ACCEPT_LIMIT_MILLISECONDS)) {
          return;
        }
      }
    });
  }
}

ServerThread::~ServerThread() {
  if (listener_ >= 0) {
    // Wakes an accept that no client will ever reach.
    ::shutdown(listener_, SHUT_RDWR);
    // Joined before the close, so that the thread cannot use a descriptor number that has been
    // given to another file.
    thread_.join();
    ::close(listener_);
  }
}

bool under_emulator() {
  return TARNVALE_EMULATED != 0;
}

bool everything_required() {
  const char* required = std::getenv("TARNVALE_REQUIRE_ALL");
  return required != nullptr && std::strcmp(required, "1") == 0;
}

// Names the first thing missing; TARNVALE_REQUIRE turns a non-empty answer into a skip or a
// failure.
std::string missing_tool(const std::vector<std::string>& programs, bool needs_fuse) {
  for (const std::string& program : programs) {
    if (find_program(program).empty()) {
      return "needs " + program + " (tests/install-deps installs it)";
    }
  }
  if (needs_fuse && ::access("/dev/fuse", R_OK | W_OK) != 0) {
    return "needs /dev/fuse";
  }
  return "";
}

FatMount::FatMount(int mebibytes) : path_("fat") {
  const std::string image = "fat.img";
  // Both names are relative and must not exist yet. mkfs.vfat counts in blocks of 1024 bytes, so 8
  // mebibytes are 8192 blocks. A failure leaves mounted() false.
  if (::mkdir(path_.c_str(), 0755) != 0 ||
      run_program({"mkfs.vfat", "-C", image, std::to_string(mebibytes * 1024)}) != 0) {
    return;
  }
  const int quiet = ::open("/dev/null", O_WRONLY);
  // With -f the server stays in the foreground, so this process id is the one the destructor has
  // to stop.
  server_ = spawn({find_program("fusefat"), "-f", "-o", "rw+", image, path_}, quiet, quiet);
  ::close(quiet);
  struct stat parent {};
  struct stat mount_point {};
  for (int waited = 0; waited < MOUNT_LIMIT_MILLISECONDS; waited += 10) {
    // Until the mount is in place, the directory lies on the same device as its parent; a
    // differing device number shows that it is ready.
    if (::stat(".", &parent) == 0 && ::stat(path_.c_str(), &mount_point) == 0 &&
        parent.st_dev != mount_point.st_dev) {
      mounted_ = true;
      return;
    }
    ::usleep(10000);
  }
}

// Detaches the mount first, then ends its server, which is killed if it has not gone after 5
// seconds. The path is relative, so the current directory must be the one the mount was made in.
FatMount::~FatMount() {
  ::umount2(path_.c_str(), MNT_DETACH);
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    wait_with_limit(server_, now_seconds(), 5);
  }
}

}  // namespace tarnvale::testing
