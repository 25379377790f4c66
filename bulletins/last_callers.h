#ifndef VESTRAN_BULLETINS_LAST_CALLERS_H_
#define VESTRAN_BULLETINS_LAST_CALLERS_H_

#include <optional>

#include "core/job_files.h"
#include "core/run_context.h"

namespace vestran {

// What the last-callers bulletin uses (core/job_files.h).
struct LastCallersFiles {
  // Laston.dat, all of it that there is, where Renegade.dat gives it.
  std::optional<JobFile> callers;
  JobFile template_file;  // Vestran.TPL, copied into the bulletin
  JobFile colours;        // Color.dat
  std::optional<JobFile> sysop_log;
  JobFiles All() const;
};
LastCallersFiles LastCallersFilesOf(const JobFileSource& run);

void RunLastCallersJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_LAST_CALLERS_H_
