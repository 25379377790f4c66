#include "jobs/bonus.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunBonusJob(RunContext&) {}

}  // namespace vestran
