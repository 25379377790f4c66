#include "jobs/ranking.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunRankingJob(RunContext&) {}

}  // namespace vestran
