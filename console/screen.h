// The 80x25 text screen, kept in memory cell by cell.
//
// Both programs draw on this model only.  It is what the screen dump
// records, and when standard output is a terminal a renderer mirrors every
// change there (ansi_renderer.h).
#ifndef VESTRAN_CONSOLE_SCREEN_H_
#define VESTRAN_CONSOLE_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>

namespace vestran {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr size_t kScreenImageSize = kScreenColumns * kScreenRows * 2;

// A whole screen: the cells row by row from the top left, each a code page
// 437 character byte then an attribute byte (bits 0-3 foreground, bits 4-6
// background, bit 7 blink).
using ScreenImage = std::array<uint8_t, kScreenImageSize>;

// PC palette numbers.
enum Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

inline constexpr uint8_t Attribute(uint8_t fg, uint8_t bg = kBlack, bool blink = false) {
  return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

class Screen {
 public:
  Screen();

  // Blanks every cell in the current colours.
  void Clear();
  // Puts a whole image on the screen; cursor and colours stay.
  void Show(const ScreenImage& image);
  // Moves the write position; columns and rows count from 1.
  void PlaceCursor(int column, int row);
  void SetColour(uint8_t foreground, bool blink = false);
  void SetBackground(uint8_t background);
  // Writes a text at the write position in the current colours.  Writing
  // past column 80 continues on the next row; past row 25 the screen
  // scrolls up.
  void Write(const std::string& text);
  // Writes a text and ends the line: the write position moves to column 1 of
  // the next row.
  void WriteLine(const std::string& text);
  // Ends the line without writing.
  void NewLine();
  // Removes the character before the cursor, leaving a blank (line entry).
  void Backspace();

  uint8_t CharAt(int column, int row) const { return image_[Offset(column, row)]; }
  uint8_t AttributeAt(int column, int row) const { return image_[Offset(column, row) + 1]; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  uint8_t attribute() const { return attribute_; }
  void set_attribute(uint8_t attribute) { attribute_ = attribute; }
  const ScreenImage& image() const { return image_; }

  // The text of columns [first, last] of a row (for tests and plain output).
  std::string TextAt(int first_column, int row, int last_column = kScreenColumns) const;

  // The screen dump: the 4000 bytes of the image, then the cursor's column
  // and row.
  std::string Dump() const;

 private:
  static size_t Offset(int column, int row) {
    return static_cast<size_t>(((row - 1) * kScreenColumns + (column - 1)) * 2);
  }
  void ScrollUp();

  ScreenImage image_;
  int column_ = 1;
  int row_ = 1;
  uint8_t attribute_ = Attribute(kLightGrey);
};

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_SCREEN_H_
