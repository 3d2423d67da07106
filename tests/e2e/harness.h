// Runs the real tarnvale binary against the test server on 127.0.0.1:13.
// Only ever inside a private user and network namespace (see e2e_main.cpp).
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/daytime_server.h"

namespace tarnvale::testing {

struct BinaryRun {
  int status = -1;  // exit status, or -1 when it did not exit by itself
  std::string out;
  std::string err;
  double seconds = 0;
};

// Runs tarnvale with `arguments` in `directory`, with exactly `environment`
// (plus the sanitizers' own settings, when the test run has them).
BinaryRun run_tarnvale(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {},
                       const std::string& directory = ".");

// Serves one connection on 127.0.0.1:13 in the background while it lives.
class ServerThread {
 public:
  explicit ServerThread(ServerPlan plan);
  ~ServerThread();
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;
  bool listening() const { return listener_ >= 0; }

 private:
  int listener_;
  std::thread thread_;
};

}  // namespace tarnvale::testing
