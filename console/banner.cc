#include "console/banner.h"

#include "system/cp437.h"

namespace vestran {
namespace {

// The letters of the product name, seven cells wide, written with stand-ins
// for the double-line box characters so that the source stays ASCII:
//   a top left, b top right, c bottom left, d bottom right, - horizontal,
//   | vertical, T down junction, U up junction, L right junction, R left
//   junction.
constexpr int kLetterWidth = 7;
constexpr int kLetterGap = 3;
constexpr const char* kLetters[7][3] = {
    {"|     |", "cb   ad", " c---d "},  // V
    {"a------", "L----- ", "c------"},  // E
    {"a------", "c-----b", "------d"},  // S
    {"---T---", "   |   ", "   U   "},  // T
    {"a-----b", "L---T-d", "U   c--"},  // R
    {"a-----b", "L-----R", "U     U"},  // A
    {"a--b  |", "|  cb |", "U   c-d"},  // N
};

char BoxChar(char standin) {
  switch (standin) {
    case 'a':
      return cp437::kDoubleDownRight;
    case 'b':
      return cp437::kDoubleDownLeft;
    case 'c':
      return cp437::kDoubleUpRight;
    case 'd':
      return cp437::kDoubleUpLeft;
    case '-':
      return cp437::kDoubleHorizontal;
    case '|':
      return cp437::kDoubleVertical;
    case 'T':
      return cp437::kDoubleDownHorizontal;
    case 'U':
      return cp437::kDoubleUpHorizontal;
    case 'L':
      return cp437::kDoubleVerticalRight;
    case 'R':
      return cp437::kDoubleVerticalLeft;
    default:
      return ' ';
  }
}

// Shades of the three banner rows: the left strokes of each letter darker.
constexpr uint8_t kDark[3] = {kLightGrey, kCyan, kBlue};
constexpr uint8_t kBright[3] = {kWhite, kLightCyan, kLightBlue};

uint8_t RuleColour(int column) {
  if (column <= 23) return kDarkGrey;
  if (column <= 55) return kLightGrey;
  return kWhite;
}

uint8_t TitleColour(int column) {
  if (column <= 23) return kDarkGrey;
  if (column <= 56) return kLightGrey;
  return kWhite;
}

}  // namespace

ScreenImage BlankImage(uint8_t attribute) {
  ScreenImage image;
  for (size_t i = 0; i < image.size(); i += 2) {
    image[i] = ' ';
    image[i + 1] = attribute;
  }
  return image;
}

void PutText(ScreenImage& image, int column, int row, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= kScreenColumns; ++i) {
    size_t at =
        static_cast<size_t>(((row - 1) * kScreenColumns + column - 1 + static_cast<int>(i)) * 2);
    image[at] = static_cast<uint8_t>(text[i]);
    image[at + 1] = attribute;
  }
}

void DrawBanner(ScreenImage& image) {
  constexpr int kWidth = 7 * kLetterWidth + 6 * kLetterGap;
  constexpr int kFirstColumn = (77 - kWidth) / 2 + 1;
  for (int row = 0; row < 3; ++row) {
    for (int letter = 0; letter < 7; ++letter) {
      int left = kFirstColumn + letter * (kLetterWidth + kLetterGap);
      for (int i = 0; i < kLetterWidth; ++i) {
        uint8_t colour = i < (kLetterWidth + 1) / 2 ? kDark[row] : kBright[row];
        PutText(image, left + i, row + 1, std::string(1, BoxChar(kLetters[letter][row][i])),
                Attribute(colour));
      }
    }
  }
  for (int column = 1; column <= kScreenColumns; ++column) {
    std::string rule(1, cp437::kLightHorizontal);
    PutText(image, column, 4, rule, Attribute(RuleColour(column)));
    PutText(image, column, 6, rule, Attribute(RuleColour(column)));
  }
  const std::string title = "Vestran - Unique Bulletin Generation Program -";
  const int first = (kScreenColumns - static_cast<int>(title.size())) / 2 + 1;
  for (size_t i = 0; i < title.size(); ++i) {
    int column = first + static_cast<int>(i);
    PutText(image, column, 5, std::string(1, title[i]), Attribute(TitleColour(column)));
  }
}

}  // namespace vestran
