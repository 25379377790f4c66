#include "jobs/command_interpreter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "system/error.h"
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

// A damaged older archive kept under another name, and an entry whose data
// was damaged, each get their line in the report; the sysop hears of the
// archive (not of the entries, which the report names), and the archive
// counts as written.
TEST(ZipFilesBuiltinTest, DamageIsReported) {
  FakeBbs bbs;
  ArchivedFile users{"USERS.DAT", 7835, true, false, true};
  bbs.archiver.added = {{"History.Dat", 312, false, true}, users};
  bbs.archiver.left_out = {{LeftOutEntry::Reason::kDamagedInOlderArchive, "OLD.MSG", "",
                            "damaged in the older archive", true}};
  bbs.archiver.damaged_cause = "an entry points outside the archive";
  bbs.archiver.damaged_kept_as = "KORVDATA.BAD";
  RunContext ctx = bbs.LoadedContext();
  const CommandResult result =
      ZipFilesBuiltin(ctx, "KORVDATA.ZAR", "C:\\RG\\DATA\\*.*", "Back.log");
  EXPECT_TRUE(result.done);
  EXPECT_EQ(bbs.fs.Contents("Back.log"),
            "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n"
            "  Damaged: KORVDATA.ZAR could not be read whole (an entry points outside the "
            "archive); kept as KORVDATA.BAD, a fresh archive written\r\n"
            "  Keeping: History.Dat (312 bytes)\r\n"
            "  Updating: USERS.DAT (7835 bytes), replacing a damaged entry\r\n"
            "  Left out: OLD.MSG: damaged in the older archive; removed from KORVDATA.ZAR\r\n"
            "  1 file added to KORVDATA.ZAR, 1 kept as they were\r\n");
  ASSERT_EQ(ctx.notes.size(), 1u);
  EXPECT_EQ(ctx.notes[0],
            "vestran: the older KORVDATA.ZAR is damaged: " + ctx.fs().LinuxPath("KORVDATA.ZAR") +
                ": an entry points outside the archive; kept as KORVDATA.BAD, a fresh archive "
                "written");
  EXPECT_EQ(ctx.first_failure_status, 0);
}

