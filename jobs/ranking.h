#ifndef VESTRAN_JOBS_RANKING_H_
#define VESTRAN_JOBS_RANKING_H_

#include "core/run_context.h"

namespace vestran {

void RunRankingJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_JOBS_RANKING_H_
