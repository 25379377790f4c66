#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/ansi_renderer.h"

namespace vestran {
namespace {

TEST(ScreenTest, WritesInTheCurrentColoursAndMovesTheCursor) {
  Screen screen;
  EXPECT_EQ(screen.CharAt(1, 1), ' ');
  EXPECT_EQ(screen.AttributeAt(80, 25), Attribute(kLightGrey));
  screen.PlaceCursor(5, 3);
  screen.SetBackground(kRed);
  screen.SetColour(kWhite, true);
  EXPECT_EQ(screen.attribute(), 0xCF);
  screen.Write("ab");
  // A new foreground keeps the background; a new background keeps the blink.
  screen.SetColour(kYellow);
  screen.SetBackground(kBlue);
  screen.Write("c");
  EXPECT_EQ(screen.TextAt(5, 3, 7), "abc");
  EXPECT_EQ(screen.AttributeAt(5, 3), 0xCF);
  EXPECT_EQ(screen.AttributeAt(7, 3), 0x1E);
  EXPECT_EQ(screen.AttributeAt(8, 3), Attribute(kLightGrey));
  EXPECT_EQ(screen.cursor_column(), 8);
  EXPECT_EQ(screen.cursor_row(), 3);
  screen.WriteLine("d");
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 4);
}

TEST(ScreenTest, WrapsAtColumn80AndScrollsAtRow25) {
  Screen screen;
  screen.PlaceCursor(79, 1);
  screen.Write("xyz");
  EXPECT_EQ(screen.TextAt(79, 1), "xy");
  EXPECT_EQ(screen.CharAt(1, 2), 'z');
  EXPECT_EQ(screen.cursor_column(), 2);
  EXPECT_EQ(screen.cursor_row(), 2);

  // A character in column 80 moves the cursor to the next row at once.
  screen.PlaceCursor(80, 3);
  screen.Write("w");
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 4);

  screen.PlaceCursor(1, 25);
  screen.SetBackground(kBlue);
  screen.WriteLine("bottom");
  // Everything moved up one row; the new bottom row is blank.
  EXPECT_EQ(screen.CharAt(1, 1), 'z');
  EXPECT_EQ(screen.TextAt(79, 1), "  ");
  EXPECT_EQ(screen.CharAt(80, 2), 'w');
  EXPECT_EQ(screen.TextAt(1, 24, 6), "bottom");
  EXPECT_EQ(screen.TextAt(1, 25), std::string(80, ' '));
  EXPECT_EQ(screen.AttributeAt(1, 25), Attribute(kLightGrey, kBlue));
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 25);

  // The last cell of the screen scrolls it as well.
  screen.PlaceCursor(80, 25);
  screen.Write("e");
  EXPECT_EQ(screen.CharAt(80, 24), 'e');
  EXPECT_EQ(screen.TextAt(1, 23, 6), "bottom");
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 25);
}

TEST(ScreenTest, PlaceCursorStaysOnTheScreen) {
  Screen screen;
  screen.PlaceCursor(0, 0);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
  screen.PlaceCursor(81, 26);
  EXPECT_EQ(screen.cursor_column(), 80);
  EXPECT_EQ(screen.cursor_row(), 25);
}

TEST(ScreenTest, BackspaceBlanksTheCharacterBeforeTheCursor) {
  Screen screen;
  screen.PlaceCursor(1, 2);
  screen.Write("ab");
  screen.Backspace();
  EXPECT_EQ(screen.TextAt(1, 2, 2), "a ");
  EXPECT_EQ(screen.cursor_column(), 2);
  screen.Backspace();
  screen.Backspace();  // from column 1 to the end of the row above
  EXPECT_EQ(screen.cursor_column(), 80);
  EXPECT_EQ(screen.cursor_row(), 1);
  screen.PlaceCursor(1, 1);
  screen.Write("q");
  screen.Backspace();
  screen.Backspace();  // nothing before the top left
  EXPECT_EQ(screen.CharAt(1, 1), ' ');
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
}

TEST(ScreenTest, DumpIsTheImageThenColumnAndRow) {
  Screen screen;
  screen.PlaceCursor(80, 1);
  screen.SetColour(kLightGreen, true);
  screen.Write("\xFE");
  screen.PlaceCursor(7, 24);
  std::string dump = screen.Dump();
  ASSERT_EQ(dump.size(), 4002u);
  EXPECT_EQ(dump.substr(0, 4000),
            std::string(reinterpret_cast<const char*>(screen.image().data()), 4000));
  EXPECT_EQ(dump.substr(158, 2), "\xFE\x8A");
  EXPECT_EQ(dump.substr(160, 2), std::string(" \x07", 2));
  EXPECT_EQ(dump.substr(4000), std::string("\x07\x18", 2));
}

TEST(AnsiRendererTest, SgrMapsThePcPalette) {
  // ANSI numbers of the PC colours 0-7: black, blue, green, cyan, red,
  // magenta, brown (yellow), light grey (white).
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      for (bool blink : {false, true}) {
        std::string want = std::string("\x1b[0;") + (blink ? "5;" : "") +
                           std::to_string(foreground[fg]) + ";" + std::to_string(background[bg]) +
                           "m";
        EXPECT_EQ(
            AnsiRenderer::Sgr(Attribute(static_cast<uint8_t>(fg), static_cast<uint8_t>(bg), blink)),
            want)
            << fg << " " << bg << " " << blink;
      }
    }
  }
}

TEST(AnsiRendererTest, FirstDrawClearsAndDrawsEveryCell) {
  Screen screen;
  AnsiRenderer renderer;
  std::string out = renderer.Draw(screen);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;37;40m", 0), 0u);
  // 2000 blanks in one colour, one move per row, the cursor put back.
  std::string blanks;
  for (char c : out) blanks += c == ' ' ? "b" : "";
  EXPECT_EQ(blanks.size(), 2000u);
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[1;1H");
}

TEST(AnsiRendererTest, LaterDrawsSendOnlyWhatChanged) {
  Screen screen;
  AnsiRenderer renderer;
  renderer.Draw(screen);
  EXPECT_EQ(renderer.Draw(screen), "");

  screen.PlaceCursor(5, 3);
  screen.SetColour(kLightRed, true);
  screen.Write("\xFE\xC4");
  screen.PlaceCursor(10, 3);
  screen.SetColour(kWhite);
  screen.Write("\x01");
  // Neighbouring cells share one move; code page 437 goes out as UTF-8,
  // control bytes as their glyphs.
  EXPECT_EQ(renderer.Draw(screen),
            "\x1b[3;5H\x1b[0;5;91;40m\xE2\x96\xA0\xE2\x94\x80"
            "\x1b[3;10H\x1b[0;97;40m\xE2\x98\xBA"
            "\x1b[3;11H");
  screen.PlaceCursor(1, 24);
  EXPECT_EQ(renderer.Draw(screen), "\x1b[24;1H");
  EXPECT_EQ(renderer.Finish(screen), "\x1b[0m\x1b[24;1H");
}

}  // namespace
}  // namespace vestran