// A file that was gone, replaced or no longer a regular file when it was
// read gets its line in the report and one for the sysop, each naming the
// archive that keeps the file's older copy where it does; the archive of
// the others counts as written, and the run's status stays.
TEST(ZipFilesBuiltinTest, FilesThatChangedWhileReadAreReported) {
  using Reason = LeftOutEntry::Reason;
  struct Case {
    LeftOutEntry entry;
    std::string cause;  // as the report and the sysop's line give it
  };
  const std::string host = "/srv/c/RG/MSGS/";
  const Case cases[] = {
      {{Reason::kGoneWhileRead, "GENERAL.MSG", host + "GENERAL.MSG", "gone while it was read",
        false, true},
       "gone while it was read; KORVMSGS.ZAR keeps its older copy"},
      {{Reason::kReplacedWhileRead, "GENERAL.MSG", host + "GENERAL.MSG",
        "replaced by another file while it was read", false, false},
       "replaced by another file while it was read"},
      {{Reason::kNoLongerRegularFile, "GENERAL.MSG", host + "GENERAL.MSG",
        "no longer a regular file while it was read (now a symbolic link)", false, true},
       "no longer a regular file while it was read (now a symbolic link); KORVMSGS.ZAR keeps its "
       "older copy"},
      {{Reason::kLinkOfAnotherOwner, "GENERAL.MSG", host + "GENERAL.MSG",
        "a symbolic link owned by nobody (uid 65534)", false, true},
       "a symbolic link owned by nobody (uid 65534); only links made by you or by the "
       "directory's owner are followed; KORVMSGS.ZAR keeps its older copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.cause);
    FakeBbs bbs;
    bbs.archiver.added = {{"LOCAL.MSG", 120, false}};
    bbs.archiver.left_out = {c.entry};
    RunContext ctx = bbs.LoadedContext();
    const CommandResult result =
        ZipFilesBuiltin(ctx, "KORVMSGS.ZAR", "C:\\RG\\MSGS\\*.*", "Back.log");
    EXPECT_TRUE(result.done);
    EXPECT_EQ(bbs.fs.Contents("Back.log"),
              "Vestran Pkzip: KORVMSGS.ZAR <- C:\\RG\\MSGS\\*.*\r\n"
              "  Adding: LOCAL.MSG (120 bytes)\r\n"
              "  Left out: GENERAL.MSG: " +
                  c.cause +
                  "\r\n"
                  "  1 file added to KORVMSGS.ZAR\r\n");
    EXPECT_EQ(ctx.notes, std::vector<std::string>{"vestran: left out of KORVMSGS.ZAR: " + host +
                                                  "GENERAL.MSG: " + c.cause});
    EXPECT_EQ(ctx.first_failure_status, 0);
  }
}

// Each file gets the line of what became of it, and the closing line counts
// the files written apart from those the archive already held; the
// archiver's warnings go to the sysop, and change nothing else.
TEST(ZipFilesBuiltinTest, KeptFilesGetTheirOwnLineAndCount) {
  struct Case {
    const char* what;
    std::vector<ArchivedFile> added;
    std::string lines;
  };
  const Case cases[] = {
      {"one of each",
       {{"History.Dat", 312, false, false},
        {"Laston.dat", 92, false, true},
        {"Users.dat", 7835, true, false}},
       "  Adding: History.Dat (312 bytes)\r\n"
       "  Keeping: Laston.dat (92 bytes)\r\n"
       "  Updating: Users.dat (7835 bytes)\r\n"
       "  2 files added to KORVDATA.ZAR, 1 kept as they were\r\n"},
      {"all kept",
       {{"History.Dat", 312, false, true}, {"Users.dat", 7835, false, true}},
       "  Keeping: History.Dat (312 bytes)\r\n"
       "  Keeping: Users.dat (7835 bytes)\r\n"
       "  0 files added to KORVDATA.ZAR, 2 kept as they were\r\n"},
      {"one written, one kept",
       {{"History.Dat", 312, true, false}, {"Users.dat", 7835, false, true}},
       "  Updating: History.Dat (312 bytes)\r\n"
       "  Keeping: Users.dat (7835 bytes)\r\n"
       "  1 file added to KORVDATA.ZAR, 1 kept as they were\r\n"},
      {"none", {}, "  0 files added to KORVDATA.ZAR\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBbs bbs;
    bbs.archiver.added = c.added;
    bbs.archiver.warnings = {"VESTRAN_THREADS=\x1B: not a positive whole number; 4 threads used"};
    RunContext ctx = bbs.LoadedContext();
    const CommandResult result =
        ZipFilesBuiltin(ctx, "KORVDATA.ZAR", "C:\\RG\\DATA\\*.*", "Back.log");
    EXPECT_TRUE(result.done);
    EXPECT_EQ(bbs.fs.Contents("Back.log"),
              "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n" + c.lines);
    EXPECT_EQ(ctx.notes, std::vector<std::string>{"vestran: VESTRAN_THREADS=\\x1B: not a positive "
                                                  "whole number; 4 threads used"});
    EXPECT_EQ(ctx.first_failure_status, 0);
  }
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

// The program COMSPEC names has done the work only when it ended by itself
// with status 0; otherwise the result says how it failed, naming COMSPEC's
// value.  Without COMSPEC the built-in's result is the command's.
TEST(RunCommandTest, ComspecFailsUnlessItEndsWithZero) {
  struct Case {
    const char* what;
    ProcessResult ran;
    CommandResult expected;
  };
  const Case cases[] = {
      {"exit 0", ProcessResult::Exited(0), {true, ""}},
      {"exit 1",
       ProcessResult::Exited(1),
       {false, "COMSPEC=/opt/dos/command ended with exit status 1"}},
      {"not started",
       ProcessResult::NotStarted(ENOENT),
       {false, "COMSPEC=/opt/dos/command could not be started: No such file or directory"}},
      {"killed",
       ProcessResult::Killed(SIGKILL),
       {false, "COMSPEC=/opt/dos/command was killed by signal 9 (SIGKILL)"}},
  };
  for (const Case& c : cases) {
    FakeBbs bbs;
    bbs.env.Set("COMSPEC", "/opt/dos/command");
    bbs.processes.results = {c.ran};
    RunContext ctx = bbs.LoadedContext();
    bool builtin_ran = false;
    const CommandResult result = RunCommand(ctx, "/C del keb.dat", [&] {
      builtin_ran = true;
      return CommandResult{};
    });
    EXPECT_EQ(result.done, c.expected.done) << c.what;
    EXPECT_EQ(result.cause, c.expected.cause) << c.what;
    EXPECT_FALSE(builtin_ran) << c.what;
    EXPECT_EQ(bbs.processes.runs, std::vector<std::string>{"/opt/dos/command /C del keb.dat"});
    EXPECT_TRUE(ctx.notes.empty()) << c.what;  // the job's to report
    EXPECT_EQ(ctx.first_failure_status, 0) << c.what;
  }

  for (const char* comspec : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    FakeBbs bbs;
    if (comspec != nullptr) bbs.env.Set("COMSPEC", comspec);
    RunContext ctx = bbs.LoadedContext();
    const CommandResult result = RunCommand(ctx, "/C del keb.dat", [] {
      return CommandResult{false, "built-in"};
    });
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.cause, "built-in");
    EXPECT_TRUE(bbs.processes.runs.empty());
  }
}

// The lines of the processes that the program left behind and that the
// runner ended go to the run's notes, in turn; they neither fail the
// command nor set the run's status.
TEST(RunCommandTest, WhatTheProgramLeftBehindIsNoted) {
  const std::vector<std::string> lines = {
      "vestran: ended a process the COMSPEC program left behind: pid 4242 (dosbox)",
      "vestran: ended a process the COMSPEC program left behind: pid 4250 (sleep)",
  };
  for (int status : {0, 1}) {
    FakeBbs bbs;
    bbs.env.Set("COMSPEC", "/opt/dos/command");
    bbs.processes.status = status;
    bbs.processes.left_behind = lines;
    RunContext ctx = bbs.LoadedContext();
    const CommandResult result = RunCommand(ctx, "/C del keb.dat", [] { return CommandResult{}; });
    EXPECT_EQ(result.done, status == 0) << status;
    EXPECT_EQ(ctx.notes, lines) << status;
    EXPECT_EQ(ctx.first_failure_status, 0) << status;
  }
}

// A control byte in COMSPEC's value is spelled out, as in the report.
TEST(RunCommandTest, ComspecNameIsEscaped) {
  FakeBbs bbs;
  bbs.env.Set("COMSPEC", "/opt/\x1B[2Jcommand");
  bbs.processes.status = 2;
  RunContext ctx = bbs.LoadedContext();
  const CommandResult result = RunCommand(ctx, "/C del keb.dat", [] { return CommandResult{}; });
  EXPECT_EQ(result.cause, "COMSPEC=/opt/\\x1B[2Jcommand ended with exit status 2");
}

// Each failure gets its line; the first one met sets the status, and a
// status set before it stays.
TEST(ReportWorkNotDoneTest, LineEachFirstStatusStays) {
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  ReportArchiveNotWritten(ctx, "KORVDATA.ZAR", "error 101 at write KORVDATA.ZAR");
  EXPECT_EQ(ctx.first_failure_status, kExitCantCreate);
  ReportWorkNotDone(ctx, "Users.Bak not made", "Users.Bak", "COMSPEC=x ended with exit status 1");
  EXPECT_EQ(ctx.notes, (std::vector<std::string>{
                           "vestran: KORVDATA.ZAR not written: KORVDATA.ZAR: error 101 at write "
                           "KORVDATA.ZAR",
                           "vestran: Users.Bak not made: Users.Bak: COMSPEC=x ended with exit "
                           "status 1"}));

  FakeBbs earlier;
  RunContext earlier_ctx = earlier.LoadedContext();
  earlier_ctx.first_failure_status = 65;
  ReportArchiveNotWritten(earlier_ctx, "KORVDATA.ZAR", "cause");
  EXPECT_EQ(earlier_ctx.first_failure_status, 65);
  EXPECT_EQ(earlier_ctx.notes.size(), 1u);
}

// The built-in archive counts as done when the archiver wrote it, also
// when its report was lost; as not done, in the report's words, when the
// archiver failed.
TEST(ZipFilesBuiltinTest, ResultSaysWhetherTheArchiveWasWritten) {
  FakeBbs written;
  written.archiver.added = {{"History.Dat", 312, false}};
  written.fs.FailOn("Back.log", FakeFileSystem::Op::kOpen, kAccessDenied, /*sticky=*/true);
  RunContext written_ctx = written.LoadedContext();
  CommandResult result =
      ZipFilesBuiltin(written_ctx, "KORVDATA.ZAR", "C:\\RG\\DATA\\*.*", "Back.log");
  EXPECT_TRUE(result.done);
  EXPECT_EQ(result.cause, "");

  FakeBbs failed;
  failed.archiver.failure =
      RunError(kDiskWriteError, "write KORVDATA.ZAR: Write error: File too large");
  RunContext failed_ctx = failed.LoadedContext();
  result = ZipFilesBuiltin(failed_ctx, "KORVDATA.ZAR", "C:\\RG\\DATA\\*.*", "Back.log");
  EXPECT_FALSE(result.done);
  EXPECT_EQ(result.cause,
            "error 101 at write KORVDATA.ZAR: Write error: File too large; KORVDATA.ZAR left as it "
            "was");
  EXPECT_EQ(failed.fs.Contents("Back.log"),
            "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n"
            "  Error 101 at write KORVDATA.ZAR: Write error: File too large; KORVDATA.ZAR left as "
            "it was\r\n");
  EXPECT_TRUE(failed_ctx.notes.empty());  // the job's to report
}

// A file system whose appends are refused with a line for the sysop, as a
// link planted in the report's place is.
class PlantedReportFileSystem : public FakeFileSystem {
 public:
  void AppendText(const std::string& dos_name, const std::string&, bool) override {
    throw RunError(kAccessDenied, "open " + dos_name, "vestran: will not write through a link");
  }
};

// A refused report ends the run; an archive that failed before it is
// still told of, and still decides the status.
TEST(ZipFilesBuiltinTest, FailedArchiveIsToldOfWhenTheReportEndsTheRun) {
  FakeBbs bbs;
  PlantedReportFileSystem fs;
  Platform planted{
      fs,         bbs.clock,       bbs.env, bbs.console, bbs.random, bbs.processes, &bbs.archiver,
      &bbs.locks, &bbs.directories};
  for (bool archive_fails : {false, true}) {
    bbs.archiver.failure =
        archive_fails ? RunError(kPathNotFound, "find C:\\GONE\\*.*") : RunError(0, "");
    RunContext ctx(planted);
    int code = 0;
    try {
      ZipFilesBuiltin(ctx, "KORVDATA.ZAR", "C:\\GONE\\*.*", "Back.log");
    } catch (const RunError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, kAccessDenied);
    if (archive_fails) {
      EXPECT_EQ(ctx.notes, std::vector<std::string>{
                               "vestran: KORVDATA.ZAR not written: KORVDATA.ZAR: error 3 at find "
                               "C:\\GONE\\*.*; KORVDATA.ZAR left as it was"});
      EXPECT_EQ(ctx.first_failure_status, kExitCantCreate);
    } else {
      EXPECT_TRUE(ctx.notes.empty());
      EXPECT_EQ(ctx.first_failure_status, 0);
    }
  }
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
