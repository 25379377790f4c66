// The line for the sysop that follows a run-time error report or an error
// box of a vestran run: "vestran: WHAT FAILED: LINUX PATH: CAUSE"
// (dosnames/diagnosis.h), with what only the run knows beside the look at
// the file system: the fields of Renegade.dat that names are built from,
// and the BBS directory of the command line.
#ifndef VESTRAN_CORE_FAILURE_LINES_H_
#define VESTRAN_CORE_FAILURE_LINES_H_

#include <string>

#include "core/run_context.h"
#include "system/error.h"

namespace vestran {

// After the report of `error`.  A name built from a field of Renegade.dat
// that is empty is just the fixed file name ("" + "History.Dat"): its
// cause is that field ("DataPath in Renegade.dat is empty").
std::string LineAfterRunError(RunContext& ctx, const RunError& error);

// After a box shown because `dos_name` cannot be opened for reading.
// `hint_when_missing` follows the cause ("; " between) when the file is
// not there, and "see man vestran" ends the line.
std::string LineAfterUnreadableFile(RunContext& ctx, const std::string& dos_name,
                                    const std::string& hint_when_missing = "");

// After the box of a Renegade.dat missing from the BBS directory: a BBS
// directory without its closing backslash is named when the file is found
// with it.
std::string LineAfterMissingConfig(RunContext& ctx);

// After the boxes of a run with too few arguments: the usage.
std::string LineAfterNoCommandLine(RunContext& ctx);

// Adds `utf8_line` to the run's notes, the lines written to standard error
// at its end; a signal that ends the run before then writes them too
// (console/exit_signals.h).
void AddNote(RunContext& ctx, std::string utf8_line);

// The hint for a settings file that vestran-setup writes.
inline constexpr char kRunSetupHint[] = "run vestran-setup to make it";

}  // namespace vestran

#endif  // VESTRAN_CORE_FAILURE_LINES_H_
