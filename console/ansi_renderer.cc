#include "console/ansi_renderer.h"

#include "system/cp437.h"

namespace vestran {
namespace {

// PC colour number (0-7) to the ANSI colour number.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string MoveTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

std::string AnsiRenderer::Sgr(uint8_t attribute) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  if (attribute & 0x80) sgr += "5;";
  sgr += std::to_string(fg < 8 ? 30 + kAnsiOf[fg] : 90 + kAnsiOf[fg - 8]);
  sgr += ";" + std::to_string(40 + kAnsiOf[bg]) + "m";
  return sgr;
}

std::string AnsiRenderer::Draw(const Screen& screen) {
  std::string out;
  const ScreenImage& now = screen.image();
  if (!drawn_) out += "\x1b[0m\x1b[2J";
  int pen_column = 0, pen_row = 0;  // where the terminal will write next; 0 = unknown
  int pen_attribute = -1;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      size_t at = static_cast<size_t>(((row - 1) * kScreenColumns + column - 1) * 2);
      if (drawn_ && (*drawn_)[at] == now[at] && (*drawn_)[at + 1] == now[at + 1]) continue;
      // The bottom right cell would scroll some terminals; it is written
      // like the others because the cursor is moved away right after.
      if (column != pen_column || row != pen_row) out += MoveTo(column, row);
      if (now[at + 1] != pen_attribute) {
        pen_attribute = now[at + 1];
        out += Sgr(now[at + 1]);
      }
      out += Cp437ToUtf8(std::string(1, static_cast<char>(now[at])), true);
      pen_column = column + 1;
      pen_row = row;
    }
  }
  drawn_ = now;
  if (!out.empty() || screen.cursor_column() != cursor_column_ ||
      screen.cursor_row() != cursor_row_) {
    cursor_column_ = screen.cursor_column();
    cursor_row_ = screen.cursor_row();
    out += MoveTo(cursor_column_, cursor_row_);
  }
  return out;
}

std::string AnsiRenderer::Finish(const Screen& screen) {
  std::string out = Draw(screen);
  out += "\x1b[0m" + MoveTo(screen.cursor_column(), screen.cursor_row());
  return out;
}

}  // namespace vestran
