#include "tzconfig/config_tz.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/fake_platform.h"
#include "tests/support.h"
#include "tzconfig/sibling_path.h"

namespace tarnvale {
namespace {

using testing::directory_listing;
using testing::FakePlatform;
using testing::file_exists;
using testing::MemoryStream;
using testing::read_file;
using testing::WorkingDirectory;
using testing::write_file;

// Runs the rewrite with CONFIG.SYS in the working directory; returns stderr.
std::string rewrite(FakePlatform& platform, const char* tz) {
  if (platform.environment_entries.empty()) {
    platform.environment_entries = {"SYSTEM_INI=."};
  }
  char line[LINE_BUFFER_SIZE];
  MemoryStream err;
  update_config_tz(platform, tz, line, err.file());
  return err.text();
}

std::string tz_line(std::size_t length, const std::string& tail = "") {
  std::string line = "SET TZ=";
  line.append(length - line.size(), 'x');
  return line + tail;
}

struct GoldenCase {
  const char* name;
  std::string input;
  std::string expected;
};

class RewritesConfigFile : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RewritesConfigFile, UnderTheTextRules) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", GetParam().input);
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform, "PST"), "");
  EXPECT_EQ(read_file("CONFIG.SYS"), GetParam().expected);
  EXPECT_EQ(read_file("CONFIG.snt"), GetParam().input);
  EXPECT_EQ(directory_listing(), "CONFIG.SYS CONFIG.snt");
}

INSTANTIATE_TEST_SUITE_P(
    ConfigTz, RewritesConfigFile,
    ::testing::Values(
        GoldenCase{"UpperCase", "REM x\r\nSET TZ=EST5EDT\r\nREM y\r\n",
                   "REM x\r\nSET TZ=PST\r\nREM y\r\n"},
        GoldenCase{"LowerCase", "set tz=EST5EDT\r\n", "SET TZ=PST\r\n"},
        GoldenCase{"BlanksKeepTheLine", " SET TZ=A\r\nSET TZ =B\r\nSET  TZ=C\r\n",
                   " SET TZ=A\r\nSET TZ =B\r\nSET  TZ=C\r\n"},
        GoldenCase{"TwoLinesBothReplaced", "SET TZ=A\r\nX\r\nSet Tz=B and more\r\n",
                   "SET TZ=PST\r\nX\r\nSET TZ=PST\r\n"},
        GoldenCase{"NoTzLine", "REM only\r\n", "REM only\r\n"},
        GoldenCase{"AlreadyTheString", "SET TZ=PST\r\n", "SET TZ=PST\r\n"},
        GoldenCase{"Empty", "", ""},
        GoldenCase{"LineFeedsOnly", "A\nSET TZ=X\nB\n", "A\r\nSET TZ=PST\r\nB\r\n"},
        GoldenCase{"CtrlZAfterLastLineEnd", "A\r\n\x1a", "A\r\n"},
        GoldenCase{"NothingBehindCtrlZIsCopied", "A\r\n\x1aSET TZ=X\r\nB\r\n", "A\r\n"},
        GoldenCase{"CtrlZInMidLineEndsThePiece",
                   "AB\x1a"
                   "CD\r\n",
                   "ABCD\r\n"},
        GoldenCase{"CtrlZSplitsATzLine", "SET T\x1aZ=OLD\r\n", "SET TZ=OLD\r\n"},
        GoldenCase{"CtrlZAfterCarriageReturnIsNeverWritten",
                   "A\r\x1a"
                   "B\r\n",
                   "AB\r\n"},
        GoldenCase{"CarriageReturnTwice", "A\r\r\nB\r\n", "A\r\r\nB\r\n"},
        GoldenCase{"LoneCarriageReturn", "A\rB\r\n", "AB\r\n"},
        GoldenCase{"CarriageReturnAtTheEnd", "A\r\nB\r", "A\r\nB"},
        GoldenCase{"LastTzLineWithoutLineEnd", "REM\r\nSET TZ=OLD", "REM\r\nSET TZ=PST\r\n"},
        GoldenCase{"LastLineWithoutLineEnd", "SET TZ=OLD\r\nREM", "SET TZ=PST\r\nREM"},
        GoldenCase{"ZeroByteCopied", std::string("A\0B\r\nSET TZ=\0\r\n", 14),
                   std::string("A\0B\r\nSET TZ=PST\r\n", 17)},
        GoldenCase{"TzLineOf1022", tz_line(1022, "\r\n"), "SET TZ=PST\r\n"},
        GoldenCase{"TzLineOf1023", tz_line(1023, "\r\n"), "SET TZ=PST\r\n\r\n"},
        GoldenCase{"TzLineOf1030", tz_line(1023, "abcdefg\r\nREM\r\n"),
                   "SET TZ=PST\r\nabcdefg\r\nREM\r\n"},
        GoldenCase{"LongLineWhoseSecondPieceIsATzLine",
                   "REM" + std::string(1020, 'r') + "SET TZ=OLD\r\n",
                   "REM" + std::string(1020, 'r') + "SET TZ=PST\r\n"},
        GoldenCase{"LongOrdinaryLine", std::string(3000, 'o') + "\r\n",
                   std::string(3000, 'o') + "\r\n"},
        GoldenCase{"DroppedCarriageReturnsDoNotCount", tz_line(1021) + "\rx\r\n",
                   "SET TZ=PST\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigTz, CopiesAFileLargerThanItsBlocks) {
  WorkingDirectory directory;
  std::string input;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string number = std::to_string(i);
    input += i % 1000 == 7 ? "set tz=OLD" + number + "\n" : "DEVICE=X" + number + "\r\n";
    expected += i % 1000 == 7 ? "SET TZ=PST\r\n" : "DEVICE=X" + number + "\r\n";
  }
  write_file("CONFIG.SYS", input);
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform, "PST"), "");
  EXPECT_EQ(read_file("CONFIG.SYS"), expected);
}

