// A screen written out as the sysop sees it, for tests that compare a whole
// screen: the text of every row, and a colour letter for every cell.
//
// The text rows are UTF-8 with the glyphs of code page 437, so that a box
// reads as a box ("╔═╗", "■" for the tick 0xFE); each glyph is converted to
// its byte with the code page's own table.  The colour rows hold one letter
// per cell, looked up in a legend: kPictureColours below, unless a test
// gives its own.
//
//   const ScreenPicture picture = {
//       {"...80 glyphs...", ... 25 rows},
//       {"FFFFF7777...",    ... 25 rows}};
//   EXPECT_TRUE(ScreenShows(console.screen(), picture));
//
// A mismatch is reported as the first rows that differ, each as the wanted
// and the shown text and colours with the differing columns marked.
#ifndef VESTRAN_TESTS_TESTING_SCREEN_PICTURE_H_
#define VESTRAN_TESTS_TESTING_SCREEN_PICTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/screen.h"

namespace vestran::testing {

// Colour letter -> attribute byte.
using ColourLegend = std::map<char, uint8_t>;

// The legend of every picture in the tests:
//   0-9 A-F  that palette colour (the hex digit of its number) on black,
//            so F is white, 7 light grey, C light red, E yellow;
//   g        blinking light green on black (a done job's tick);
//   r        blinking light red on black (a running job's tick);
//   w        white on red (the box of a missing ranking table).
extern const ColourLegend kPictureColours;

struct ScreenPicture {
  std::vector<std::string> text;     // rows from the top, 80 glyphs each
  std::vector<std::string> colours;  // rows from the top, 80 letters each

  // The picture with its rows from `first_row` (counting from 1) on
  // replaced by those of `rows`, which holds as many rows as it replaces.
  ScreenPicture WithRows(int first_row, const ScreenPicture& rows) const;
  // The picture with one cell replaced: a glyph (UTF-8) and its colour.
  ScreenPicture WithCell(int column, int row, const std::string& glyph, char colour) const;
};

// Whether `screen` shows `picture` in every one of its 2000 cells.  The
// picture itself must be whole: 25 rows of 80 glyphs of code page 437 and
// 25 rows of 80 letters of the legend.
::testing::AssertionResult ScreenShows(const Screen& screen, const ScreenPicture& picture,
                                       const ColourLegend& legend = kPictureColours);
::testing::AssertionResult ScreenShows(const ScreenImage& image, const ScreenPicture& picture,
                                       const ColourLegend& legend = kPictureColours);

}  // namespace vestran::testing

#endif  // VESTRAN_TESTS_TESTING_SCREEN_PICTURE_H_
