#include "jobs/ranking.h"

#include <algorithm>

#include "bbsdata/user_rewrite.h"
#include "console/status_screen.h"
#include "core/failure_lines.h"
#include "dosnames/dos_path.h"
#include "jobs/command_interpreter.h"
#include "jobs/night_keeping.h"

namespace vestran {
namespace {

constexpr char kBackupFile[] = "Users.Bak";
constexpr char kCopyOutputFile[] = "KEB.DAT";
// Where the kept nights of Users.Bak are reported, beside the archives'.
constexpr char kNightsReport[] = "Back.log";

bool InWindow(const RankTable& table, const RankRow& row, uint8_t level, uint16_t messages) {
  return level > table.min_sl && level <= table.max_sl && messages <= row.amount_msgs;
}

// Copies the user file to Users.Bak through the command interpreter;
// whether the copy was made.  The built-in copy ends the run when it fails;
// a copy by COMSPEC's program that failed is reported, and the run goes on.
// The "del" cleans up scratch output only: how it went does not count.
bool BackupUserFile(RunContext& ctx, const std::string& user_file) {
  // Last night's copy is the only one of the user file from before that
  // night's ranking: it is kept before tonight's copy replaces it (a DOS
  // Copy writes over it in place).
  KeptNights nights(ctx, kBackupFile);
  nights.Begin(UsesComspec(ctx) ? NightKeeper::Way::kRename : NightKeeper::Way::kLink);
  const CommandResult copy =
      RunCommand(ctx, "/C Copy " + user_file + " " + kBackupFile + " >>" + kCopyOutputFile, [&] {
        CopyFileBuiltin(ctx, user_file, kBackupFile);
        return CommandResult{};
      });
  nights.Finish(/*older_damaged=*/false, kNightsReport);
  RunCommand(ctx, "/C del keb.dat", [&] {
    DeleteFileBuiltin(ctx, kCopyOutputFile);
    return CommandResult{};
  });
  if (!copy.done) {
    ReportWorkNotDone(
        ctx, std::string(kBackupFile) + " not made", kBackupFile,
        copy.cause + "; the ranking left " + EscapeControlBytes(user_file) + " as it was");
  }
  return copy.done;
}

}  // namespace

JobFiles RankingFiles::All() const {
  JobFiles files = {table.found, table.read};
  AddTo(files, user_directory);
  AddTo(files, users);
  files.insert(files.end(), {copy, copy_output, program});
  AddTo(files, nights_report);
  return files;
}

RankingFiles RankingFilesOf(const JobFileSource& run, const RankTable* table, bool keeps_nights) {
  RankingFiles files;
  if (keeps_nights) {
    // Its end is read for a closing Ctrl-Z before the lines are appended.
    files.nights_report = TrustedFile(kNightsReport, WhenMissing::kMade);
    files.nights_report->read = files.nights_report->write = true;
  }
  files.table = SettingsFileOf(kRankTableFileName, kRankTableFileName);
  files.copy = TrustedFile(kBackupFile, WhenMissing::kMade);
  files.copy_output = TrustedFile(kCopyOutputFile, WhenMissing::kNotNeeded);
  files.program = ComspecProgram();
  files.table.found.trusted = true;
  files.copy.changes_directory = files.copy_output.changes_directory = true;
  if (table != nullptr && !table->user_file_path.empty()) {
    files.user_directory = WorkDirectory(DosDirectoryOf(table->user_file_path));
    files.users = RewrittenUserFile(run.bbs, table->user_file_path, 1);
  }
  return files;
}

void RankUser(const RankTable& table, UserRecord& user) {
  // The table's amounts are 16 bits; a 32-bit count above them is compared
  // as 65535, which an amount of 65535 (or -1) still catches.  A negative
  // count is a damaged record, and a deleted user is no user: neither is
  // ranked.
  const int64_t count = user.MessageCount();
  if (count < 0 || user.Deleted()) return;
  const auto messages = static_cast<uint16_t>(std::min<int64_t>(count, UINT16_MAX));
  for (size_t k = table.rows.size(); k-- > 0;) {
    if (InWindow(table, table.rows[k], user.SecurityLevel(), messages)) {
      user.SetLevelName(table.rows[k].level);
    }
  }
  for (size_t k = table.rows.size(); k-- > 0;) {
    if (InWindow(table, table.rows[k], user.SecurityLevel(), messages)) {
      user.SetSecurityLevel(table.rows[k].new_sl);
    }
  }
}

void RunRankingJob(RunContext& ctx) {
  Console& console = ctx.console();
  if (!ctx.fs().CanOpenForReading(kRankTableFileName)) {
    ShowErrorBox(console, boxes::kRankingSettings,
                 LineAfterUnreadableFile(ctx, kRankTableFileName, kRunSetupHint));
  }
  const RankTable table = ReadRankTable(ctx.fs());
  MarkJobStarted(console, kRowRanking);
  // Without its copy the user file is not changed.
  if (BackupUserFile(ctx, table.user_file_path)) {
    RewriteUsers(ctx.fs(), table.user_file_path, ctx.bbs().user, UserLoop::kTestThenRead,
                 [&](UserRecord& user) { RankUser(table, user); });
  }
  MarkJobDone(console, kRowRanking);
}

}  // namespace vestran
