#include "setup/setup_screens.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/banner.h"
#include "console/status_screen.h"
#include "platform/cp437.h"

namespace vestran {
namespace {

// What one row of a screen's table says: the columns from `first` to
// `last` hold `text` in `colour`.
struct Span {
  int row;
  int first;
  int last;
  std::string text;
  uint8_t colour;
};

// The frame characters written with stand-ins: < > { } corners (top left,
// top right, bottom left, bottom right), = and | lines, T and U junctions
// down and up, L and R junctions right and left, + a cross.
std::string Frame(const std::string& standins) {
  std::string out;
  for (char c : standins) {
    switch (c) {
      case '<':
        out += cp437::kDoubleDownRight;
        break;
      case '>':
        out += cp437::kDoubleDownLeft;
        break;
      case '{':
        out += cp437::kDoubleUpRight;
        break;
      case '}':
        out += cp437::kDoubleUpLeft;
        break;
      case '=':
        out += cp437::kDoubleHorizontal;
        break;
      case '|':
        out += cp437::kDoubleVertical;
        break;
      case 'T':
        out += cp437::kDoubleDownHorizontal;
        break;
      case 'U':
        out += cp437::kDoubleUpHorizontal;
        break;
      case 'L':
        out += cp437::kDoubleVerticalRight;
        break;
      case 'R':
        out += cp437::kDoubleVerticalLeft;
        break;
      case '+':
        out += cp437::kDoubleCross;
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::string Line(int n) { return std::string(static_cast<size_t>(n), '='); }
std::string Dots(int n) { return std::string(static_cast<size_t>(n), '.'); }

// Compares rows 7 to 25 of the image with the spans (every other cell a
// blank), and rows 1 to 6 with the status screen of VESTRAN.
void ExpectScreen(const ScreenImage& image, const std::vector<Span>& spans) {
  ScreenImage expected = StatusScreen();
  for (size_t i = 6 * 80 * 2; i < expected.size(); i += 2) {
    expected[i] = ' ';
    expected[i + 1] = Attribute(kWhite);
  }
  PutText(expected, 31, 7, "Setup Program v2.0", Attribute(kLightCyan));
  std::vector<bool> named(80 * 25, false);
  for (const Span& s : spans) {
    const std::string& text = s.text;
    ASSERT_EQ(s.first + static_cast<int>(text.size()) - 1, s.last)
        << "row " << s.row << " " << s.text;
    PutText(expected, s.first, s.row, text, Attribute(s.colour));
    for (int column = s.first; column <= s.last; ++column) {
      named[static_cast<size_t>((s.row - 1) * 80 + column - 1)] = true;
    }
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      size_t at = static_cast<size_t>(((row - 1) * 80 + column - 1) * 2);
      // Blank cells outside the texts may have any colour; only their
      // character counts.  A blank inside a text has the text's colour.
      if (expected[at] == ' ' && !named[at / 2]) {
        EXPECT_EQ(image[at], ' ') << "column " << column << " row " << row;
        continue;
      }
      EXPECT_EQ(image[at], expected[at]) << "column " << column << " row " << row;
      EXPECT_EQ(image[at + 1], expected[at + 1]) << "column " << column << " row " << row;
    }
  }
}

TEST(SetupScreensTest, MenuScreen) {
  std::vector<Span> spans = {
      {9, 24, 55, Frame("<" + Line(30) + ">"), kLightGreen},
      {10, 28, 28, "A", kLightRed},
      {10, 30, 43, "Plevorin Setup", kWhite},
      {11, 28, 28, "B", kLightRed},
      {11, 30, 52, "Random User Bonus Setup", kWhite},
      {12, 28, 28, "C", kLightRed},
      {12, 30, 53, "Front Door (In/Outbound)", kWhite},
      {13, 30, 40, "Mail Setup.", kWhite},
      {16, 24, 55, Frame("{" + Line(30) + "}"), kLightGreen},
  };
  for (int row = 10; row <= 15; ++row) {
    spans.push_back({row, 24, 24, Frame("|"), kLightGreen});
    spans.push_back({row, 55, 55, Frame("|"), kLightGreen});
  }
  ExpectScreen(MenuScreen(), spans);
}

TEST(SetupScreensTest, RankScreen) {
  std::vector<Span> spans = {
      {9, 14, 67, Frame("<" + Line(13) + "T" + Line(11) + "T" + Line(26) + ">"), kWhite},
      {10, 16, 26, "AMOUNT MSGS", kLightMagenta},
      {10, 31, 35, "LEVEL", kLightRed},
      {10, 45, 59, "SL TO CHANGE TO", kYellow},
      {11, 14, 67, Frame("L" + Line(13) + "+" + Line(11) + "+" + Line(26) + "R"), kWhite},
      {12, 19, 20, "10", kLightCyan},
      {12, 30, 38, "Validated", kLightCyan},
      {12, 43, 45, "100", kLightCyan},
      {19, 14, 67, Frame("L" + Line(13) + "U" + Line(11) + "+" + Line(26) + "R"), kWhite},
      {20, 16, 34, "Max SL Not to Touch", kLightBlue},
      {20, 42, 60, "Min SL Not to Touch", kLightBlue},
      {21, 16, 16, "[", kWhite},
      {21, 17, 20, Dots(4), kYellow},
      {21, 21, 21, "]", kWhite},
      {21, 42, 42, "[", kWhite},
      {21, 43, 46, Dots(4), kYellow},
      {21, 47, 47, "]", kWhite},
      {22, 14, 67, Frame("{" + Line(25) + "U" + Line(26) + "}"), kWhite},
      {23, 14, 38, "Path to the USER.DAT File", kLightGreen},
      {23, 40, 40, "[", kWhite},
      {23, 41, 74, Dots(34), kYellow},
      {23, 75, 75, "]", kWhite},
  };
  for (int row = 10; row <= 18; ++row) {
    if (row == 11) continue;
    for (int column : {14, 28, 40, 67}) spans.push_back({row, column, column, Frame("|"), kWhite});
  }
  for (int row = 20; row <= 21; ++row) {
    for (int column : {14, 40, 67}) spans.push_back({row, column, column, Frame("|"), kWhite});
  }
  ExpectScreen(RankScreen(), spans);
}

TEST(SetupScreensTest, BonusScreen) {
  std::vector<Span> spans = {
      {9, 19, 61, Frame("<" + Line(34) + "T" + Line(6) + ">"), kWhite},
      {10, 21, 50, "Amount of File Points to award", kYellow},
      {11, 19, 61, Frame("L" + Line(34) + "+" + Line(6) + "R"), kWhite},
      {12, 21, 43, "Amount of Time to award", kYellow},
      {13, 19, 61, Frame("{" + Line(34) + "U" + Line(6) + "}"), kWhite},
  };
  for (int row : {10, 12}) {
    for (int column : {19, 54, 61}) spans.push_back({row, column, column, Frame("|"), kWhite});
  }
  ExpectScreen(BonusScreen(), spans);
}

TEST(SetupScreensTest, NetListScreen) {
  const ScreenImage& image = NetListScreen();
  // The second example's network name is free: any six characters.
  const std::string name = [&] {
    std::string text;
    for (int column = 57; column <= 62; ++column) {
      text += static_cast<char>(image[static_cast<size_t>(((15 - 1) * 80 + column - 1) * 2)]);
    }
    return text;
  }();
  ASSERT_EQ(name.find(' '), std::string::npos) << name;

  std::vector<Span> spans = {
      {9, 1, 80, Frame("<" + Line(78) + ">"), kWhite},
      {10, 3, 22, "Path to Front Door (", kLightGreen},
      {10, 23, 36, "Dont include /", kRed},
      {10, 37, 37, ")", kLightGreen},
      {11, 3, 3, "[", kLightGreen},
      {11, 4, 40, Dots(37), kYellow},
      {11, 41, 41, "]", kLightGreen},
      {13, 3, 10, "Net Zone", kLightMagenta},
      {13, 43, 50, "Net Zone", kLightMagenta},
      {13, 16, 26, "Discription", kLightMagenta},
      {13, 56, 66, "Discription", kLightMagenta},
      {14, 3, 77, Frame(Line(75)), kWhite},
      {15, 6, 6, "1", kYellow},
      {15, 18, 26, "FidoNet *", kYellow},
      {15, 27, 33, "EXAMPLE", kLightRed},
      {15, 34, 34, "*", kYellow},
      {15, 46, 48, "999", kYellow},
      {15, 57, 62, name, kYellow},
      {15, 65, 65, "*", kYellow},
      {15, 66, 72, "EXAMPLE", kLightRed},
      {15, 73, 73, "*", kYellow},
      {23, 1, 80, Frame("{" + Line(78) + "}"), kWhite},
  };
  for (int row = 10; row <= 22; ++row) {
    spans.push_back({row, 1, 1, Frame("|"), kWhite});
    spans.push_back({row, 80, 80, Frame("|"), kWhite});
  }
  for (int row = 16; row <= 22; ++row) {
    for (int shift : {0, 40}) {
      spans.push_back({row, 3 + shift, 3 + shift, "[", kWhite});
      spans.push_back({row, 4 + shift, 9 + shift, Dots(6), kYellow});
      spans.push_back({row, 10 + shift, 10 + shift, "]", kWhite});
      spans.push_back({row, 12 + shift, 12 + shift, "-", kWhite});
      spans.push_back({row, 15 + shift, 15 + shift, "[", kWhite});
      spans.push_back({row, 16 + shift, 36 + shift, Dots(21), kYellow});
      spans.push_back({row, 37 + shift, 37 + shift, "]", kWhite});
    }
  }
  ExpectScreen(image, spans);
}

TEST(SetupScreensTest, NoCellBlinksOrHasABackground) {
  for (const ScreenImage* image :
       {&MenuScreen(), &RankScreen(), &BonusScreen(), &NetListScreen()}) {
    for (size_t i = 1; i < image->size(); i += 2) ASSERT_EQ((*image)[i] & 0xF0, 0) << i;
  }
}

}  // namespace
}  // namespace vestran
