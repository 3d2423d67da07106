// The calls the doubles saw, in order, one entry each.
#pragma once

#include <string>
#include <vector>

namespace tarnvale::testing {

struct CallLog {
  std::vector<std::string> calls;
  void add(const std::string& entry) { calls.push_back(entry); }
  // The entries that start with `prefix`.
  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> matching;
    for (const std::string& call : calls) {
      if (call.rfind(prefix, 0) == 0) {
        matching.push_back(call);
      }
    }
    return matching;
  }
};

}  // namespace tarnvale::testing
