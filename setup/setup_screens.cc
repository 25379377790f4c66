/*
 * Draws the four setup screens into images that the editors show and then type over. Each builder
 * starts from the shared header and adds frames, labels and entry fields at fixed columns and
 * rows, counted from 1. The functions at the end build their image on the first call and hand out
 * the same one afterwards. The editors hold their typing positions as numbers of their own, so a
 * field moved here must be moved in its editor too.
 */
#include "setup/setup_screens.h"

#include <string>

#include "console/banner.h"
#include "system/cp437.h"

namespace vestran {
namespace {

using namespace cp437;

// n must not be negative: the cast would turn it into a huge length.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }
std::string Double(int n) { return Repeat(kDoubleHorizontal, n); }
std::string Str(char c) { return std::string(1, c); }

void Put(ScreenImage& image, int column, int row, const std::string& text, uint8_t colour) {
  PutText(image, column, row, text, Attribute(colour));
}

// An entry field's placeholder: "[", `dots` yellow dots, "]".
void PutField(ScreenImage& image, int column, int row, int dots, uint8_t bracket_colour) {
  // The field takes dots + 2 cells: 34 dots from column 40 put the brackets at 40 and 75 and the
  // dots at 41 to 74.
  Put(image, column, row, "[", bracket_colour);
  Put(image, column + 1, row, Repeat('.', dots), kYellow);
  Put(image, column + dots + 1, row, "]", bracket_colour);
}

// Rows 1 to 8, the same on every screen.
ScreenImage SetupHeader() {
  ScreenImage image = BlankImage(Attribute(kWhite));
  DrawBanner(image);
  Put(image, 31, 7, "Setup Program v2.0", kLightCyan);
  return image;
}

ScreenImage BuildMenuScreen() {
  ScreenImage image = SetupHeader();
  // Corner, 30 bars, corner: from column 24 the right corner lands on 55, where the right side is
  // drawn below.
  Put(image, 24, 9, kDoubleDownRight + Double(30) + kDoubleDownLeft, kLightGreen);
  for (int row = 10; row <= 15; ++row) {
    Put(image, 24, row, Str(kDoubleVertical), kLightGreen);
    Put(image, 55, row, Str(kDoubleVertical), kLightGreen);
  }
  Put(image, 28, 10, "A", kLightRed);
  Put(image, 30, 10, "Plevorin Setup", kWhite);
  Put(image, 28, 11, "B", kLightRed);
  Put(image, 30, 11, "Random User Bonus Setup", kWhite);
  Put(image, 28, 12, "C", kLightRed);
  Put(image, 30, 12, "Front Door (In/Outbound)", kWhite);
  Put(image, 30, 13, "Mail Setup.", kWhite);
  Put(image, 24, 16, kDoubleUpRight + Double(30) + kDoubleUpLeft, kLightGreen);
  return image;
}

ScreenImage BuildRankScreen() {
  ScreenImage image = SetupHeader();
  // Columns 14, 28 and 40 and 67 carry the table's vertical lines.
  Put(image, 14, 9,
      kDoubleDownRight + Double(13) + kDoubleDownHorizontal + Double(11) + kDoubleDownHorizontal +
          Double(26) + kDoubleDownLeft,
      kWhite);
  Put(image, 16, 10, "AMOUNT MSGS", kLightMagenta);
  Put(image, 31, 10, "LEVEL", kLightRed);
  Put(image, 45, 10, "SL TO CHANGE TO", kYellow);
  Put(image, 14, 11,
      kDoubleVerticalRight + Double(13) + kDoubleCross + Double(11) + kDoubleCross + Double(26) +
          kDoubleVerticalLeft,
      kWhite);
  for (int row = 10; row <= 18; ++row) {
    // Row 11 already holds the crossbar, whose junctions the plain verticals would replace. Rows
    // 13 to 18 stay empty between the lines for the six rows that the editor reads.
    if (row == 11) continue;
    for (int column : {14, 28, 40, 67}) Put(image, column, row, Str(kDoubleVertical), kWhite);
  }
  Put(image, 19, 12, "10", kLightCyan);
  Put(image, 30, 12, "Validated", kLightCyan);
  Put(image, 43, 12, "100", kLightCyan);
  // The line at column 28 ends here in an upward junction; the two cells below share only the
  // divider at 40.
  Put(image, 14, 19,
      kDoubleVerticalRight + Double(13) + kDoubleUpHorizontal + Double(11) + kDoubleCross +
          Double(26) + kDoubleVerticalLeft,
      kWhite);
  for (int row = 20; row <= 21; ++row) {
    for (int column : {14, 40, 67}) Put(image, column, row, Str(kDoubleVertical), kWhite);
  }
  Put(image, 16, 20, "Max SL Not to Touch", kLightBlue);
  Put(image, 42, 20, "Min SL Not to Touch", kLightBlue);
  PutField(image, 16, 21, 4, kWhite);
  PutField(image, 42, 21, 4, kWhite);
  // 25 bars span the two upper columns and the line between them, 13 + 1 + 11, so the junction
  // falls on column 40 again.
  Put(image, 14, 22, kDoubleUpRight + Double(25) + kDoubleUpHorizontal + Double(26) + kDoubleUpLeft,
      kWhite);
  Put(image, 14, 23, "Path to the USER.DAT File", kLightGreen);
  PutField(image, 40, 23, 34, kWhite);
  return image;
}

ScreenImage BuildBonusScreen() {
  ScreenImage image = SetupHeader();
  Put(image, 19, 9,
      kDoubleDownRight + Double(34) + kDoubleDownHorizontal + Double(6) + kDoubleDownLeft, kWhite);
  Put(image, 19, 11,
      kDoubleVerticalRight + Double(34) + kDoubleCross + Double(6) + kDoubleVerticalLeft, kWhite);
  Put(image, 19, 13, kDoubleUpRight + Double(34) + kDoubleUpHorizontal + Double(6) + kDoubleUpLeft,
      kWhite);
  for (int row : {10, 12}) {
    for (int column : {19, 54, 61}) Put(image, column, row, Str(kDoubleVertical), kWhite);
  }
  Put(image, 21, 10, "Amount of File Points to award", kYellow);
  Put(image, 21, 12, "Amount of Time to award", kYellow);
  return image;
}

// An example entry of the network table: the zone, the name and a red
// "EXAMPLE" between yellow stars.  The cells from the name to the first star
// are all yellow, blanks included.
void PutExample(ScreenImage& image, int zone_column, const std::string& zone, int name_column,
                const std::string& name, int example_column) {
  Put(image, zone_column, 15, zone, kYellow);
  // The name must fit before the star, because the blank count is unsigned and would wrap: FidoNet
  // at 18 with its star at 26 gets 8 - 7 = 1 blank.
  Put(image, name_column, 15, name + std::string(example_column - name_column - name.size(), ' '),
      kYellow);
  Put(image, example_column, 15, "*", kYellow);
  Put(image, example_column + 1, 15, "EXAMPLE", kLightRed);
  Put(image, example_column + 8, 15, "*", kYellow);
}

ScreenImage BuildNetListScreen() {
  ScreenImage image = SetupHeader();
  Put(image, 1, 9, kDoubleDownRight + Double(78) + kDoubleDownLeft, kWhite);
  for (int row = 10; row <= 22; ++row) {
    Put(image, 1, row, Str(kDoubleVertical), kWhite);
    Put(image, 80, row, Str(kDoubleVertical), kWhite);
  }
  // Three pieces make one line in two colours: 20 characters from column 3 end at 22, and 14 from
  // column 23 end at 36.
  Put(image, 3, 10, "Path to Front Door (", kLightGreen);
  Put(image, 23, 10, "Dont include /", kRed);
  Put(image, 37, 10, ")", kLightGreen);
  PutField(image, 3, 11, 37, kLightGreen);
  for (int column : {3, 43}) Put(image, column, 13, "Net Zone", kLightMagenta);
  for (int column : {16, 56}) Put(image, column, 13, "Discription", kLightMagenta);
  Put(image, 3, 14, Double(75), kWhite);
  PutExample(image, 6, "1", 18, "FidoNet", 26);
  PutExample(image, 46, "999", 57, "AnyNet", 65);
  // Seven rows of two entries each. With left = 43 the zone dots lie at 44 to 49, the dash at 52
  // and the name dots at 56 to 76.
  for (int row = 16; row <= 22; ++row) {
    for (int left : {3, 43}) {
      PutField(image, left, row, 6, kWhite);
      Put(image, left + 9, row, "-", kWhite);
      PutField(image, left + 12, row, 21, kWhite);
    }
  }
  Put(image, 1, 23, kDoubleUpRight + Double(78) + kDoubleUpLeft, kWhite);
  return image;
}

}  // namespace

const ScreenImage& MenuScreen() {
  // A local static lives until the program ends, so the returned reference stays valid; the other
  // three screens work alike.
  static const ScreenImage image = BuildMenuScreen();
  return image;
}

const ScreenImage& RankScreen() {
  static const ScreenImage image = BuildRankScreen();
  return image;
}

const ScreenImage& BonusScreen() {
  static const ScreenImage image = BuildBonusScreen();
  return image;
}

const ScreenImage& NetListScreen() {
  static const ScreenImage image = BuildNetListScreen();
  return image;
}

}  // namespace vestran
