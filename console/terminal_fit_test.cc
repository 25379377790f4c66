/*
 * Checks the handling of a terminal too small for the screen in two stages. UseOfTerminal is first
 * tested as a plain decision, from a probe to a TerminalUse. The console tests then hand a
 * ready-made TerminalUse to a Console over fake streams, so they do not depend on that decision.
 * What would reach the terminal collects in streams.output and what would reach standard error in
 * streams.error, and the tests compare the two as exact text.
 */
#include "console/terminal_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/status_screen.h"
#include "system/error.h"
#include "tests/testing/fakes.h"
#include "tests/testing/status_screen_pictures.h"

namespace vestran {
namespace {

using testing::FakeStreams;
using testing::FakeTones;
using testing::TemplateBox;

// A size of 0 means not known, and an unknown size does not stop the drawing: {true, 0, 20} is
// drawn although 20 rows are fewer than 25. Once both sizes are known, one missing column or row
// is enough to refuse.
TEST(TerminalFitTest, UseOfWhatTheProgramFinds) {
  struct Case {
    const char* what;
    TerminalProbe probe;
    bool draw;
    bool error_below_screen;
    const char* line;
  };
  // The table keeps only a pointer into this string, so it must outlive the loop over the cases.
  const std::string small =
      "vestran: the terminal is 60x20; the status screen needs 80x25, "
      "so nothing is drawn";
  const Case cases[] = {
      {"no terminal (cron)", {false, 0, 0, false}, false, false, ""},
      {"80x25, standard error on it", {true, 80, 25, true}, true, true, ""},
      {"80x25, standard error in a pipe", {true, 80, 25, false}, true, false, ""},
      {"larger than the screen", {true, 132, 50, true}, true, true, ""},
      {"no size reported", {true, 0, 0, true}, true, true, ""},
      {"only its rows reported", {true, 0, 20, true}, true, true, ""},
      {"60x20", {true, 60, 20, true}, false, false, small.c_str()},
      {"one column short",
       {true, 79, 25, true},
       false,
       false,
       "vestran: the terminal is 79x25; the status screen needs 80x25, so nothing is drawn"},
      {"one row short",
       {true, 80, 24, false},
       false,
       false,
       "vestran: the terminal is 80x24; the status screen needs 80x25, so nothing is drawn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalUse use = UseOfTerminal(c.probe, "vestran", "the status screen");
    EXPECT_EQ(use.draw, c.draw);
    EXPECT_EQ(use.error_below_screen, c.error_below_screen);
    EXPECT_EQ(use.not_drawn_line, c.line);
    // ScreenFits says only that no terminal is too small. Under cron it is true while draw is
    // false; at 60x20 both are false.
    EXPECT_EQ(ScreenFits(c.probe), !c.probe.output_is_terminal || c.draw);
  }
}

// Shorter than the line UseOfTerminal makes, so a match shows that the console writes the text it
// was handed.
constexpr char kTooSmall[] = "vestran: the terminal is 60x20; the screen needs 80x25";

// On a terminal too small for it the screen is not drawn: the box goes to
// standard error as under cron, after the line that says why, which comes
// once.
TEST(ConsoleOnATerminalTest, TooSmallTellsWhyAndWritesTheBoxAsLines) {
  FakeStreams streams;
  streams.terminal = true;
  FakeTones tones;
  // The streams claim a terminal, yet draw is false: the TerminalUse has to win for the output to
  // stay empty.
  Console console(streams, tones, TerminalUse{false, false, kTooSmall});
  console.ClearScreen();
  console.ShowScreen(StatusScreen());
  // The catch lets the test go on to Finish and the later line when showing the box ends in
  // ProgramExit.
  try {
    ShowErrorBox(console, boxes::kMissingTemplate);
  } catch (const ProgramExit&) {
  }
  console.Finish();
  console.ReportLine("after");
  EXPECT_EQ(streams.output, "");
  EXPECT_EQ(streams.error, std::string(kTooSmall) + "\n" + TemplateBox().mail + "after\n");
}

// A refusal comes before anything would be drawn: its line is all there is.
TEST(ConsoleOnATerminalTest, TooSmallSaysNothingWhenNothingWouldBeDrawn) {
  FakeStreams streams;
  streams.terminal = true;
  FakeTones tones;
  Console console(streams, tones, TerminalUse{false, false, kTooSmall});
  console.ReportDiagnostic("vestran: cannot lock the working directory: /w: held");
  console.Finish();
  EXPECT_EQ(streams.error, "vestran: cannot lock the working directory: /w: held\n");
  EXPECT_EQ(streams.output, "");
}

// Lines after the final screen go below it only when standard error shares
// its terminal; otherwise the terminal keeps the screen and the cursor as
// drawn.
TEST(ConsoleOnATerminalTest, LinesAfterTheScreenMoveBelowItOnlyOnItsTerminal) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "standard error on the terminal" : "standard error elsewhere");
    FakeStreams streams;
    streams.terminal = true;
    FakeTones tones;
    Console console(streams, tones, TerminalUse{true, shared, ""});
    console.ShowScreen(StatusScreen());
    console.PlaceCursor(1, 24);
    console.Finish();
    // Marks where the screen's output ends; whatever follows comes from the two reports.
    const size_t finished = streams.output.size();
    console.ReportLine("one");
    console.ReportDiagnostic("two");
    // PlaceCursor takes the column first, the escape sequence the row first: (1, 24) becomes
    // "24;1H".
    EXPECT_TRUE(streams.output.substr(0, finished).ends_with("\x1b[0m\x1b[24;1H"));
    // Two lines are reported, but the move below the screen is expected once.
    EXPECT_EQ(streams.output.substr(finished), shared ? Console::kBelowScreen : "");
    EXPECT_EQ(streams.error, "one\ntwo\n");
  }
}

}  // namespace
}  // namespace vestran
