#ifndef VESTRAN_BULLETINS_BIRTHDAYS_H_
#define VESTRAN_BULLETINS_BIRTHDAYS_H_

#include <optional>

#include "core/job_files.h"
#include "core/run_context.h"

namespace vestran {

// What the birthday bulletin uses (core/job_files.h): the user file, where
// Renegade.dat gives it.
struct BirthdaysFiles {
  // Record 0 and at least one user: a user is read before the end is
  // tested for.
  std::optional<JobFile> users;
  JobFiles All() const;
};
BirthdaysFiles BirthdaysFilesOf(const JobFileSource& run);

void RunBirthdaysJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_BIRTHDAYS_H_
