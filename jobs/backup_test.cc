/*
 * Runs the whole backup job against a fake BBS and checks what it leaves behind: commands or
 * archiver calls, Back.log, the sysop log, the notes, the run's status and the mark on the status
 * screen. COMSPEC in the fake environment picks the path: with it the job hands command lines to a
 * program, without it the built-in archiver does the work. A failed archive or a lost report lets
 * the job go on to its end, while a missing sysop log stops it at once.
 */
#include "jobs/backup.h"

#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "system/error.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::FakeFileSystem;

const std::string kLogLine = "\xFE Backup of Main data/logs/msgs completed!\r\n";

// The mark says that the job reached its end, not that its archives were written, so the failure
// tests expect it too.
void ExpectDone(FakeBbs& bbs) {
  EXPECT_EQ(bbs.console.screen().CharAt(11, kRowBackup), 0xFE);
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowBackup), 0x8A);  // blinking light green
}

TEST(BackupJobTest, ComspecGetsTheThreeCommandLines) {
  FakeBbs bbs;
  bbs.env.Set("COMSPEC", "/opt/dos/command");
  RunContext ctx = bbs.LoadedContext();
  // The job joins *.* to the path as it stands, so the third command below asks for C:\RG\MSGS*.*,
  // which in DOS means names in C:\RG that begin with MSGS.
  ctx.config.SetMsgPath("C:\\RG\\MSGS");  // without its backslash
  RunBackupJob(ctx);
  // The text after the program, >>Back.log included, is passed on unparsed, so even the spacing
  // counts, down to the two blanks before the third >>.
  EXPECT_EQ(bbs.processes.runs,
            (std::vector<std::string>{
                "/opt/dos/command /CPkzip  KORVDATA.ZAR C:\\RG\\DATA\\*.* >>Back.log",
                "/opt/dos/command /CPkzip  KORVLOGS.ZAR C:\\RG\\LOGS\\*.* >>Back.log",
                "/opt/dos/command /CPkzip  KORVMSGS.ZAR C:\\RG\\MSGS*.*  >>Back.log"}));
  // RunCommand either starts the program or calls the built-in work, never both for one command.
  EXPECT_TRUE(bbs.archiver.calls.empty());
  EXPECT_EQ(bbs.Log(), kLogLine);
  ExpectDone(bbs);
  EXPECT_TRUE(ctx.notes.empty());
  EXPECT_EQ(ctx.first_failure_status, 0);
}

// Each archive that COMSPEC's program failed to make gets its line; the
// job still runs all three commands, logs its line and ends as done.
TEST(BackupJobTest, ComspecFailuresAreToldAndTheJobGoesOn) {
  FakeBbs bbs;
  bbs.env.Set("COMSPEC", "/opt/dos/command");
  // Used in order, one for each command: DATA fails, LOGS succeeds and MSGS is killed, so the
  // success in the middle must add no note.
  bbs.processes.results = {ProcessResult::Exited(12), ProcessResult::Exited(0),
                           ProcessResult::Killed(9)};
  RunContext ctx = bbs.LoadedContext();
  RunBackupJob(ctx);
  EXPECT_EQ(bbs.processes.runs.size(), 3u);
  EXPECT_EQ(ctx.notes,
            (std::vector<std::string>{
                "vestran: KORVDATA.ZAR not written: KORVDATA.ZAR: COMSPEC=/opt/dos/command ended "
                "with exit status 12",
                "vestran: KORVMSGS.ZAR not written: KORVMSGS.ZAR: COMSPEC=/opt/dos/command was "
                "killed by signal 9 (SIGKILL)"}));
  // The program's own 12 does not become the run's status, and the second failure finds the status
  // already set and leaves it.
  EXPECT_EQ(ctx.first_failure_status, kExitCantCreate);
  EXPECT_EQ(bbs.Log(), kLogLine);
  ExpectDone(bbs);
}

