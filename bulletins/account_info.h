/*
 * Declares the job that appends the fixed account screen to the bulletin file.
 */
#ifndef VESTRAN_BULLETINS_ACCOUNT_INFO_H_
#define VESTRAN_BULLETINS_ACCOUNT_INFO_H_

#include "core/run_context.h"

namespace vestran {

void RunAccountInfoJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_ACCOUNT_INFO_H_
