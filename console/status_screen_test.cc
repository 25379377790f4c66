#include "console/status_screen.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeStreams;
using testing::FakeTones;

struct Cell {
  uint8_t ch;
  uint8_t attribute;
};

// The status screen from row 4 down, cell by cell, written out from the
// layout the sysop sees rather than from the drawing code.
class ExpectedScreen {
 public:
  ExpectedScreen() {
    for (auto& row : cells_) row.fill(Cell{' ', 0x0F});
    for (int column = 1; column <= 80; ++column) {
      uint8_t rule = column <= 23 ? 0x08 : column <= 55 ? 0x07 : 0x0F;
      Put(column, 4, "\xC4", rule);
      Put(column, 6, "\xC4", rule);
    }
    const std::string title = "Vestran - Unique Bulletin Generation Program -";
    for (size_t i = 0; i < title.size(); ++i) {
      int column = 18 + static_cast<int>(i);  // centred: 17 blanks either side
      Put(column, 5, title.substr(i, 1), column <= 23 ? 0x08 : column <= 56 ? 0x07 : 0x0F);
    }
    Put(10, 7, "STATUS OF BULLETINS", 0x09);
    Put(47, 7, "ERROR MESSAGES", 0x0D);
    Put(1, 8, "\xDA" + std::string(32, '\xC4') + "\xC2" + std::string(44, '\xC4') + "\xBF", 0x0F);
    for (int row = 9; row <= 18; ++row) {
      for (int column : {1, 34, 79}) Put(column, row, "\xB3", 0x0F);
    }
    const char* labels[9] = {"LAST FEW CALLERS", "INBOUND/OUTBOUND", "SYSTEM STATISTICS",
                             "USERS BIRTHDAYS",  "RANDOM QUOTE",     "RANDOM BONUS",
                             "PLEVORIN",         "ACCOUNT INFO",     "NIGHTLY BACKUP"};
    for (int i = 0; i < 9; ++i) {
      Put(10, 9 + i, "[ ]", 0x0B);
      Put(14, 9 + i, labels[i], 0x0C);
    }
    Put(1, 19, "\xC0" + std::string(32, '\xC4') + "\xC1" + std::string(44, '\xC4') + "\xD9", 0x0F);
  }

  void Put(int column, int row, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      cells_[row - 1][column - 1 + i] = Cell{static_cast<uint8_t>(text[i]), attribute};
    }
  }
  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }

 private:
  std::array<std::array<Cell, 80>, 25> cells_;
};

