#ifndef VESTRAN_BULLETINS_STATISTICS_H_
#define VESTRAN_BULLETINS_STATISTICS_H_

#include <cstdint>
#include <string>

#include "core/run_context.h"

namespace vestran {

void RunStatisticsJob(RunContext& ctx);

// The day's activity, ActiveMinutes as a percentage of the 1440 minutes of a
// day, right-aligned in at least five characters with one decimal (" 25.0",
// "100.0", "138.9").  It is rounded from the exact value, halves upwards:
// 18 minutes, exactly 1.25 percent, give "  1.3".  The count is the whole
// signed 32-bit counter of the later releases: -60 minutes give " -4.2",
// 100000 give "6944.4".
std::string PercentText(int32_t active_minutes);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_STATISTICS_H_
