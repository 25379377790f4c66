// The nine jobs and their switches, in the order in which the switches are
// tested within one option slot.
#ifndef VESTRAN_VESTRAN_JOB_TABLE_H_
#define VESTRAN_VESTRAN_JOB_TABLE_H_

#include <array>

#include "core/run_context.h"

namespace vestran {

struct JobEntry {
  const char* upper_switch;
  const char* lower_switch;
  void (*run)(RunContext& ctx);
  // Whether the job writes a screen into the bulletin file.
  bool writes_bulletin = true;
};

extern const std::array<JobEntry, 9> kJobTable;

// Runs the job of every switch in the option slots: first the upper-case
// switches of slots 1 to 9, then the lower-case ones.  Matches are exact and
// case-sensitive; a slot starts at most one job per pass; any other text is
// ignored.
// Tonight's bulletin file is put in place right after the last job that
// writes a bulletin screen (CommitBulletinFile).
void Dispatch(RunContext& ctx, const std::array<JobEntry, 9>& table = kJobTable);

// Whether any job that the option slots start writes a bulletin screen.
bool WritesBulletin(const RunContext& ctx, const std::array<JobEntry, 9>& table = kJobTable);

}  // namespace vestran

#endif  // VESTRAN_VESTRAN_JOB_TABLE_H_
