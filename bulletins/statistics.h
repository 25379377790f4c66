#ifndef VESTRAN_BULLETINS_STATISTICS_H_
#define VESTRAN_BULLETINS_STATISTICS_H_

#include <cstdint>
#include <string>

#include "core/run_context.h"

namespace vestran {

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
