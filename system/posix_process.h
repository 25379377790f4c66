// The ProcessRunner of the running system.
#ifndef VESTRAN_SYSTEM_POSIX_PROCESS_H_
#define VESTRAN_SYSTEM_POSIX_PROCESS_H_

#include <string_view>

#include "system/process.h"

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
// This process is made a child subreaper (PR_SET_CHILD_SUBREAPER): what
// the program started and left behind becomes a child of this process when
// its parent ends, instead of init's, so nothing of it can slip away.  Once
// the program has ended, by itself or by a signal, every process still
// descended from this one, whatever its group or session (a background
// child, one that called setsid or setpgid), is named to `note` and gets
// SIGTERM (and SIGCONT, for one that is stopped), then SIGKILL when it is
// still there after kEndWaitSeconds; what turns up meanwhile (a child
// forked just before the kill) gets the same, until this process has no
// child left.  The descendants are found through the parents in
// /proc/PID/stat, and a process is signalled only while its start time
// there is still the one it was found with: never another that got its pid.
// This process has no children of its own beside the programs it runs:
// every one of them is reaped here.
class PosixProcessRunner : public ProcessRunner {
 public:
  ProcessResult Run(const std::string& program, const std::string& argument,
                    const NoteLine& note) override;
};

// Ends the program that a PosixProcessRunner is running, with everything
// it started: sends `signal` to its process group, and SIGTERM to every
// other descendant of this process (one the program left behind, outside
// its group); waits until none is left, at most kEndWaitSeconds, then kills
// what is left with SIGKILL and reaps it; what turns up meanwhile is ended
// as after a program (PosixProcessRunner).  Takes the terminal back if it
// was handed over.  A signal that comes while Run is ending what a program
// left behind finds no program running: every descendant gets SIGTERM.
// Returns at once when this process has no child.
// Async-signal-safe: this is the first step of the handler of an exit
// signal (console/exit_signals.h), which then ends this process.
void EndRunningProgram(int signal);

// The lines for standard error, each ending in "\n", of the processes that
// EndRunningProgram ended outside the program's group and that no `note`
// of PosixProcessRunner::Run has named already: the handler writes them
// after the run's other lines.  Should more be ended than the lines have
// room for, the last line says how many more there were.
// Async-signal-safe.
std::string_view LinesOfProcessesEndedAtSignal();

inline constexpr int kEndWaitSeconds = 5;

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_POSIX_PROCESS_H_
