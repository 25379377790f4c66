#include "bulletins/last_callers.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunLastCallersJob(RunContext&) {}

}  // namespace vestran
