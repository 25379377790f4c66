#include "jobs/command_interpreter.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::FakeFileSystem;

const std::string kReport =
    "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n"
    "  Adding: History.Dat (312 bytes)\r\n"
    "  1 file added to KORVDATA.ZAR\r\n";

// The report file is a DOS text file that PKZIP's DOS reports shared: it is
// created when missing, and a report goes in place of its closing Ctrl-Z.
TEST(ZipFilesBuiltinTest, ReportIsAppendedAsDosToolsAppend) {
  struct Case {
    const char* what;
    bool exists;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"missing", false, "", kReport},
      {"earlier report", true, "old\r\n", "old\r\n" + kReport},
      {"closing 0x1A", true, "old\r\n\x1A", "old\r\n" + kReport},
      {"0x1A and junk", true, "old\r\n\x1A\x1A junk", "old\r\n" + kReport},
  };
  for (const Case& c : cases) {
    FakeBbs bbs;
    bbs.archiver.added = {{"History.Dat", 312, false}};
    if (c.exists) bbs.fs.AddFile("Back.log", c.before);
    RunContext ctx = bbs.LoadedContext();
    ZipFilesBuiltin(ctx, "KORVDATA.ZAR", "C:\\RG\\DATA\\*.*", "Back.log");
    EXPECT_EQ(bbs.fs.Contents("Back.log"), c.after) << c.what;
  }
}

// A report that does not fit is not written at all, and does not stop the
// job: the file keeps its bytes, closing 0x1A included.
TEST(ZipFilesBuiltinTest, ReportThatFailsLeavesTheFileAsItWas) {
  const std::string before = "old\r\n\x1A";
  FakeBbs bbs;
  bbs.archiver.added = {{"History.Dat", 312, false}};
  bbs.fs.AddFile("Back.log", before);
  bbs.fs.LimitSize("Back.log", before.size() + 10);
  RunContext ctx = bbs.LoadedContext();
  ZipFilesBuiltin(ctx, "KORVDATA.ZAR", "C:\\RG\\DATA\\*.*", "Back.log");
  EXPECT_EQ(bbs.fs.Contents("Back.log"), before);
  EXPECT_EQ(bbs.archiver.calls.size(), 1u);
}

// What the archiver left out gets a line each in the report, names with
// their control bytes spelled out; another account's link also a line for
// the sysop, and nothing else changes how the run goes.
TEST(ZipFilesBuiltinTest, LeftOutEntriesAreReported) {
  using Reason = LeftOutEntry::Reason;
  FakeBbs bbs;
  bbs.archiver.added = {{"Users.dat", 7835, true}};
  bbs.archiver.left_out = {
      {Reason::kNameDosCannotHold, "..\\..\\AUTOEXEC.BAT", "", "a name that DOS cannot hold", true},
      {Reason::kNameDosCannotHold, std::string("ESC\x1B[2J\x7F\x00.TXT", 13),
       "/srv/c/RG/DATA/ESC\x1B[2J\x7F", "a name that DOS cannot hold", false},
      {Reason::kLinkOfAnotherOwner, "GENERAL.MSG",
       "/srv/c/RG/\x1B"
       "DATA/GENERAL.MSG",
       "a symbolic link owned by nobody (uid 65534)", false},
  };
  RunContext ctx = bbs.LoadedContext();
  ZipFilesBuiltin(ctx, "KORVDATA.ZAR", "C:\\RG\\DATA\\*.*", "Back.log");
  EXPECT_EQ(bbs.fs.Contents("Back.log"),
            "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n"
            "  Updating: Users.dat (7835 bytes)\r\n"
            "  Left out: ..\\..\\AUTOEXEC.BAT: a name that DOS cannot hold; removed from "
            "KORVDATA.ZAR\r\n"
            "  Left out: ESC\\x1B[2J\\x7F\\x00.TXT: a name that DOS cannot hold\r\n"
            "  Left out: GENERAL.MSG: a symbolic link owned by nobody (uid 65534); only links "
            "made by you or by the directory's owner are followed\r\n"
            "  1 file added to KORVDATA.ZAR\r\n");
  EXPECT_EQ(ctx.notes, std::vector<std::string>{
                           "vestran: left out of KORVDATA.ZAR: /srv/c/RG/\\x1B"
                           "DATA/GENERAL.MSG: "
                           "a symbolic link owned by nobody (uid 65534); only links made by you "
                           "or by the directory's owner are followed"});
}

// Whatever reaches the report from the archive's and the pattern's names,
// or from a failure, has its control bytes spelled out.
TEST(ZipFilesBuiltinTest, ControlBytesNeverReachTheReportRaw) {
  FakeBbs bbs;
  bbs.archiver.failure = RunError(kPathNotFound, "find C:\\RG\\\x1B[2JDATA\\*.*");
  RunContext ctx = bbs.LoadedContext();
  ZipFilesBuiltin(ctx, "KORV\x07.ZAR", "C:\\RG\\\x1B[2JDATA\\*.*", "Back.log");
  EXPECT_EQ(bbs.fs.Contents("Back.log"),
            "Vestran Pkzip: KORV\\x07.ZAR <- C:\\RG\\\\x1B[2JDATA\\*.*\r\n"
            "  Error 3 at find C:\\RG\\\\x1B[2JDATA\\*.*; KORV\\x07.ZAR left as it was\r\n");
  EXPECT_TRUE(ctx.notes.empty());
}

TEST(EscapeControlBytesTest, EveryControlByteAndNothingElse) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string expected;
  for (int b = 0; b < 0x20; ++b) {
    expected += "\\x";
    expected += "0123456789ABCDEF"[b >> 4];
    expected += "0123456789ABCDEF"[b & 0xF];
  }
  for (int b = 0x20; b < 0x7F; ++b) expected += static_cast<char>(b);
  expected += "\\x7F";
  for (int b = 0x80; b < 256; ++b) expected += static_cast<char>(b);
  EXPECT_EQ(EscapeControlBytes(all), expected);
}

}  // namespace
}  // namespace vestran