TEST(ConfigTz, TheNewFileIsOnDiskBeforeTheOldOneIsMoved) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  FakePlatform platform;
  rewrite(platform, "PST");
  std::vector<std::string> steps;
  for (const std::string& call : platform.calls) {
    if (call.rfind("open_for_", 0) != 0) {
      steps.push_back(call);
    }
  }
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "close", "sync", "close", "DosMove .\\CONFIG.SYS .\\CONFIG.snt",
                       "DosMove .\\CONFIG.tp1 .\\CONFIG.SYS", "sync_directory_of .\\CONFIG.SYS",
                       "DosDelete .\\CONFIG.tp1"}));
}

TEST(ConfigTz, ABackupAlreadyPresentLeavesEverythingAsItWas) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  write_file("CONFIG.snt", "earlier\r\n");
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform, "PST"), "");
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=OLD\r\n");
  EXPECT_EQ(read_file("CONFIG.snt"), "earlier\r\n");
  EXPECT_EQ(directory_listing(), "CONFIG.SYS CONFIG.snt");
}

TEST(ConfigTz, AnExistingTemporaryFileIsEmptiedAndUsed) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  write_file("CONFIG.tp1", std::string(5000, 'g'));
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform, "PST"), "");
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=PST\r\n");
  EXPECT_EQ(directory_listing(), "CONFIG.SYS CONFIG.snt");
}

TEST(ConfigTz, TheNewFileHasTheOldFilesPermissionBitsWhateverTheUmask) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  ASSERT_EQ(chmod("CONFIG.SYS", 0640), 0);
  const mode_t previous = umask(0);
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform, "PST"), "");
  umask(previous);
  struct stat status {};
  ASSERT_EQ(stat("CONFIG.SYS", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640U);
}

