#ifndef VESTRAN_JOBS_BONUS_H_
#define VESTRAN_JOBS_BONUS_H_

#include "core/run_context.h"

namespace vestran {

void RunBonusJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_JOBS_BONUS_H_
