// tarnvale_test_server: a daytime server for tests, demos and benchmarks.
// Only ever listens on 127.0.0.1.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/server/daytime_server.h"

namespace {

using tarnvale::testing::ServeMode;
using tarnvale::testing::ServerPlan;

// A negative timeout makes poll wait without end, so the server sits idle until a client comes.
constexpr int NO_ACCEPT_LIMIT = -1;

const char USAGE[] =
    "usage: tarnvale_test_server [--port N] [--count N] [--background]\n"
    "         [--mode send|split|close|silent] [--split-at N] [--pause-ms N]\n"
    "         [--reply TEXT | --reply-file FILE]\n"
    "Serves --count connections (0: until killed) on 127.0.0.1, port 13 by default.\n"
    "With --background it returns once it listens.\n";

// The defaults serve one connection on port 13 in send mode, with an empty reply unless one is
// given.
struct Settings {
  ServerPlan plan;
  int port = 13;
  long count = 1;
  bool background = false;
};

// Leaves mode as it was when no name matches; the match is exact, including case.
bool parse_mode(const char* text, ServeMode& mode) {
  const struct {
    const char* name;
    ServeMode mode;
  } modes[] = {{"send", ServeMode::send},
               {"split", ServeMode::split},
               {"close", ServeMode::close},
               {"silent", ServeMode::silent}};
  for (const auto& entry : modes) {
    if (std::strcmp(text, entry.name) == 0) {
      mode = entry.mode;
      return true;
    }
  }
  return false;
}

// Fills settings from left to right, so a repeated option keeps its last value, and --reply and
// --reply-file overwrite each other. After a false return, settings may be partly filled, and main
// then only prints the usage text.
bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--background") {
      settings.background = true;
      continue;
    }
    // Every option but --background takes the next argument as its value, whatever it looks like,
    // so one that comes last is refused.
    if (i + 1 >= argc) {
      return false;
    }
    const char* value = argv[++i];
    if (option == "--port") {
      settings.port = std::atoi(value);
    } else if (option == "--count") {
      settings.count = std::atol(value);
    } else if (option == "--mode") {
      if (!parse_mode(value, settings.plan.mode)) {
        return false;
      }
    } else if (option == "--split-at") {
      settings.plan.split_at = static_cast<std::size_t>(std::atol(value));
    } else if (option == "--pause-ms") {
      settings.plan.pause_milliseconds = std::atoi(value);
    } else if (option == "--reply") {
      settings.plan.reply = value;
    } else if (option == "--reply-file") {
      // Binary mode keeps the file's bytes as they are, line ends included.
      std::ifstream in(value, std::ios::binary);
      if (!in) {
        return false;
      }
      settings.plan.reply.assign(std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>());
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const int listener =
      tarnvale::testing::listen_on_loopback(static_cast<std::uint16_t>(settings.port));
  if (listener < 0) {
    std::perror("tarnvale_test_server: listen on 127.0.0.1");
    return 1;
  }
  // Going to the background after listening means that the caller gets its prompt back once
  // clients can already connect. The child inherits the listener, and the two 1s keep the working
  // directory and the standard streams.
  if (settings.background && daemon(1, 1) != 0) {
    std::perror("tarnvale_test_server: background");
    return 1;
  }
  // Connections are served one at a time, so a silent one keeps later clients waiting in the
  // backlog until it ends.
  for (long served = 0; settings.count == 0 || served < settings.count; ++served) {
    tarnvale::testing::serve_one(listener, settings.plan, NO_ACCEPT_LIMIT);
  }
  close(listener);
  return 0;
}
