// What the rewrite's tests share: a run on the double with CONFIG.SYS in
// the working directory, the texts it rewrites, and the faults of a run.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "tests/support.h"
#include "tzconfig/config_tz.h"

namespace tarnvale::testing {

// Runs the rewrite with CONFIG.SYS in the working directory; returns stderr.
inline std::string rewrite(FakePlatform& platform, const char* tz = "PST") {
  if (platform.process.environment_entries.empty()) {
    platform.process.environment_entries = {"SYSTEM_INI=."};
  }
  MemoryStream err;
  update_config_tz(platform.files, platform.process, tz, err.file());
  return err.text();
}

// The messages of an outcome, as its one reporter writes them.
inline std::string rewrite_text(const RewriteOutcome& outcome) {
  MemoryStream err;
  report_rewrite(err.file(), outcome);
  return err.text();
}

// The same run, with what the rewrite came to; what it wrote is what the
// reporter makes of that.
inline RewriteOutcome rewrite_outcome(FakePlatform& platform, const char* tz = "PST") {
  platform.process.environment_entries = {"SYSTEM_INI=."};
  MemoryStream err;
  const RewriteOutcome outcome = update_config_tz(platform.files, platform.process, tz, err.file());
  EXPECT_EQ(err.text(), rewrite_text(outcome));
  return outcome;
}

// A FAT file system: no hard links, no Unix modes, every file 0700.
inline void make_fat(FakeFiles& files) {
  files.hard_links = false;
  files.unix_modes = false;
  files.created_permissions = 0700;
}

inline const std::string ORIGINAL =
    "REM keep\r\nSET TZ=OLD\r\n" + std::string(600000, 'r') + "\r\n";
inline const std::string REWRITTEN =
    "REM keep\r\nSET TZ=PST\r\n" + std::string(600000, 'r') + "\r\n";
inline const std::string EDITED = "REM another program's save\r\nSET TZ=EST\r\n";

// The file operations of a run, in order, as its log names them.
inline std::vector<std::string> operations_of(const FakePlatform& platform) {
  std::vector<std::string> operations;
  for (const std::string& call : platform.log.calls) {
    if (call.find("_signals") == std::string::npos) {
      operations.push_back(call);
    }
  }
  return operations;
}

// The fault that makes the k-th (from 1) of these operations fail.
inline testing::Fault fault_at(const std::vector<std::string>& operations, std::size_t k,
                               ErrorCode error) {
  const std::string& call = operations[k - 1];
  const auto occurrence =
      std::count(operations.begin(), operations.begin() + static_cast<std::ptrdiff_t>(k), call);
  return {call, static_cast<int>(occurrence), error};
}

// Every fault the run can meet, one at a time: each file operation of a
// run without faults, failing in its turn with `error`.
inline std::vector<testing::Fault> each_single_fault(void (*arrange)(FakeFiles&), ErrorCode error) {
  FakePlatform uncrashed;
  arrange(uncrashed.files);
  rewrite(uncrashed);
  const std::vector<std::string> operations = operations_of(uncrashed);
  std::vector<testing::Fault> faults;
  for (std::size_t k = 1; k <= operations.size(); ++k) {
    faults.push_back(fault_at(operations, k, error));
  }
  return faults;
}

inline std::string described(const testing::Fault& fault) {
  return fault.call + " #" + std::to_string(fault.occurrence);
}

}  // namespace tarnvale::testing
