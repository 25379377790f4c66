#include "jobs/backup.h"

#include "console/status_screen.h"
#include "core/sysop_log.h"
#include "jobs/command_interpreter.h"
#include "jobs/night_keeping.h"
#include "platform/cp437.h"

namespace vestran {
namespace {

constexpr char kReportFile[] = "Back.log";

// One "Pkzip" command.  `gap` is the blank or blanks before the redirection:
// the BBS's tool wrote two in the last of its three lines, and a sysop's
// interpreter may see the lines as written.  An archive that was not
// written is the sysop's to hear of; the job goes on with the next one.
void ZipDirectory(RunContext& ctx, const std::string& archive, const std::string& directory,
                  const char* gap) {
  const std::string pattern = directory + "*.*";
  // Last night's archive is kept before tonight's takes its place: as a
  // second name of the file when the built-in archiver writes tonight's
  // beside it, under its kept name when another program may update it in
  // place.
  KeptNights nights(ctx, archive);
  nights.Begin(UsesComspec(ctx) ? NightKeeper::Way::kRename : NightKeeper::Way::kLink);
  const CommandResult result =
      RunCommand(ctx, "/CPkzip  " + archive + " " + pattern + gap + ">>" + kReportFile,
                 [&] { return ZipFilesBuiltin(ctx, archive, pattern, kReportFile); });
  if (!result.done) ReportArchiveNotWritten(ctx, archive, result.cause);
  nights.Finish(result.older_damaged, kReportFile);
}

}  // namespace

void RunBackupJob(RunContext& ctx) {
  MarkJobStarted(ctx.console(), kRowBackup);
  SysopLog(ctx).WriteLines(
      {std::string(1, cp437::kBlock) + " Backup of Main data/logs/msgs completed!"});
  ZipDirectory(ctx, "KORVDATA.ZAR", ctx.config.DataPath(), " ");
  ZipDirectory(ctx, "KORVLOGS.ZAR", ctx.config.LogsPath(), " ");
  ZipDirectory(ctx, "KORVMSGS.ZAR", ctx.config.MsgPath(), "  ");
  MarkJobDone(ctx.console(), kRowBackup);
}

}  // namespace vestran
