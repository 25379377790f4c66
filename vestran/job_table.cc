/*
 * Turns the option slots into an ordered list of jobs and runs them. Dispatch and WritesBulletin
 * both work from the list JobsToRun builds, so start-up, which begins the bulletin only on a yes,
 * agrees with what then runs. That holds only if both get the same table.
 */
#include "vestran/job_table.h"

#include <vector>

#include "bulletins/account_info.h"
#include "bulletins/birthdays.h"
#include "bulletins/front_door.h"
#include "bulletins/last_callers.h"
#include "bulletins/quote.h"
#include "bulletins/statistics.h"
#include "core/bulletin.h"
#include "jobs/backup.h"
#include "jobs/bonus.h"
#include "jobs/ranking.h"

namespace vestran {

const std::array<JobEntry, 9> kJobTable = {{
    {"-L", "-l", RunLastCallersJob},
    {"-S", "-s", RunStatisticsJob},
    {"-Q", "-q", RunQuoteJob},
    {"-I", "-i", RunAccountInfoJob},
    {"-R", "-r", RunBonusJob},
    {"-M", "-m", RunRankingJob, /*writes_bulletin=*/false},
    {"-BK", "-bk", RunBackupJob, /*writes_bulletin=*/false},
    {"-B", "-b", RunBirthdaysJob},
    {"-F", "-f", RunFrontDoorJob},
}};

namespace {

// The jobs the option slots start, in the order they run: first the
// upper-case switches of slots 1 to 9, then the lower-case ones.
std::vector<const JobEntry*> JobsToRun(const RunContext& ctx,
                                       const std::array<JobEntry, 9>& table) {
  std::vector<const JobEntry*> jobs;
  // Slots "-l", "-S" give -S in the first pass and -l in the second; a repeated switch is added
  // again.
  for (bool upper : {true, false}) {
    for (const std::string& slot : ctx.option_slots) {
      for (const JobEntry& job : table) {
        if (slot == (upper ? job.upper_switch : job.lower_switch)) {
          jobs.push_back(&job);
          break;
        }
      }
    }
  }
  return jobs;
}

}  // namespace

void Dispatch(RunContext& ctx, const std::array<JobEntry, 9>& table) {
  const std::vector<const JobEntry*> jobs = JobsToRun(ctx, table);
  // An index k never reaches, so nothing is committed when no job writes a bulletin.
  size_t last_bulletin = jobs.size();
  for (size_t k = 0; k < jobs.size(); ++k) {
    if (jobs[k]->writes_bulletin) last_bulletin = k;
  }
  for (size_t k = 0; k < jobs.size(); ++k) {
    jobs[k]->run(ctx);
    // Later jobs cannot hold the bulletin back by failing; a throw up to here skips the commit.
    if (k == last_bulletin) CommitBulletinFile(ctx);
  }
}

bool WritesBulletin(const RunContext& ctx, const std::array<JobEntry, 9>& table) {
  for (const JobEntry* job : JobsToRun(ctx, table)) {
    if (job->writes_bulletin) return true;
  }
  return false;
}

}  // namespace vestran
