#include "tests/e2e/harness.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarnvale::testing {

namespace {

constexpr int RUN_LIMIT_SECONDS = 90;
constexpr int ACCEPT_LIMIT_MILLISECONDS = 60000;
constexpr const char* PASSED_THROUGH[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

std::string read_all(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[4096];
  std::size_t count = 0;
  while ((count = std::fread(block, 1, sizeof(block), file)) > 0) {
    text.append(block, count);
  }
  std::fclose(file);
  return text;
}

std::vector<std::string> with_sanitizer_settings(std::vector<std::string> environment) {
  for (const char* name : PASSED_THROUGH) {
    if (const char* value = std::getenv(name)) {
      environment.push_back(std::string(name) + "=" + value);
    }
  }
  return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Waits for the child, killing it when it overruns the limit.
int wait_with_limit(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_LIMIT_SECONDS);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    ::usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

BinaryRun run_tarnvale(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, const std::string& directory) {
  std::vector<std::string> argv_texts{TARNVALE_BINARY};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts = with_sanitizer_settings(environment);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(env_texts);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0 || ::dup2(fileno(out), 1) < 0 ||
        ::dup2(fileno(err), 2) < 0) {
      ::_exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  BinaryRun run;
  run.status = wait_with_limit(child);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.out = read_all(out);
  run.err = read_all(err);
  return run;
}

ServerThread::ServerThread(ServerPlan plan) : listener_(listen_on_loopback(13)) {
  if (listener_ >= 0) {
    thread_ = std::thread([listener = listener_, plan = std::move(plan)] {
      serve_one(listener, plan, ACCEPT_LIMIT_MILLISECONDS);
    });
  }
}

ServerThread::~ServerThread() {
  if (listener_ >= 0) {
    // Wakes an accept that no client will ever reach.
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
}

}  // namespace tarnvale::testing
