// The message-count security ranking ("-M"): every user whose security level
// lies in the table's window gets the level and level name of the table row
// that their number of messages falls under.  The user file is copied to
// Users.Bak first, and left as it is when the copy was not made; the job
// writes no bulletin and no log line.
#ifndef VESTRAN_JOBS_RANKING_H_
#define VESTRAN_JOBS_RANKING_H_

#include <optional>

#include "bbsdata/user_record.h"
#include "core/job_files.h"
#include "core/run_context.h"
#include "settings/rank_table.h"

namespace vestran {

// What the ranking uses (core/job_files.h): the table, and once it is read
// the user file it names.
struct RankingFiles {
  SettingsFile table;  // Plevorin.Cfg, which names the user file
  // Where the table names a user file (none before it is read): its
  // directory and the file, rewritten in the release's layout.
  std::optional<JobFile> user_directory;
  std::optional<JobFile> users;
  JobFile copy;         // Users.Bak, made anew beside the old one by the built-in copy
  JobFile copy_output;  // KEB.DAT, the copy's output, removed
  JobFile program;      // the copy by the program COMSPEC names
  // Back.log, appended to with the kept nights of Users.Bak, when nights
  // are kept (VESTRAN_KEEP_NIGHTS).
  std::optional<JobFile> nights_report;
  JobFiles All() const;
};
// `table` is null before the table is read; `keeps_nights` when
// VESTRAN_KEEP_NIGHTS asks for earlier nights.
RankingFiles RankingFilesOf(const JobFileSource& run, const RankTable* table,
                            bool keeps_nights = false);

void RunRankingJob(RunContext& ctx);

// The level rule, then the security-level rule, on one user:
//
//   window(k): MinSL < SecurityLevel <= MaxSL and MessageCount <= AmountMsgs(k)
//
//   Level rule: for k = 6 down to 1, if window(k) holds, LevelName becomes
//   Level(k).  SecurityLevel does not change here, so the lowest matching row
//   names the user.
//   SL rule: for k = 6 down to 1, if window(k) holds for the level as it
//   stands at that moment, SecurityLevel becomes NewSL(k).  A row that sets a
//   level outside the window stops every later row from matching.
void RankUser(const RankTable& table, UserRecord& user);

}  // namespace vestran

#endif  // VESTRAN_JOBS_RANKING_H_
