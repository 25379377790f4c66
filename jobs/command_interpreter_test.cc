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

}  // namespace
}  // namespace vestran
