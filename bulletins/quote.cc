#include "bulletins/quote.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunQuoteJob(RunContext&) {}

}  // namespace vestran
