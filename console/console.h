// The text console of both programs: the screen model, its mirror on a
// terminal, the tone generator and plain error text for standard error.
#ifndef VESTRAN_CONSOLE_CONSOLE_H_
#define VESTRAN_CONSOLE_CONSOLE_H_

#include <string>
#include <utility>
#include <vector>

#include "console/ansi_renderer.h"
#include "console/screen.h"
#include "console/terminal_fit.h"
#include "system/streams.h"
#include "system/tones.h"

namespace vestran {

class Console {
 public:
  // Draws when standard output is a terminal, standard error being that
  // terminal too.
  Console(Streams& streams, ToneGenerator& tones)
      : Console(streams, tones,
                TerminalUse{streams.OutputIsTerminal(), streams.OutputIsTerminal(), {}}) {}
  // Uses the terminal as the program's start found it (terminal_fit.h).
  Console(Streams& streams, ToneGenerator& tones, TerminalUse use)
      : streams_(streams), tones_(tones), use_(std::move(use)) {}

  void ClearScreen();
  void ShowScreen(const ScreenImage& image);
  void PlaceCursor(int column, int row);
  void SetColour(uint8_t foreground, bool blink = false);
  void SetBackground(uint8_t background);
  void Write(const std::string& text);
  void WriteLine(const std::string& text);
  void Backspace();

  // Plays a sound and returns when it has finished.
  void Play(const std::vector<ToneStep>& sound) { tones_.Play(sound); }

  // Whether the screen is drawn on a terminal.  When it is not, error boxes
  // also go to standard error as plain lines.
  bool on_terminal() const { return use_.draw; }

  // A line of code page 437 text to standard error, translated to UTF-8.
  // After Finish, when standard error is the terminal drawn on, the first
  // report moves the terminal's cursor to the line below the screen, so
  // that the report and the shell's prompt after it leave the drawn screen
  // whole.  When standard error goes elsewhere the terminal is left as
  // drawn, its cursor where the screen's stands.
  void ReportLine(const std::string& text);

  // A line for the sysop that is already UTF-8 (system/error.h's
  // DiagnosticLine), to standard error, placed as ReportLine places its
  // reports.
  void ReportDiagnostic(const std::string& utf8_line);

  // What moves a terminal's cursor below the 25 rows of the screen (the
  // terminal scrolls if it has no more rows).
  static constexpr char kBelowScreen[] = "\x1b[25;1H\r\n";

  // Leaves the terminal usable: called once on every way out.
  void Finish();

  const Screen& screen() const { return screen_; }

 private:
  void Refresh();
  void MoveBelowScreen();

  Streams& streams_;
  ToneGenerator& tones_;
  TerminalUse use_;
  Screen screen_;
  AnsiRenderer renderer_;
  bool finished_ = false;
  bool below_screen_ = false;
};

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_CONSOLE_H_
