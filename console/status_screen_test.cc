/*
 * Compares the status screen, its ticks and its error boxes with pictures kept apart from the
 * drawing code. The tests of ticks and boxes put StatusScreen on the console of a ConsoleFixture,
 * call the function under test, then read back the screen and the cursor, and for the boxes also
 * what the fake streams and tones recorded. A new fixture for each row or box keeps one case from
 * colouring the next.
 */
#include "console/status_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/error.h"
#include "tests/testing/fakes.h"
#include "tests/testing/status_screen_pictures.h"

namespace vestran {
namespace {

using testing::BonusSettingsBox;
using testing::BoxPicture;
using testing::CommandLineBox;
using testing::FakeStreams;
using testing::FakeTones;
using testing::FrontDoorSettingsBox;
using testing::QuoteFileBox;
using testing::RankingSettingsBox;
using testing::RenegadeDatBox;
using testing::ScreenShows;
using testing::StatusPicture;
using testing::TemplateBox;

TEST(StatusScreenTest, IsThePicture) { EXPECT_TRUE(ScreenShows(StatusScreen(), StatusPicture())); }

// Checks the banner by its rules and not cell by cell, so a mistake made in both the banner and
// its picture can still be noticed.
TEST(StatusScreenTest, BannerIsBoxDrawingInTwoShadesPerRowOnBlack) {
  Screen screen;
  screen.Show(StatusScreen());
  // Indexed by row - 1, with the darker shade of the row first and the brighter one second.
  const uint8_t shades[3][2] = {{kLightGrey, kWhite}, {kCyan, kLightCyan}, {kBlue, kLightBlue}};
  for (int row = 1; row <= 3; ++row) {
    bool seen[2] = {false, false};
    for (int column = 1; column <= 80; ++column) {
      uint8_t ch = screen.CharAt(column, row);
      uint8_t attribute = screen.AttributeAt(column, row);
      EXPECT_EQ(attribute & 0xF0, 0) << column << "," << row;  // black, no blink
      // Blanks show no foreground, so their colour is not checked and they do not count as a shade
      // seen.
      if (ch == ' ') continue;
      EXPECT_TRUE(ch >= 0xB3 && ch <= 0xDA) << "not box drawing at " << column << "," << row;
      uint8_t fg = attribute & 0x0F;
      EXPECT_TRUE(fg == shades[row - 1][0] || fg == shades[row - 1][1])
          << column << "," << row << " colour " << int{fg};
      // The comparison is the index: the brighter shade sets seen[1], anything else seen[0]. On
      // row 2, kLightCyan gives 1 and kCyan gives 0.
      seen[fg == shades[row - 1][1]] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "row " << row << " lacks a shade";
  }
}

// A console under cron or, given true, on a terminal: the console learns
// which when it is made.
struct ConsoleFixture {
  // The terminal flag has to be in the streams before the console is constructed from them;
  // setting it in the constructor's body would come too late, hence the helper.
  explicit ConsoleFixture(bool terminal = false) : streams(StreamsOn(terminal)) {}
  static FakeStreams StreamsOn(bool terminal) {
    FakeStreams streams;
    streams.terminal = terminal;
    return streams;
  }
  // Members are initialised in the order they are declared, so the console, which is built from
  // the streams and the tones, must stay last.
  FakeStreams streams;
  FakeTones tones;
  Console console{streams, tones};
};

TEST(JobTickTest, MarksColumn11OfTheRowAndEndsTheLine) {
  for (int row = kRowLastCallers; row <= kRowBackup; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    ConsoleFixture f;
    f.console.ShowScreen(StatusScreen());
    f.console.SetBackground(kRed);  // what a box left behind does not matter
    MarkJobStarted(f.console, row);
    // A reference, not a copy: the checks after MarkJobDone see the changed screen through it.
    const Screen& screen = f.console.screen();
    // The expected picture is a fresh one with a single cell changed, so the check also fails if
    // the tick disturbs any other cell, such as the bracket after it.
    EXPECT_TRUE(ScreenShows(screen, StatusPicture().WithCell(11, row, "■", 'r')));
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cursor_row(), row + 1);
    MarkJobDone(f.console, row);
    EXPECT_TRUE(ScreenShows(screen, StatusPicture().WithCell(11, row, "■", 'g')));
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cursor_row(), row + 1);
  }
}

// Several ticks on one screen: three jobs done, the fourth running and the fifth not reached, so
// its box is still empty. The first block gives the characters and the second one colour letter
// for each cell; in column 11 that is `g` for done and `r` for running.
TEST(JobTickTest, ARunHalfWay) {
  ConsoleFixture f;
  f.console.ShowScreen(StatusScreen());
  for (int row : {kRowLastCallers, kRowFrontDoor, kRowStatistics}) {
    MarkJobStarted(f.console, row);
    MarkJobDone(f.console, row);
  }
  MarkJobStarted(f.console, kRowBirthdays);
  EXPECT_TRUE(ScreenShows(
      f.console.screen(),
      StatusPicture().WithRows(
          9,
          {{
               "│        [■] LAST FEW CALLERS    │                                            │ ",
               "│        [■] INBOUND/OUTBOUND    │                                            │ ",
               "│        [■] SYSTEM STATISTICS   │                                            │ ",
               "│        [■] USERS BIRTHDAYS     │                                            │ ",
               "│        [ ] RANDOM QUOTE        │                                            │ ",
           },
           {
               "FFFFFFFFFBgBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBgBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBgBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBrBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }})));
}

// Runs each box both under cron and on a terminal, from a screen that already carries ticks.
TEST(ErrorBoxTest, EveryBoxAsTheSysopSeesIt) {
  struct Case {
    const char* what;
    const ErrorBox& box;
    const BoxPicture& picture;
    std::vector<ToneStep> sound;
    int exit_code;
  };
  // Tones and exit codes are written out here instead of taken from kAlarmTone, kErrorBeep,
  // kExitUsage and kExitConfig; otherwise a change to one of those would change the expectation
  // with it and pass unnoticed. An empty sound stands for a silent box.
  const std::vector<ToneStep> alarm = {{1200, 200}, {600, 200}, {1200, 200}, {600, 200}};
  const std::vector<ToneStep> beep = {{600, 75}};
  const Case cases[] = {
      {"missing Renegade.dat", boxes::kMissingRenegadeDat, RenegadeDatBox(), alarm, 1},
      {"missing Renegade.dat, few arguments", boxes::kMissingRenegadeDatNoArgs, RenegadeDatBox(),
       beep, 1},
      {"no command line", boxes::kNoCommandLine, CommandLineBox(), {}, 64},
      {"missing template", boxes::kMissingTemplate, TemplateBox(), beep, 78},
      {"FrontDoor settings", boxes::kFrontDoorSettings, FrontDoorSettingsBox(), beep, 78},
      {"bonus settings", boxes::kBonusSettings, BonusSettingsBox(), beep, 78},
      {"quote file", boxes::kQuoteFile, QuoteFileBox(), beep, 78},
      {"ranking settings", boxes::kRankingSettings, RankingSettingsBox(), beep, 78},
  };
  for (const Case& c : cases) {
    for (bool terminal : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (terminal ? " on a terminal" : " under cron"));
      ConsoleFixture f(terminal);
      f.console.ShowScreen(StatusScreen());
      // These ticks and the blinking yellow are there to be undone: the box must erase the former
      // and write its lines in its own colours.
      MarkJobDone(f.console, kRowLastCallers);
      MarkJobStarted(f.console, kRowStatistics);
      f.console.SetColour(kYellow, true);
      // No box has the exit code -1, so it still being there after the call means that nothing was
      // thrown.
      int status = -1;
      try {
        ShowErrorBox(f.console, c.box);
      } catch (const ProgramExit& e) {
        status = e.status();
      }
      EXPECT_EQ(status, c.exit_code);

      // The fresh status screen (no ticks) with the box's lines over it.
      const Screen& screen = f.console.screen();
      EXPECT_TRUE(ScreenShows(screen, c.picture.screen));
      EXPECT_EQ(screen.cursor_column(), 1);
      EXPECT_EQ(screen.cursor_row(), 24);

      // An ASSERT, because played[0] is read next and does not exist if no tone was played. A
      // silent box must have played nothing at all, not an empty tone.
      ASSERT_EQ(f.tones.played.size(), c.sound.empty() ? 0u : 1u);
      if (!c.sound.empty()) {
        ASSERT_EQ(f.tones.played[0].size(), c.sound.size());
        for (size_t i = 0; i < c.sound.size(); ++i) {
          EXPECT_EQ(f.tones.played[0][i].hertz, c.sound[i].hertz);
          EXPECT_EQ(f.tones.played[0][i].milliseconds, c.sound[i].milliseconds);
        }
      }
      // Under cron the box goes to standard error, since nobody sees the
      // screen; on a terminal it is drawn and standard error stays quiet.
      EXPECT_EQ(f.streams.error, terminal ? "" : c.picture.mail);
      // Something is sent to standard output exactly when it is a terminal; under cron it must
      // stay empty.
      EXPECT_EQ(f.streams.output.empty(), !terminal);
    }
  }
}

}  // namespace
}  // namespace vestran
