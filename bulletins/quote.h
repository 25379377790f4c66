#ifndef VESTRAN_BULLETINS_QUOTE_H_
#define VESTRAN_BULLETINS_QUOTE_H_

#include "core/run_context.h"

namespace vestran {

void RunQuoteJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_QUOTE_H_
