/*
 * Declares the job that fills the sysop's template with recent callers.
 */
#ifndef VESTRAN_BULLETINS_LAST_CALLERS_H_
#define VESTRAN_BULLETINS_LAST_CALLERS_H_

#include "core/run_context.h"

namespace vestran {

void RunLastCallersJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_LAST_CALLERS_H_
