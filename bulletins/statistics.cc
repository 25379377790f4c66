#include "bulletins/statistics.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunStatisticsJob(RunContext&) {}

}  // namespace vestran
