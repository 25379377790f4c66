// Mirrors the screen model on a terminal with ANSI escape sequences.
//
// Each call draws only the cells that changed since the previous one, in
// the palette of the PC (bright foregrounds as the 90-97 colours, blink as
// blinking text), and leaves the terminal's cursor where the model's is.
#ifndef VESTRAN_CONSOLE_ANSI_RENDERER_H_
#define VESTRAN_CONSOLE_ANSI_RENDERER_H_

#include <optional>
#include <string>

#include "console/screen.h"

namespace vestran {

class AnsiRenderer {
 public:
  // The bytes that bring the terminal from what was drawn last to `screen`.
  // The first call clears the terminal and draws every cell.
  std::string Draw(const Screen& screen);

  // The bytes that leave the terminal usable after the program: colours
  // reset, the cursor where the model's stands.
  std::string Finish(const Screen& screen);

  // The SGR sequence for an attribute byte.
  static std::string Sgr(uint8_t attribute);

 private:
  std::optional<ScreenImage> drawn_;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
};

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_ANSI_RENDERER_H_
