/*
 * Looks at the standard streams and decides from that whether the screen is drawn.
 * ProbeStandardStreams asks the system; the other functions work on the probe alone, so they can
 * be tried with made-up sizes.
 */
#include "console/terminal_fit.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/screen.h"

namespace vestran {

TerminalProbe ProbeStandardStreams() {
  TerminalProbe probe;
  probe.output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  if (!probe.output_is_terminal) return probe;
  struct winsize size = {};
  // If the call fails, the size stays 0x0, which ScreenFits accepts like a terminal that reports
  // none.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    probe.columns = size.ws_col;
    probe.rows = size.ws_row;
  }
  // One terminal device behind both descriptors, however each was opened.
  struct stat output = {};
  struct stat error = {};
  probe.error_on_output_terminal =
      ::isatty(STDERR_FILENO) == 1 && ::fstat(STDOUT_FILENO, &output) == 0 &&
      ::fstat(STDERR_FILENO, &error) == 0 && output.st_rdev == error.st_rdev;
  return probe;
}

bool ScreenFits(const TerminalProbe& probe) {
  // Either number being 0 counts as no size: 0x25 is accepted, while 80x24 falls through and is
  // one row short.
  if (probe.columns == 0 || probe.rows == 0) return true;
  return probe.columns >= kScreenColumns && probe.rows >= kScreenRows;
}

std::string TooSmallLine(const std::string& program, const TerminalProbe& probe,
                         const std::string& screen) {
  return program + ": the terminal is " + std::to_string(probe.columns) + "x" +
         std::to_string(probe.rows) + "; " + screen + " needs " + std::to_string(kScreenColumns) +
         "x" + std::to_string(kScreenRows);
}

TerminalUse UseOfTerminal(const TerminalProbe& probe, const std::string& program,
                          const std::string& screen) {
  TerminalUse use;
  // Output to a pipe or file returns without a line: not drawing is expected there, unlike on a
  // small terminal.
  if (!probe.output_is_terminal) return use;
  if (!ScreenFits(probe)) {
    use.not_drawn_line = TooSmallLine(program, probe, screen) + ", so nothing is drawn";
    return use;
  }
  use.draw = true;
  use.error_below_screen = probe.error_on_output_terminal;
  return use;
}

}  // namespace vestran
