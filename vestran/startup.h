// VESTRAN's entry: the command line, the start-up checks, the run and its
// end.
//
//   vestran SWITCH... BASENAME BBSDIR
//
// Arguments 1 to 9 fill the nine option slots; the second-last argument
// (argument 10 when there are more than 11) is the bulletin's base name and
// the last (argument 11) the BBS directory, which holds Renegade.dat and ends
// with a backslash.  So with ten arguments or fewer the base name stands in
// a slot too, and starts a job if it happens to equal a switch.
#ifndef VESTRAN_VESTRAN_STARTUP_H_
#define VESTRAN_VESTRAN_STARTUP_H_

#include <string>
#include <vector>

#include "core/run_context.h"
#include "vestran/job_table.h"

namespace vestran {

// Fills the option slots, base name and BBS directory from the arguments
// (without the program name).  Needs at least three arguments.
void SplitCommandLine(const std::vector<std::string>& args, RunContext& ctx);

// Whether the option slots ask for a job that rewrites the user file (-R,
// -M, in either case).
bool RewritesUserFile(const RunContext& ctx);

// Runs VESTRAN and returns its exit status.  Every way out ends here: a
// finished run, an error box, a run-time error (reported on standard
// error).  The screen dump of VESTRAN_SCREEN_DUMP is written on each.
int RunVestran(const std::vector<std::string>& args, Platform& platform,
               const std::array<JobEntry, 9>& jobs = kJobTable);

// Writes the final screen to the file that VESTRAN_SCREEN_DUMP names, if
// set (console/screen_dump.h).
void WriteScreenDump(Platform& platform);

}  // namespace vestran

#endif  // VESTRAN_VESTRAN_STARTUP_H_