TEST(BackupJobTest, BuiltInArchivesAndReports) {
  FakeBbs bbs;
  // Each of the three calls gets these same two files back, so every report counts 2. The last
  // value tells whether an entry was replaced, which turns "Adding" into "Updating".
  bbs.archiver.added = {{"History.Dat", 312, false}, {"Users.dat", 7835, true}};
  RunContext ctx = bbs.LoadedContext();
  RunBackupJob(ctx);
  EXPECT_EQ(bbs.archiver.calls, (std::vector<std::string>{"KORVDATA.ZAR C:\\RG\\DATA\\*.*",
                                                          "KORVLOGS.ZAR C:\\RG\\LOGS\\*.*",
                                                          "KORVMSGS.ZAR C:\\RG\\MSGS\\*.*"}));
  const std::string data_report =
      "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n"
      "  Adding: History.Dat (312 bytes)\r\n"
      "  Updating: Users.dat (7835 bytes)\r\n"
      "  2 files added to KORVDATA.ZAR\r\n";
  const std::string report = bbs.fs.Contents("Back.log");
  // Only the start is compared, as the reports of the other two archives follow in the same file.
  EXPECT_EQ(report.substr(0, data_report.size()), data_report);
  EXPECT_NE(report.find("  2 files added to KORVMSGS.ZAR\r\n"), std::string::npos);
  ExpectDone(bbs);

  // A second run appends its reports.
  RunBackupJob(ctx);
  EXPECT_EQ(bbs.fs.Contents("Back.log"), report + report);
  EXPECT_EQ(bbs.Log(), kLogLine + kLogLine);
}

TEST(BackupJobTest, FailuresAreReportedAndTheJobEnds) {
  FakeBbs bbs;
  // Thrown at each call. ZipFilesBuiltin catches it, writes it into the report and returns a
  // result that is not done, which becomes the note.
  bbs.archiver.failure = RunError(kPathNotFound, "find C:\\RG\\DATA\\*.*");
  RunContext ctx = bbs.LoadedContext();
  RunBackupJob(ctx);
  const std::string failed =
      "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n"
      "  Error 3 at find C:\\RG\\DATA\\*.*; KORVDATA.ZAR left as it was\r\n";
  EXPECT_EQ(bbs.fs.Contents("Back.log").substr(0, failed.size()), failed);
  ExpectDone(bbs);
  EXPECT_EQ(bbs.archiver.calls.size(), 3u);
  ASSERT_EQ(ctx.notes.size(), 3u);
  EXPECT_EQ(ctx.notes[0],
            "vestran: KORVDATA.ZAR not written: KORVDATA.ZAR: error 3 at find "
            "C:\\RG\\DATA\\*.*; KORVDATA.ZAR left as it was");
  EXPECT_EQ(ctx.first_failure_status, kExitCantCreate);

  // Even the report file failing does not stop the job, but each report
  // lost is the sysop's to hear of, and the run's status.
  FakeBbs locked;
  locked.fs.FailOn("Back.log", FakeFileSystem::Op::kOpen, kAccessDenied, /*sticky=*/true);
  RunContext locked_ctx = locked.LoadedContext();
  RunBackupJob(locked_ctx);
  EXPECT_EQ(locked.archiver.calls.size(), 3u);
  ExpectDone(locked);
  // Three notes and not six: an archive whose report is lost still counts as done.
  ASSERT_EQ(locked_ctx.notes.size(), 3u);
  EXPECT_EQ(locked_ctx.notes[2],
            "vestran: report of KORVMSGS.ZAR not written: Back.log: error 5 at append Back.log; "
            "Back.log left as it was");
  // AppendReport keeps the error's own code, 5 here, whereas an archive not written gives
  // kExitCantCreate.
  EXPECT_EQ(locked_ctx.first_failure_status, kAccessDenied);
}

TEST(BackupJobTest, SysopLogFailureEndsTheRunBeforeAnyArchive) {
  FakeBbs bbs;
  bbs.fs.RemoveFile(testing::kSysopLog);
  RunContext ctx = bbs.LoadedContext();
  int error = 0;
  try {
    RunBackupJob(ctx);
  } catch (const RunError& e) {
    error = e.code();
  }
  EXPECT_EQ(error, kFileNotFound);
  // No call at all shows that the log line is written before the first archive is begun.
  EXPECT_TRUE(bbs.archiver.calls.empty());
}

}  // namespace
}  // namespace vestran
