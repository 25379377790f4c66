#ifndef VESTRAN_BULLETINS_STATISTICS_H_
#define VESTRAN_BULLETINS_STATISTICS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "core/job_files.h"
#include "core/run_context.h"

namespace vestran {

// What the statistics bulletin uses (core/job_files.h): its colours, and
// Renegade.dat and History.Dat read afresh.
struct StatisticsFiles {
  JobFile colours;  // system.dat
  JobFile config;
  std::optional<JobFile> history;  // where Renegade.dat gives it
  std::optional<JobFile> sysop_log;
  JobFiles All() const;
};
StatisticsFiles StatisticsFilesOf(const JobFileSource& run);

void RunStatisticsJob(RunContext& ctx);

// The day's activity, ActiveMinutes as a percentage of the 1440 minutes of a
// day, right-aligned in at least five characters with one decimal (" 25.0",
// "100.0", "138.9").  It is rounded from the exact value, halves away from
// zero: 18 minutes, exactly 1.25 percent, give "  1.3".  The later releases
// count the minutes in 32 bits, signed: a negative count (a damaged day)
// gives a negative percentage.
std::string PercentText(int32_t active_minutes);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_STATISTICS_H_
