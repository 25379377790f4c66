/*
 * Text goes in at a write position that stays inside the 80x25 grid: PlaceCursor clamps it, and
 * Write wraps as soon as it passes column 80. Cells blanked by clearing, scrolling or erasing take
 * the current attribute, so colours must be set before those calls. Callers read the image and
 * cursor back to draw or dump them.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

namespace vestran {

Screen::Screen() { Clear(); }

void Screen::Clear() {
  for (size_t i = 0; i < image_.size(); i += 2) {
    image_[i] = ' ';
    image_[i + 1] = attribute_;
  }
}

void Screen::Show(const ScreenImage& image) { image_ = image; }

void Screen::PlaceCursor(int column, int row) {
  column_ = std::clamp(column, 1, kScreenColumns);
  row_ = std::clamp(row, 1, kScreenRows);
}

void Screen::SetColour(uint8_t foreground, bool blink) {
  // Only the background bits survive, so blink ends unless asked for again: 0x9E with foreground 7
  // becomes 0x17.
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | (foreground & 0x0F) | (blink ? 0x80 : 0));
}

void Screen::SetBackground(uint8_t background) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((background & 0x07) << 4));
}

void Screen::ScrollUp() {
  const size_t row_bytes = kScreenColumns * 2;
  // Source and destination overlap by 23 rows, which memcpy does not allow.
  std::memmove(image_.data(), image_.data() + row_bytes, image_.size() - row_bytes);
  for (size_t i = image_.size() - row_bytes; i < image_.size(); i += 2) {
    image_[i] = ' ';
    image_[i + 1] = attribute_;
  }
}

void Screen::NewLine() {
  column_ = 1;
  if (row_ == kScreenRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void Screen::Write(const std::string& text) {
  for (char ch : text) {
    size_t at = Offset(column_, row_);
    image_[at] = static_cast<uint8_t>(ch);
    image_[at + 1] = attribute_;
    // Like the PC's text console, a character in column 80 moves the write
    // position to the start of the next row at once (scrolling on row 25).
    if (++column_ > kScreenColumns) NewLine();
  }
}

void Screen::WriteLine(const std::string& text) {
  Write(text);
  NewLine();
}

// From column 1 it steps back to column 80 of the row above, matching Write's early wrap; at the
// top left nothing changes.
void Screen::Backspace() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kScreenColumns;
  } else {
    return;
  }
  size_t at = Offset(column_, row_);
  image_[at] = ' ';
  image_[at + 1] = attribute_;
}

std::string Screen::TextAt(int first_column, int row, int last_column) const {
  std::string text;
  for (int c = first_column; c <= last_column; ++c) text += static_cast<char>(CharAt(c, row));
  return text;
}

std::string Screen::Dump() const {
  std::string out(reinterpret_cast<const char*>(image_.data()), image_.size());
  // Each fits one byte, being at most 80 and 25.
  out += static_cast<char>(column_);
  out += static_cast<char>(row_);
  return out;
}

}  // namespace vestran
