#include "console/console.h"

#include "system/cp437.h"

namespace vestran {

void Console::Refresh() {
  if (use_.draw) {
    streams_.WriteOutput(renderer_.Draw(screen_));
  } else if (!use_.not_drawn_line.empty()) {
    // Said where the screen would first have been drawn, not at the start:
    // a run refused before that draws nothing and says its one line only.
    streams_.WriteError(use_.not_drawn_line + "\n");
    use_.not_drawn_line.clear();
  }
}

void Console::ClearScreen() {
  screen_.Clear();
  Refresh();
}

void Console::ShowScreen(const ScreenImage& image) {
  screen_.Show(image);
  Refresh();
}

void Console::PlaceCursor(int column, int row) {
  screen_.PlaceCursor(column, row);
  Refresh();
}

void Console::SetColour(uint8_t foreground, bool blink) { screen_.SetColour(foreground, blink); }

void Console::SetBackground(uint8_t background) { screen_.SetBackground(background); }

void Console::Write(const std::string& text) {
  screen_.Write(text);
  Refresh();
}

void Console::WriteLine(const std::string& text) {
  screen_.WriteLine(text);
  Refresh();
}

void Console::Backspace() {
  screen_.Backspace();
  Refresh();
}

void Console::ReportLine(const std::string& text) {
  MoveBelowScreen();
  // Control bytes from a file name are shown as their glyphs: raw, they
  // could upset the terminal the report lands on.
  streams_.WriteError(Cp437ToUtf8(text, true) + "\n");
}

void Console::ReportDiagnostic(const std::string& utf8_line) {
  MoveBelowScreen();
  streams_.WriteError(utf8_line + "\n");
}

void Console::MoveBelowScreen() {
  if (finished_ && use_.draw && use_.error_below_screen && !below_screen_) {
    // The report shares the terminal with the drawn screen: written where
    // the cursor stopped it would cover the screen (after a run-time error
    // the cursor may stand anywhere in it), and the shell's prompt after it.
    // It goes on the line below the screen instead; the model keeps its
    // cursor.
    below_screen_ = true;
    streams_.WriteOutput(kBelowScreen);
  }
}

void Console::Finish() {
  if (finished_) return;
  finished_ = true;
  if (use_.draw) streams_.WriteOutput(renderer_.Finish(screen_));
}

}  // namespace vestran
