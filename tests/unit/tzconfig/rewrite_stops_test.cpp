// What stops a rewrite, as values, and the one reporter of its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/tzconfig/rewrite_fixture.h"

namespace tarnvale {
namespace {

using namespace testing;  // the doubles and the rewrite's fixture

// What each stop is, besides its text: the refusals and the undo's failures
// as values.
struct OutcomeCase {
  const char* name;
  void (*arrange)(FakeFiles&);
  Stop stop;
  // GO_ON where the undo had no failure to report, whether it removed the name or had nothing to
  // remove.
  Stop backup_removal;
  Stop temporary_removal;
  std::string message;
};

class TheOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(TheOutcome, SaysWhatStoppedTheRewrite) {
  const OutcomeCase& c = GetParam();
  FakePlatform platform;
  platform.files.put("CONFIG.SYS", ORIGINAL);
  c.arrange(platform.files);
  const RewriteOutcome outcome = rewrite_outcome(platform);
  // The three stops are compared field by field, so a failure filed under the wrong step or
  // subject shows even where the message would read the same.
  for (const auto& [got, expected] :
       {std::pair{outcome.stop, c.stop}, std::pair{outcome.backup_removal, c.backup_removal},
        std::pair{outcome.temporary_removal, c.temporary_removal}}) {
    EXPECT_EQ(got.refusal, expected.refusal);
    EXPECT_EQ(got.error, expected.error);
    EXPECT_EQ(got.subject, expected.subject);
  }
  EXPECT_EQ(rewrite_text(outcome), c.message);
  // A refusal over an existing backup has no text and so must not count as failed, though its stop
  // is set.
  EXPECT_EQ(rewrite_failed(outcome), !c.message.empty());
  // The paths are set before the directory is opened or locked, so they hold even in the cases
  // that stop at the lock.
  EXPECT_STREQ(outcome.paths.configuration.text, ".\\CONFIG.SYS");
  EXPECT_STREQ(outcome.paths.temporary.text, ".\\CONFIG.tp1");
  EXPECT_STREQ(outcome.paths.backup.text, ".\\CONFIG.snt");
}

INSTANTIATE_TEST_SUITE_P(
    RewriteStops, TheOutcome,
    ::testing::Values(
        OutcomeCase{"Completed", [](FakeFiles&) {}, GO_ON, GO_ON, GO_ON, ""},
        OutcomeCase{"ABackupInTheWayIsASilentRefusal",
                    [](FakeFiles& f) { f.put("CONFIG.snt", "earlier\r\n"); },
                    refused(Refusal::backup_present), GO_ON, GO_ON, ""},
        OutcomeCase{"ALeftoverWithoutTheLock",
                    [](FakeFiles& f) {
                      // The lock fails before the temporary name is looked at, so the leftover
                      // plays no part and the lock's error is reported under CONFIG.SYS.
                      f.directory_locks = false;
                      f.put("CONFIG.tp1", "another run's copy");
                    },
                    failed(Subject::configuration, ENOLCK), GO_ON, GO_ON,
                    ".\\CONFIG.SYS: No locks available\n"},
        OutcomeCase{"AnotherProgramsSave",
                    [](FakeFiles& f) {
                      // The edit lands after CONFIG.SYS was opened and noted but before the
                      // rename, which must then not replace the edited file.
                      f.intrusions = {{"sync CONFIG.tp1", 1, [](FakeFiles& files) {
                                         files.write_in_place("CONFIG.SYS", EDITED);
                                       }}};
                    },
                    refused(Refusal::changed_during_rewrite), GO_ON, GO_ON,
                    ".\\CONFIG.SYS: Changed during the rewrite\n"},
        OutcomeCase{"TheRenameAndBothRemovalsFail",
                    [](FakeFiles& f) {
                      // The undo tries the temporary name even after the backup's removal fails,
                      // and each error has its own field, so the text has three lines: the
                      // rename's, the backup's, the temporary's.
                      f.faults = {{"replace", 1, EIO},
                                  {"DosDelete CONFIG.snt", 1, EROFS},
                                  {"DosDelete CONFIG.tp1", 1, EACCES}};
                    },
                    failed(Subject::configuration, EIO), failed(Subject::backup, EROFS),
                    failed(Subject::temporary, EACCES),
                    ".\\CONFIG.SYS: Input/output error\n.\\CONFIG.snt: Read-only file "
                    "system\n.\\CONFIG.tp1: Permission denied\n"},
        OutcomeCase{"TheLockHeldElsewhere", [](FakeFiles& f) { f.locked_elsewhere = {"."}; },
                    failed(Subject::configuration, LOCK_BUSY), GO_ON, GO_ON,
                    ".\\CONFIG.SYS: Resource temporarily unavailable\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvale
