// The ProcessRunner of the running system.
#ifndef VESTRAN_PLATFORM_POSIX_PROCESS_H_
#define VESTRAN_PLATFORM_POSIX_PROCESS_H_

#include "platform/process.h"

namespace vestran {

// Starts the program with posix_spawnp: a name without "/" is looked for on
// PATH, no shell is involved, the argument reaches the program as it is.
// The child gets the default action for every signal (this program ignores
// SIGXFSZ, which a child must not inherit) and the same standard streams.
//
// The program runs in a process group of its own, so that it and whatever
// it starts can be ended together (EndRunningProgram).  When this process
// is the foreground of the terminal on standard input, the program's group
// is handed that terminal while it runs, as a shell hands it to a job, and
// this process takes it back when the program is done.  Keys of the
// terminal then reach the program only, so when it is ended by the break
// key (SIGINT), SIGQUIT or a hang-up (SIGHUP), that signal is raised here
// too, and ends this run as it would have without the program.  When the
// program is stopped (Ctrl-Z on its terminal), this process stops too, so
// that the shell gets its terminal back; when it is continued, so is the
// program.
//
// What the program's start met is reported as ProcessResult::kNotStarted
// with its errno, also a failure of the exec itself (a missing program, one
// that may not be run, a script whose interpreter is missing): posix_spawnp
// hands that back instead of a child's exit status.
//
// This process is made a child subreaper: what the program started and
// left behind becomes a child of this process when the program ends, so
// that EndRunningProgram can reap it and know when the group is gone.
class PosixProcessRunner : public ProcessRunner {
 public:
  ProcessResult Run(const std::string& program, const std::string& argument) override;
};

// Ends the program that a PosixProcessRunner is running, with everything
// in its process group: sends `signal` to the group, waits until no process
// of it is left, at most kEndWaitSeconds, then kills what is left with
// SIGKILL and reaps it, and takes the terminal back if it was handed over.
// Does nothing when no program is running.  Async-signal-safe: this is the
// first step of the handler of an exit signal (console/exit_signals.h),
// which then ends this process.
void EndRunningProgram(int signal);

inline constexpr int kEndWaitSeconds = 5;

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_POSIX_PROCESS_H_
