#include "jobs/backup.h"

#include "console/status_screen.h"
#include "core/sysop_log.h"
#include "jobs/command_interpreter.h"
#include "jobs/night_keeping.h"
#include "system/cp437.h"

namespace vestran {
namespace {

constexpr char kReportFile[] = "Back.log";
// An archive of each directory of the BBS.
constexpr char kDataArchive[] = "KORVDATA.ZAR";
constexpr char kLogsArchive[] = "KORVLOGS.ZAR";
constexpr char kMsgsArchive[] = "KORVMSGS.ZAR";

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
  nights.Begin(UsesComspec(ctx) ? NightKeeper::Way::kRename : NightKeeper::Way::kLinkOrLater);
  // Without hard links last night's archive stays where the archiver reads
  // it, and takes its kept name just before tonight's replaces it.
  if (nights.deferred() && ctx.platform.archiver != nullptr) {
    ctx.platform.archiver->BeforeReplacingNext([&nights] { nights.KeepBeforeReplacing(); });
  }
  const CommandResult result =
      RunCommand(ctx, "/CPkzip  " + archive + " " + pattern + gap + ">>" + kReportFile,
                 [&] { return ZipFilesBuiltin(ctx, archive, pattern, kReportFile); });
  if (nights.deferred() && ctx.platform.archiver != nullptr) {
    ctx.platform.archiver->BeforeReplacingNext({});
  }
  if (!result.done) ReportArchiveNotWritten(ctx, archive, result.cause);
  nights.Finish(result.older_damaged, kReportFile);
}

}  // namespace

JobFiles BackupFiles::All() const {
  JobFiles files = directories;
  files.insert(files.end(), archives.begin(), archives.end());
  files.insert(files.end(), {report, program});
  AddTo(files, sysop_log);
  return files;
}

BackupFiles BackupFilesOf(const JobFileSource& run) {
  BackupFiles files;
  files.report = TrustedFile(kReportFile, WhenMissing::kMade);
  files.program = ComspecProgram();
  files.sysop_log = SysopLogFile(run);
  // Its end is read for a closing Ctrl-Z before the report is appended.
  files.report.read = files.report.write = true;
  if (run.config != nullptr) {
    for (const std::string& directory :
         {run.config->DataPath(), run.config->LogsPath(), run.config->MsgPath()}) {
      if (!directory.empty()) files.directories.push_back(WorkDirectory(directory));
    }
  }
  for (const char* archive : {kDataArchive, kLogsArchive, kMsgsArchive}) {
    JobFile& file = files.archives.emplace_back(TrustedFile(archive, WhenMissing::kMade));
    file.read = file.changes_directory = true;
  }
  return files;
}

void RunBackupJob(RunContext& ctx) {
  MarkJobStarted(ctx.console(), kRowBackup);
  SysopLog(ctx).WriteLines(
      {std::string(1, cp437::kBlock) + " Backup of Main data/logs/msgs completed!"});
  ZipDirectory(ctx, kDataArchive, ctx.config.DataPath(), " ");
  ZipDirectory(ctx, kLogsArchive, ctx.config.LogsPath(), " ");
  ZipDirectory(ctx, kMsgsArchive, ctx.config.MsgPath(), "  ");
  MarkJobDone(ctx.console(), kRowBackup);
}

}  // namespace vestran
