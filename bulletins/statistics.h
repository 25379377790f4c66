#ifndef VESTRAN_BULLETINS_STATISTICS_H_
#define VESTRAN_BULLETINS_STATISTICS_H_

#include "core/run_context.h"

namespace vestran {

void RunStatisticsJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_STATISTICS_H_
