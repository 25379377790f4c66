/*
 * Checks the four setup screens against pictures written out in the source. A picture has two
 * lists of rows, the text with one character per cell and the colours with one hex digit per cell,
 * so column n of the screen is the nth character in both. The picture tests write rows 7 to 25,
 * SetupPicture puts the shared rows on top, and ScreenShows takes the real image and the finished
 * picture. A last test reads the attribute bytes directly. When a layout changes, text and colours
 * must change together.
 */
#include "setup/setup_screens.h"

#include <gtest/gtest.h>

#include "tests/testing/status_screen_pictures.h"

namespace vestran {
namespace {

using testing::ScreenPicture;
using testing::ScreenShows;

// A screen of the setup program: rows 1 to 6 as on VESTRAN's status screen,
// then the given rows 7 to 25.  Its entry fields are yellow dots (E) between
// brackets.
ScreenPicture SetupPicture(const ScreenPicture& rows_from_7) {
  // Starts as an object of its own that already holds six rows of text and of colours, and grows
  // from there. The given rows must therefore begin with row 7: the first lands at index 6, and 6
  // + 19 = 25 rows make the whole screen. A picture that began with row 1 would push everything
  // six rows down.
  ScreenPicture picture = testing::HeaderPicture();
  // Text and colours are separate lists tied together only by position, so both have to be
  // extended by the same rows. Row 10 of the menu, for example, is the fourth given row and comes
  // to stand at index 6 + 3 = 9 in each list.
  picture.text.insert(picture.text.end(), rows_from_7.text.begin(), rows_from_7.text.end());
  // Appended in the same order as the text. With a row missing or added here, the colours from
  // that row on would belong to the wrong line of text. The argument is const and only copied
  // from, so the caller's rows stay as they were.
  picture.colours.insert(picture.colours.end(), rows_from_7.colours.begin(),
                         rows_from_7.colours.end());
  // Returned by value, and nothing in it refers to rows_from_7, so the tests can pass a temporary
  // in and use the result directly as an argument.
  return picture;
}

// The menu.
TEST(SetupScreensTest, MenuScreen) {
  // F is the white of the blank image, B the light cyan title, A the light green frame and C the
  // light red letters. The frame runs from column 24 to 55, so its rows open with 23 blanks. In
  // row 10 the colours have A at column 24, C at 28 for the letter and F from 30 on for the label.
  // Box characters take several bytes each in UTF-8 but one cell on the screen, so widths must be
  // counted in characters. Rows 14 and 15 are empty inside the frame.
  EXPECT_TRUE(ScreenShows(
      MenuScreen(),
      SetupPicture(
          {{
               "                              Setup Program v2.0                                ",
               "                                                                                ",
               "                       ╔══════════════════════════════╗                         ",
               "                       ║   A Plevorin Setup           ║                         ",
               "                       ║   B Random User Bonus Setup  ║                         ",
               "                       ║   C Front Door (In/Outbound) ║                         ",
               "                       ║     Mail Setup.              ║                         ",
               "                       ║                              ║                         ",
               "                       ║                              ║                         ",
               "                       ╚══════════════════════════════╝                         ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
           },
           {
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBBBBBBBBBBBBBBBBBBFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFAFFFCFFFFFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFAFFFCFFFFFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFAFFFCFFFFFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }})));
}

// The message-rank editor: its table with the example row, the two limits and
// the path of the user file.
TEST(SetupScreensTest, RankScreen) {
  // The verticals stand in columns 14, 28, 40 and 67: 14 + 13 + 1 = 28, 28 + 11 + 1 = 40 and 40 +
  // 26 + 1 = 67. Row 12 is the example in light cyan (B). Rows 13 to 18 are bare, because the six
  // entry rows have no dots and the editor types on blank cells. The colours tell the three
  // headings apart (D, C, E) and give the limits' labels light blue (9). In row 23 the dots in
  // columns 41 to 74 are E, while the brackets in 40 and 75 are F.
  EXPECT_TRUE(ScreenShows(
      RankScreen(),
      SetupPicture(
          {{
               "                              Setup Program v2.0                                ",
               "                                                                                ",
               "             ╔═════════════╦═══════════╦══════════════════════════╗             ",
               "             ║ AMOUNT MSGS ║  LEVEL    ║    SL TO CHANGE TO       ║             ",
               "             ╠═════════════╬═══════════╬══════════════════════════╣             ",
               "             ║    10       ║ Validated ║  100                     ║             ",
               "             ║             ║           ║                          ║             ",
               "             ║             ║           ║                          ║             ",
               "             ║             ║           ║                          ║             ",
               "             ║             ║           ║                          ║             ",
               "             ║             ║           ║                          ║             ",
               "             ║             ║           ║                          ║             ",
               "             ╠═════════════╩═══════════╬══════════════════════════╣             ",
               "             ║ Max SL Not to Touch     ║ Min SL Not to Touch      ║             ",
               "             ║ [....]                  ║ [....]                   ║             ",
               "             ╚═════════════════════════╩══════════════════════════╝             ",
               "             Path to the USER.DAT File [..................................]     ",
               "                                                                                ",
               "                                                                                ",
           },
           {
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBBBBBBBBBBBBBBBBBBFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFDDDDDDDDDDDFFFFCCCCCFFFFFFFFFEEEEEEEEEEEEEEEFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFBBFFFFFFFFFBBBBBBBBBFFFFBBBFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFF9999999999999999999FFFFFFF9999999999999999999FFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFEEEEFFFFFFFFFFFFFFFFFFFFFFEEEEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFAAAAAAAAAAAAAAAAAAAAAAAAAFFEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }})));
}

// The bonus editor.
TEST(SetupScreensTest, BonusScreen) {
  // The box covers columns 19 to 61 and rows 9 to 13, with the divider in column 54. Only the
  // labels are yellow (E): 30 characters from column 21 in row 10 and 23 in row 12, so the yellow
  // ends in columns 50 and 43, and the blanks up to the divider are F. The cells for the amounts
  // hold neither dots nor brackets, unlike the path fields of the rank and network screens. Rows
  // 14 to 25 are blank and would show up a stray Put below the box.
  EXPECT_TRUE(ScreenShows(
      BonusScreen(),
      SetupPicture(
          {{
               "                              Setup Program v2.0                                ",
               "                                                                                ",
               "                  ╔══════════════════════════════════╦══════╗                   ",
               "                  ║ Amount of File Points to award   ║      ║                   ",
               "                  ╠══════════════════════════════════╬══════╣                   ",
               "                  ║ Amount of Time to award          ║      ║                   ",
               "                  ╚══════════════════════════════════╩══════╝                   ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
               "                                                                                ",
           },
           {
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBBBBBBBBBBBBBBBBBBFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFEEEEEEEEEEEEEEEEEEEEEEEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }})));
}

// The network list editor: the FrontDoor path, two example entries and seven
// entry pairs in each half.
TEST(SetupScreensTest, NetListScreen) {
  // The frame takes the full 80 columns. In row 10 the hint in red (4) covers columns 23 to 36,
  // between light green (A) on both sides. The brackets of the path field are A too, while those
  // of the entry fields are F. In row 15 the colours say more than the text: E runs over the name,
  // the blanks after it and the star, columns 18 to 26 and 57 to 65, and then come seven C for
  // EXAMPLE. Rows 16 to 22 are alike, one for each of the 7 entries RunNetListSetup asks per half.
  EXPECT_TRUE(ScreenShows(
      NetListScreen(),
      SetupPicture(
          {{
               "                              Setup Program v2.0                                ",
               "                                                                                ",
               "╔══════════════════════════════════════════════════════════════════════════════╗",
               "║ Path to Front Door (Dont include /)                                          ║",
               "║ [.....................................]                                      ║",
               "║                                                                              ║",
               "║ Net Zone     Discription                Net Zone     Discription             ║",
               "║ ═══════════════════════════════════════════════════════════════════════════  ║",
               "║    1           FidoNet *EXAMPLE*           999        AnyNet  *EXAMPLE*      ║",
               "║ [......] -  [.....................]     [......] -  [.....................]  ║",
               "║ [......] -  [.....................]     [......] -  [.....................]  ║",
               "║ [......] -  [.....................]     [......] -  [.....................]  ║",
               "║ [......] -  [.....................]     [......] -  [.....................]  ║",
               "║ [......] -  [.....................]     [......] -  [.....................]  ║",
               "║ [......] -  [.....................]     [......] -  [.....................]  ║",
               "║ [......] -  [.....................]     [......] -  [.....................]  ║",
               "╚══════════════════════════════════════════════════════════════════════════════╝",
               "                                                                                ",
               "                                                                                ",
           },
           {
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBBBBBBBBBBBBBBBBBBFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFAAAAAAAAAAAAAAAAAAAA44444444444444AFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFAEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEAFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFDDDDDDDDFFFFFDDDDDDDDDDDFFFFFFFFFFFFFFFFDDDDDDDDFFFFFDDDDDDDDDDDFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFEFFFFFFFFFFFEEEEEEEEECCCCCCCEFFFFFFFFFFFEEEFFFFFFFFEEEEEEEEECCCCCCCEFFFFFFF",
               "FFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFFFFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFF",
               "FFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFFFFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFF",
               "FFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFFFFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFF",
               "FFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFFFFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFF",
               "FFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFFFFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFF",
               "FFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFFFFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFF",
               "FFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFFFFFEEEEEEFFFFFFEEEEEEEEEEEEEEEEEEEEEFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }})));
}

// The pictures give one hex digit per cell, which is enough for the sixteen foreground colours but
// leaves no place for a background or the blink bit. This test covers that other half of the
// attribute on the same four screens.
TEST(SetupScreensTest, NoCellBlinksOrHasABackground) {
  // The addresses stay valid throughout the loop because each function returns a reference to its
  // own static image. Listing pointers also avoids copies: an initializer list of ScreenImage
  // values would hold a copy of each screen.
  for (const ScreenImage* image :
       {&MenuScreen(), &RankScreen(), &BonusScreen(), &NetListScreen()}) {
    // Character and attribute bytes alternate, so the attributes sit at the odd indexes: start at
    // 1, step by 2. In a text-mode attribute bits 0 to 3 are the foreground, 4 to 6 the background
    // and 7 the blink bit, and the mask keeps the upper four. White on black, 0x0F, gives 0; 0x1F
    // would give 0x10 and 0x8F would give 0x80, and both would fail. ASSERT ends the test at the
    // first bad cell instead of reporting a whole run of them. The printed i is a byte index: 161
    // belongs to cell 80, counted from 0.
    for (size_t i = 1; i < image->size(); i += 2) ASSERT_EQ((*image)[i] & 0xF0, 0) << i;
  }
}

}  // namespace
}  // namespace vestran
