#ifndef VESTRAN_JOBS_BACKUP_H_
#define VESTRAN_JOBS_BACKUP_H_

#include <optional>

#include "core/job_files.h"
#include "core/run_context.h"

namespace vestran {

// What the backup uses (core/job_files.h).
struct BackupFiles {
  // DataPath, LogsPath and MsgPath, each listed and every file of it read,
  // where Renegade.dat gives them (an empty path names none).
  JobFiles directories;
  // KORVDATA.ZAR, KORVLOGS.ZAR and KORVMSGS.ZAR: read, and made anew beside
  // the old one.
  JobFiles archives;
  JobFile report;   // Back.log, appended to
  JobFile program;  // the archiver by the program COMSPEC names
  std::optional<JobFile> sysop_log;
  JobFiles All() const;
};
BackupFiles BackupFilesOf(const JobFileSource& run);

void RunBackupJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_JOBS_BACKUP_H_
