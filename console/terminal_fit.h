// Whether the 80x25 screen is drawn on the terminal a program was started
// on, and whether its lines to standard error land on that same terminal.
//
// Found once, when the program starts: a window resized during the run is
// neither watched nor drawn on anew.  A terminal smaller than the screen
// would wrap its rows and scroll it (a tick would then show on the wrong
// job's row), so it is treated as no terminal at all, as under cron: nothing
// is drawn, the boxes go to standard error as lines, no tone sounds.  A
// terminal that reports no size (a serial line, some consoles answer 0x0)
// is drawn on, as it always was.
#ifndef VESTRAN_CONSOLE_TERMINAL_FIT_H_
#define VESTRAN_CONSOLE_TERMINAL_FIT_H_

#include <string>

namespace vestran {

// What the program finds on its standard output and standard error.
struct TerminalProbe {
  bool output_is_terminal = false;
  // The size that terminal reports for itself; 0 where it reports none.
  int columns = 0;
  int rows = 0;
  // Standard error is the terminal of standard output.
  bool error_on_output_terminal = false;
};

// Looks at standard output and standard error now.
TerminalProbe ProbeStandardStreams();

// Whether the screen can be drawn on a terminal of the probe's size: at
// least 80 columns and 25 rows, or no size reported (0 columns or 0 rows).
bool ScreenFits(const TerminalProbe& probe);

// "PROGRAM: the terminal is 60x20; SCREEN needs 80x25": the start of the line
// that says why a terminal is not drawn on.
std::string TooSmallLine(const std::string& program, const TerminalProbe& probe,
                         const std::string& screen);

// How the console uses what the probe found.
struct TerminalUse {
  // The screen is drawn on standard output.
  bool draw = false;
  // Standard error is that terminal: a line written after the final screen
  // goes below it, so that the line and the shell's prompt leave it whole.
  // Elsewhere (a pipe, a file) the terminal is left exactly as drawn.
  bool error_below_screen = false;
  // Written once to standard error (UTF-8, no line end) where the screen
  // would first have been drawn: why it is not.  Empty: nothing to say.
  std::string not_drawn_line;
};

// The use of a probed terminal by `program`, whose screen is called
// `screen` in the line about a terminal too small for it.
TerminalUse UseOfTerminal(const TerminalProbe& probe, const std::string& program,
                          const std::string& screen);

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_TERMINAL_FIT_H_