TEST(ConfigTz, ASymbolicLinkAtTheTemporaryPathIsNeitherFollowedNorRemoved) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", "SET TZ=OLD\r\n");
  write_file("victim", "precious\n");
  ASSERT_EQ(symlink("victim", "CONFIG.tp1"), 0);
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform, "PST"), ".\\CONFIG.tp1: Too many levels of symbolic links\n");
  EXPECT_EQ(read_file("victim"), "precious\n");
  EXPECT_EQ(read_file("CONFIG.SYS"), "SET TZ=OLD\r\n");
  EXPECT_EQ(directory_listing(), "CONFIG.SYS CONFIG.tp1 victim");
}

TEST(ConfigTz, AMissingConfigurationFileIsReportedAndNothingCreated) {
  WorkingDirectory directory;
  FakePlatform platform;
  EXPECT_EQ(rewrite(platform, "PST"), ".\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(directory_listing(), "");
}

TEST(ConfigTz, TzAlreadyTheStringOpensNoFile) {
  FakePlatform platform;
  platform.environment_entries = {"tz=PST", "TZ=other", "SYSTEM_INI=."};
  EXPECT_EQ(rewrite(platform, "PST"), "");
  EXPECT_TRUE(platform.calls.empty());
}

struct FaultCase {
  const char* name;
  std::vector<testing::Fault> faults;
  std::string message;
  std::string listing;
  std::string config;  // what CONFIG.SYS holds afterwards ("" for CONFIG.snt only)
};

const std::string ORIGINAL = "REM keep\r\nSET TZ=OLD\r\n" + std::string(200000, 'r') + "\r\n";

class SurvivesFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SurvivesFault, WithoutLosingTheConfigurationFile) {
  WorkingDirectory directory;
  write_file("CONFIG.SYS", ORIGINAL);
  FakePlatform platform;
  platform.faults = GetParam().faults;
  EXPECT_EQ(rewrite(platform, "PST"), GetParam().message);
  EXPECT_EQ(directory_listing(), GetParam().listing);
  if (GetParam().listing == "CONFIG.snt") {
    EXPECT_EQ(read_file("CONFIG.snt"), ORIGINAL);
  } else {
    EXPECT_EQ(read_file("CONFIG.SYS"), ORIGINAL);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ConfigTz, SurvivesFault,
    ::testing::Values(FaultCase{"DiskFullInMidCopy",
                                {{"write", 2, ENOSPC}},
                                ".\\CONFIG.tp1: No space left on device\n",
                                "CONFIG.SYS",
                                ""},
                      FaultCase{"ReadFailsInMidCopy",
                                {{"read", 2, EIO}},
                                ".\\CONFIG.SYS: Input/output error\n",
                                "CONFIG.SYS",
                                ""},
                      FaultCase{"SyncFails",
                                {{"sync", 1, EIO}},
                                ".\\CONFIG.tp1: Input/output error\n",
                                "CONFIG.SYS",
                                ""},
                      FaultCase{"CloseOfTheCopyFails",
                                {{"close", 2, EDQUOT}},
                                ".\\CONFIG.tp1: Disk quota exceeded\n",
                                "CONFIG.SYS",
                                ""},
                      FaultCase{"OpeningTheCopyFails",
                                {{"open_for_writing", 1, EACCES}},
                                ".\\CONFIG.tp1: Permission denied\n",
                                "CONFIG.SYS",
                                ""},
                      FaultCase{"FirstMoveRefused", {{"DosMove", 1, EXDEV}}, "", "CONFIG.SYS", ""},
                      FaultCase{"SecondMoveFailsAndTheOldFileGoesBack",
                                {{"DosMove", 2, EIO}},
                                ".\\CONFIG.SYS: Input/output error\n",
                                "CONFIG.SYS",
                                ""},
                      FaultCase{"MovingBackFailsToo",
                                {{"DosMove", 2, EIO}, {"DosMove", 3, EROFS}},
                                ".\\CONFIG.SYS: Input/output error\n"
                                ".\\CONFIG.snt: Read-only file system\n",
                                "CONFIG.snt",
                                ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
  const char* name;
  std::vector<std::string> environment;
  const char* opened;  // null: no file is opened
};

class FindsTheBootDrive : public ::testing::TestWithParam<PathCase> {};

TEST_P(FindsTheBootDrive, FromTheEnvironment) {
  WorkingDirectory directory;
  FakePlatform platform;  // outside the working directory every open fails
  platform.environment_entries = GetParam().environment;
  const std::string err = rewrite(platform, "PST");
  const std::vector<std::string> opened = platform.calls_starting("open_for_reading");
  if (GetParam().opened == nullptr) {
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(opened,
              std::vector<std::string>{std::string("open_for_reading ") + GetParam().opened});
    EXPECT_EQ(err, std::string(GetParam().opened) + ": No such file or directory\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    ConfigTz, FindsTheBootDrive,
    ::testing::Values(
        PathCase{"SystemIni", {"SYSTEM_INI=C:\\OS2\\OS2SYS.INI"}, "C:\\CONFIG.SYS"},
        PathCase{"SystemIniAnyCase", {"System_Ini=D:\\OS2\\OS2SYS.INI"}, "D:\\CONFIG.SYS"},
        PathCase{
            "EmptySystemIniWinsOverGlossary", {"GLOSSARY=E:\\G", "SYSTEM_INI="}, "\\CONFIG.SYS"},
        PathCase{"OneCharacter", {"SYSTEM_INI=X"}, "X\\CONFIG.SYS"},
        PathCase{"Glossary", {"GLOSSARY=F:\\OS2\\HELP\\GLOSS"}, "F:\\CONFIG.SYS"},
        PathCase{"FirstMatchingEntry", {"SYSTEM_INI=G:\\A", "system_ini=H:\\B"}, "G:\\CONFIG.SYS"},
        PathCase{"ValueAfterTheFirstEquals", {"SYSTEM_INI==:x"}, "=:\\CONFIG.SYS"},
        PathCase{"Neither", {"PATH=/bin", "SYSTEM_INIX=C:"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct SiblingCase {
  const char* path;
  const char* extension;
  const char* expected;
};

class SiblingPath : public ::testing::TestWithParam<SiblingCase> {};

TEST_P(SiblingPath, ReplacesTheExtension) {
  EXPECT_EQ(sibling_path(GetParam().path, GetParam().extension), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ConfigTz, SiblingPath,
                         ::testing::Values(SiblingCase{"C:\\CONFIG.SYS", "tp1", "C:\\CONFIG.tp1"},
                                           SiblingCase{"C:\\CONFIG.SYS", "snt", "C:\\CONFIG.snt"},
                                           SiblingCase{"\\CONFIG.SYS", "tp1", "\\CONFIG.tp1"},
                                           SiblingCase{"X\\CONFIG.SYS", "snt", "X\\CONFIG.snt"},
                                           SiblingCase{".\\CONFIG.SYS", "tp1", ".\\CONFIG.tp1"},
                                           SiblingCase{"/e\\CONFIG.SYS", "tp1", "/e/CONFIG.tp1"},
                                           SiblingCase{"C:CONFIG", ".snt", "C:CONFIG.snt"},
                                           SiblingCase{"a.b\\c", "x", "a.b\\c.x"}));

}  // namespace
}  // namespace tarnvale

namespace tarnvale {
namespace {

TEST(ConfigTz, AFileErrorWithoutANameIsTheTextAlone) {
  testing::MemoryStream named;
  testing::MemoryStream unnamed;
  report_file_error(named.file(), "C:\\CONFIG.SYS", "No such file or directory");
  report_file_error(unnamed.file(), "", "No such file or directory");
  EXPECT_EQ(named.text(), "C:\\CONFIG.SYS: No such file or directory\n");
  EXPECT_EQ(unnamed.text(), "No such file or directory\n");
}

}  // namespace
}  // namespace tarnvale
