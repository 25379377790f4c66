// What kind of run a command line asks for, and the lines for the
// arguments in it that are no switch.
//
//   vestran SWITCH... BASENAME BBSDIR
//
// --check, --help and --version mean the same wherever they stand before the
// base name and the directory (the last two arguments): a command line that holds
// --check is a check run, whatever else it holds, so that a check can never
// turn into a night's run by where it was typed.  An argument among the
// switches that is no switch, and one after the BBS directory, is ignored
// with a line for the sysop: a typo must not pass for a good night.
#ifndef VESTRAN_VESTRAN_COMMAND_LINE_H_
#define VESTRAN_VESTRAN_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "vestran/job_table.h"

namespace vestran {

enum class CommandKind { kRun, kCheck, kHelp, kVersion };

struct CommandLine {
  CommandKind kind = CommandKind::kRun;
  // The run's arguments: the command line without the options above.
  std::vector<std::string> args;
};

CommandLine ReadCommandLine(const std::vector<std::string>& args);

// One line for each argument of the run's `args` that stands among the
// switches and is none, or after the BBS directory: "vestran: -X is not a
// switch, ignored; the switches are ...".  None for fewer than three
// arguments, which make no command line at all.
std::vector<std::string> NotASwitchLines(const std::vector<std::string>& args,
                                         const std::array<JobEntry, 9>& jobs = kJobTable);

// Whether a switch in the option slots starts a job, as dispatch reads them
// (the base name and the directory among them, where they stand in slots).
bool AsksForAJob(const std::array<std::string, kOptionSlotCount>& slots,
                 const std::array<JobEntry, 9>& jobs = kJobTable);

// The line of a command line of which no argument asks for a job.
std::string NoJobLine(const std::array<JobEntry, 9>& jobs = kJobTable);

}  // namespace vestran

#endif  // VESTRAN_VESTRAN_COMMAND_LINE_H_
