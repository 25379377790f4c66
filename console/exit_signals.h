// The signals that end a program from outside: the break key (SIGINT), a
// shutdown (SIGTERM), a closed terminal (SIGHUP) and the quit key
// (SIGQUIT).
//
// A program that COMSPEC names and that is running at that moment is ended
// first, with whatever it started (system/posix_process.h): its process
// group gets the same signal, what it started outside that group SIGTERM,
// and whatever is still there after five seconds SIGKILL; so does what a
// program that has ended left running.  Only then does the run end, so that
// nothing of it is left to collide with the next one.  Each process ended
// outside the program's group gets a line on standard error, after the
// run's other lines.  This is done in the handler itself, with the
// async-signal-safe calls only: the handler can be run at any point of the
// run, and ends the process without returning to it.
//
// Such an end leaves like every other way out: the final screen goes to
// VESTRAN_SCREEN_DUMP, the speaker falls silent, and on a terminal the
// colours are reset and the cursor put below the screen.  Then the signal
// ends the process as it would have (a shell sees 128 + its number).
// Nothing is undone or finished: the files are left as a kill leaves them,
// which every job is written to survive.
#ifndef VESTRAN_CONSOLE_EXIT_SIGNALS_H_
#define VESTRAN_CONSOLE_EXIT_SIGNALS_H_

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/screen_dump.h"

namespace vestran {

class ExitSignalGuard {
 public:
  // Catches the signals for as long as the guard lives.  `screen` must
  // outlive it; `terminal_fd` is standard output when it is a terminal,
  // else -1.  Where the dump goes is decided now, as at every other end
  // (console/screen_dump.h): a dump refused there gives its line on
  // standard error instead.  Its temporary file is named with the
  // program's `temporary_prefix` (filesystem/temporary_file.h).
  ExitSignalGuard(const Screen& screen, const ScreenDumpTarget& dump, int terminal_fd,
                  const std::string& temporary_prefix);
  ~ExitSignalGuard();

  ExitSignalGuard(const ExitSignalGuard&) = delete;
  ExitSignalGuard& operator=(const ExitSignalGuard&) = delete;
};

// The lines for standard error that the run would write at its end (the
// failures it has met and gone on from, such as an archive not written),
// written by the handler after the terminal is restored, so that a run
// ended by a signal still tells the sysop of them.  Replaces the lines set
// before; an empty list, once the run has written them itself, sets none.
void SetLinesForSignalEnd(const std::vector<std::string>& utf8_lines);

// Does what the handler does before the signal ends the process (the dump,
// the speaker, the terminal), without allocating: for an end that cannot
// take the usual way, such as the last resort when memory has run out
// (system/heap_overflow.h).  Does nothing when no guard lives.
void RestoreAtAbruptEnd();

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_EXIT_SIGNALS_H_
