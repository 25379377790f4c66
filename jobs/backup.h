/*
 * Declares the job that archives the data, logs and message directories.
 */
#ifndef VESTRAN_JOBS_BACKUP_H_
#define VESTRAN_JOBS_BACKUP_H_

#include "core/run_context.h"

namespace vestran {

void RunBackupJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_JOBS_BACKUP_H_
