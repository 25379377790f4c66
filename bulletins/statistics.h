#ifndef VESTRAN_BULLETINS_STATISTICS_H_
#define VESTRAN_BULLETINS_STATISTICS_H_

#include <string>

#include "core/run_context.h"

namespace vestran {

void RunStatisticsJob(RunContext& ctx);

// The activity percentage right-aligned in at least five characters with
// one decimal (" 25.0", "100.0", "138.9").
std::string PercentText(double percent);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_STATISTICS_H_
