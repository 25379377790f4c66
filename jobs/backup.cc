#include "jobs/backup.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunBackupJob(RunContext&) {}

}  // namespace vestran