// Compares rows 4 to 25 of `screen` with `want`, cell by cell.
void ExpectRowsFrom4(const Screen& screen, const ExpectedScreen& want) {
  int mismatches = 0;
  for (int row = 4; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = want.At(column, row);
      if (screen.CharAt(column, row) != cell.ch ||
          screen.AttributeAt(column, row) != cell.attribute) {
        if (++mismatches <= 10) {
          ADD_FAILURE() << "cell " << column << "," << row << ": got "
                        << int{screen.CharAt(column, row)} << "/"
                        << int{screen.AttributeAt(column, row)} << ", want " << int{cell.ch} << "/"
                        << int{cell.attribute};
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

Screen Shown(const ScreenImage& image) {
  Screen screen;
  screen.Show(image);
  return screen;
}

TEST(StatusScreenTest, EveryCellBelowTheBannerIsAsLaidOut) {
  ExpectRowsFrom4(Shown(StatusScreen()), ExpectedScreen());
}

TEST(StatusScreenTest, BannerIsBoxDrawingInTwoShadesPerRowOnBlack) {
  const Screen screen = Shown(StatusScreen());
  const uint8_t shades[3][2] = {{kLightGrey, kWhite}, {kCyan, kLightCyan}, {kBlue, kLightBlue}};
  for (int row = 1; row <= 3; ++row) {
    bool seen[2] = {false, false};
    for (int column = 1; column <= 80; ++column) {
      uint8_t ch = screen.CharAt(column, row);
      uint8_t attribute = screen.AttributeAt(column, row);
      EXPECT_EQ(attribute & 0xF0, 0) << column << "," << row;  // black, no blink
      if (ch == ' ') continue;
      EXPECT_TRUE(ch >= 0xB3 && ch <= 0xDA) << "not box drawing at " << column << "," << row;
      uint8_t fg = attribute & 0x0F;
      EXPECT_TRUE(fg == shades[row - 1][0] || fg == shades[row - 1][1])
          << column << "," << row << " colour " << int{fg};
      seen[fg == shades[row - 1][1]] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "row " << row << " lacks a shade";
  }
}

struct ConsoleFixture {
  FakeStreams streams;
  FakeTones tones;
  Console console{streams, tones};
};

TEST(JobTickTest, MarksColumn11OfTheRowAndEndsTheLine) {
  for (int row = kRowLastCallers; row <= kRowBackup; ++row) {
    ConsoleFixture f;
    f.console.ShowScreen(StatusScreen());
    f.console.SetBackground(kRed);  // what a box left behind does not matter
    MarkJobStarted(f.console, row);
    const Screen& screen = f.console.screen();
    EXPECT_EQ(screen.CharAt(11, row), 0xFE);
    EXPECT_EQ(screen.AttributeAt(11, row), 0x8C);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cursor_row(), row + 1);
    MarkJobDone(f.console, row);
    EXPECT_EQ(screen.CharAt(11, row), 0xFE);
    EXPECT_EQ(screen.AttributeAt(11, row), 0x8A);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cursor_row(), row + 1);
    ExpectedScreen want;
    want.Put(11, row, "\xFE", 0x8A);
    ExpectRowsFrom4(screen, want);
  }
}

TEST(ErrorBoxTest, EveryBoxAsTheSysopSeesIt) {
  struct Line {
    int row;
    std::string text;
  };
  struct Case {
    const char* what;
    const ErrorBox& box;
    int column;
    uint8_t attribute;
    std::vector<Line> lines;
    std::vector<ToneStep> sound;
    int exit_code;
  };
  const std::vector<ToneStep> alarm = {{1200, 200}, {600, 200}, {1200, 200}, {600, 200}};
  const std::vector<ToneStep> beep = {{600, 75}};
  const std::vector<Line> renegade = {{9, "Renegade.dat file is missing"},
                                      {10, "are you sure you specified the "},
                                      {11, "proper path to where its"},
                                      {12, "located?.                "}};
  const Case cases[] = {
      {"missing Renegade.dat", boxes::kMissingRenegadeDat, 36, 0x0F, renegade, alarm, 1},
      {"missing Renegade.dat, few arguments", boxes::kMissingRenegadeDatNoArgs, 36, 0x0F, renegade,
       beep, 1},
      {"no command line",
       boxes::kNoCommandLine,
       36,
       0x0F,
       {{9, "Command line Error"},
        {10, "You must specify a command line"},
        {11, "for this program to work"},
        {13, "Incase of difficulty check"},
        {14, "VESTRAN.DOC for details on the"},
        {15, "command line."}},
       {},
       0},
      {"missing template",
       boxes::kMissingTemplate,
       36,
       0x0F,
       {{9, "FILE MISSING ERROR"},
        {10, "VESTRAN.TPL missing "},
        {11, "please make sure this file"},
        {12, "is in the same directory as"},
        {13, "VESTRAN.EXE is in"}},
       beep,
       0},
      {"FrontDoor settings",
       boxes::kFrontDoorSettings,
       36,
       0x0F,
       {{9, "SETUP ERROR"},
        {10, "Pleae run the setup program to"},
        {11, "setup this function *FD IN/OUTBOUND MAIL"}},
       beep,
       0},
      {"bonus settings",
       boxes::kBonusSettings,
       36,
       0x0F,
       {{9, "SETUP ERROR       "},
        {10, "Please Run the setup program to"},
        {11, "setup this function *RANDOM BONUS*"}},
       beep,
       0},
      {"quote file",
       boxes::kQuoteFile,
       36,
       0x0F,
       {{9, "FILE MISSING ERROR"},
        {10, "please make sure the VESTRAN.DAT"},
        {11, "file is in the same directory"},
        {12, "as your VESTRAN program   "}},
       beep,
       0},
      {"ranking settings",
       boxes::kRankingSettings,
       6,
       0x4F,
       {{13, "Error 105 - Program File"},
        {14, "Error, Please run the"},
        {15, "setup program to setup"},
        {16, "the Plevorin."}},
       beep,
       0},
  };
  for (const Case& c : cases) {
    for (bool terminal : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (terminal ? " on a terminal" : " under cron"));
      ConsoleFixture f;
      f.streams.terminal = terminal;
      f.console.ShowScreen(StatusScreen());
      MarkJobDone(f.console, kRowLastCallers);
      MarkJobStarted(f.console, kRowStatistics);
      f.console.SetColour(kYellow, true);
      int status = -1;
      try {
        ShowErrorBox(f.console, c.box);
      } catch (const ProgramExit& e) {
        status = e.status();
      }
      EXPECT_EQ(status, c.exit_code);

      // The fresh status screen (no ticks) with the box's lines over it.
      ExpectedScreen want;
      std::string plain;
      int previous = c.lines.front().row - 1;
      for (const Line& line : c.lines) {
        want.Put(c.column, line.row, line.text, c.attribute);
        for (; previous + 1 < line.row; ++previous) plain += "\n";
        plain += line.text + "\n";
        previous = line.row;
      }
      const Screen& screen = f.console.screen();
      ExpectRowsFrom4(screen, want);
      EXPECT_EQ(screen.cursor_column(), 1);
      EXPECT_EQ(screen.cursor_row(), 24);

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
      EXPECT_EQ(f.streams.error, terminal ? "" : plain);
      EXPECT_EQ(f.streams.output.empty(), !terminal);
    }
  }
}

}  // namespace
}  // namespace vestran
