#ifndef VESTRAN_BULLETINS_ACCOUNT_INFO_H_
#define VESTRAN_BULLETINS_ACCOUNT_INFO_H_

#include <optional>

#include "core/job_files.h"
#include "core/run_context.h"

namespace vestran {

// What the account information bulletin uses (core/job_files.h): no file
// of its own, the sysop log only.
struct AccountInfoFiles {
  std::optional<JobFile> sysop_log;
  JobFiles All() const;
};
AccountInfoFiles AccountInfoFilesOf(const JobFileSource& run);

void RunAccountInfoJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_ACCOUNT_INFO_H_
