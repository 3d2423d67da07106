// The whole rewrite of CONFIG.SYS on the in-memory double: a fuzzed text and
// TZ string, a file system with or without hard links and Unix modes, maybe
// a backup or a leftover copy already there, one failing call and a crash
// after any operation. For every disk the crash may leave (durable data and
// names only), and after one more run without faults:
//  - CONFIG.SYS is the original or the complete rewrite;
//  - a backup this run completed holds the original, and a completed
//    rewrite leaves it;
//  - no temporary file survives the next run;
//  - with hard links the next run completes the rewrite with the original as
//    the backup; without them it does so where the backup is a complete copy
//    with the original's time, and is blocked by any other backup;
//  - no run removes or changes a backup it did not make.
//
// Input: flags (bit 0 no hard links, bit 1 no Unix modes, bit 2 a backup
// there, bit 3 a leftover copy there), the failing call, its occurrence,
// the crash point (0: none), the TZ string's length, the string, the text.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/model/dos_text_model.h"
#include "tests/support.h"
#include "tzconfig/config_tz.h"

namespace {

using tarnvale::fuzzing::check;
using tarnvale::testing::FakeDisk;
using tarnvale::testing::FakePlatform;

constexpr std::size_t HEADER = 5;
constexpr std::size_t TZ_LIMIT = 131;
constexpr std::size_t TEXT_LIMIT = 4096;
const char* const CALLS[] = {"open_for_reading",
                             "status_of_file",
                             "status_of_name",
                             "status_of_target",
                             "resolves_through",
                             "create_exclusive",
                             "read",
                             "write",
                             "set_owner",
                             "set_permissions",
                             "sync",
                             "close",
                             "link",
                             "rewind",
                             "sync_directory_of",
                             "replace",
                             "DosDelete",
                             "set_modified_time",
                             "open_name_for_reading"};
const int ERRORS[] = {EIO, ENOSPC, EACCES, EPERM, EROFS, EDQUOT};
const std::string EARLIER_BACKUP = "an earlier backup\r\n";

void rewrite(FakePlatform& platform, const std::string& tz) {
  tarnvale::testing::MemoryStream err;
  tarnvale::update_config_tz(platform.files, platform.process, tz.c_str(), err.file());
}

bool is_prefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HEADER) {
    return 0;
  }
  const std::uint8_t flags = data[0];
  const bool hard_links = (flags & 1U) == 0;
  const bool unix_modes = (flags & 2U) == 0;
  const bool backup_there = (flags & 4U) != 0;
  const bool leftover_there = (flags & 8U) != 0;
  const std::size_t call = data[1] % (sizeof(CALLS) / sizeof(CALLS[0]) + 1);
  const int occurrence = data[2] % 8 + 1;
  const int crash_after = data[3];
  const std::size_t tz_length = std::min<std::size_t>(data[4], size - HEADER);
  std::string tz(reinterpret_cast<const char*>(data + HEADER), tz_length);
  tz = tz.substr(0, std::min(tz.find('\0'), TZ_LIMIT));
  if (tz.empty()) {
    tz = "PST";
  }
  const std::string original(reinterpret_cast<const char*>(data + HEADER + tz_length),
                             std::min(size - HEADER - tz_length, TEXT_LIMIT));
  const std::string rewritten = tarnvale::model::rewritten(original, tz);

  FakePlatform platform;
  platform.process.environment_entries = {"SYSTEM_INI=."};
  platform.files.hard_links = hard_links;
  platform.files.unix_modes = unix_modes;
  platform.files.created_permissions = unix_modes ? 0600 : 0700;
  platform.files.put("CONFIG.SYS", original, unix_modes ? 0644 : 0700);
  if (backup_there) {
    platform.files.put("CONFIG.snt", EARLIER_BACKUP);
  }
  if (leftover_there) {
    platform.files.put("CONFIG.tp1", "half a copy");
  }
  if (call > 0) {
    platform.files.faults = {{CALLS[call - 1], occurrence, ERRORS[data[2] % 6]}};
  }
  platform.files.crash_after = crash_after;
  rewrite(platform, tz);
  // The backup step succeeded when the run went on to its directory sync.
  const int completed = platform.files.operation_number("sync_directory_of") - 1;
  const bool backup_done = completed > 0 && (crash_after == 0 || crash_after >= completed);

  for (const FakeDisk& disk : platform.files.crash_outcomes()) {
    FakePlatform after;
    after.process.environment_entries = {"SYSTEM_INI=."};
    after.files.hard_links = hard_links;
    after.files.unix_modes = unix_modes;
    after.files.created_permissions = platform.files.created_permissions;
    after.files.restart_on(disk);
    const std::string config = after.files.data("CONFIG.SYS");
    const bool backed_up = after.files.exists("CONFIG.snt");
    const std::string backup = after.files.data("CONFIG.snt");
    const bool complete_copy =
        !hard_links && backed_up && backup == original && config == original &&
        after.files.names["CONFIG.snt"]->modified == after.files.names["CONFIG.SYS"]->modified &&
        after.files.names["CONFIG.snt"]->modified_nanoseconds ==
            after.files.names["CONFIG.SYS"]->modified_nanoseconds;
    check(config == original || config == rewritten, "CONFIG.SYS whole");
    if (backup_there) {
      check(backup == EARLIER_BACKUP, "an earlier backup stays as it was");
      check(config == original, "an earlier backup blocks the rewrite");
    } else if (backed_up) {
      check(backup_done ? backup == original : is_prefix(backup, original),
            "this run's backup is the original, or on its way");
    }
    if (config != original) {
      check(backed_up && backup == (backup_there ? EARLIER_BACKUP : original),
            "a completed rewrite leaves the backup");
    }

    rewrite(after, tz);
    check(!after.files.exists("CONFIG.tp1"), "no temporary file after the next run");
    const std::string config_next = after.files.data("CONFIG.SYS");
    const std::string backup_next = after.files.data("CONFIG.snt");
    if (backup_there) {
      check(config_next == original && backup_next == EARLIER_BACKUP,
            "the next run leaves an earlier backup and the file alone");
    } else if (hard_links || !backed_up || complete_copy) {
      check(config_next == rewritten && backup_next == original,
            "the next run completes the rewrite with the original as the backup");
    } else {
      check(config_next == config && backup_next == backup,
            "the next run is blocked by a backup that is no complete copy");
    }
  }
  return 0;
}
