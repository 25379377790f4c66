/*
 * Declares the job that lists users born in the latest history record's month.
 */
#ifndef VESTRAN_BULLETINS_BIRTHDAYS_H_
#define VESTRAN_BULLETINS_BIRTHDAYS_H_

#include "core/run_context.h"

namespace vestran {

void RunBirthdaysJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_BIRTHDAYS_H_
