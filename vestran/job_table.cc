/*
 * Ties each switch pair to its job function and scans the option slots twice, so argument order,
 * not table order, decides which job runs first within a pass.
 */
#include "vestran/job_table.h"

#include "bulletins/account_info.h"
#include "bulletins/birthdays.h"
#include "bulletins/front_door.h"
#include "bulletins/last_callers.h"
#include "bulletins/quote.h"
#include "bulletins/statistics.h"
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
    {"-M", "-m", RunRankingJob},
    {"-BK", "-bk", RunBackupJob},
    {"-B", "-b", RunBirthdaysJob},
    {"-F", "-f", RunFrontDoorJob},
}};

void Dispatch(RunContext& ctx, const std::array<JobEntry, 9>& table) {
  // With slots "-l" and "-S", statistics runs in the first pass and last callers in the second.
  for (bool upper : {true, false}) {
    for (const std::string& slot : ctx.option_slots) {
      for (const JobEntry& job : table) {
        if (slot == (upper ? job.upper_switch : job.lower_switch)) {
          // Nothing is caught here: a job that throws ends both passes, and the remaining slots
          // start nothing.
          job.run(ctx);
          break;
        }
      }
    }
  }
}

}  // namespace vestran
