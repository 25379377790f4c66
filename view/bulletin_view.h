// What a caller's terminal shows of a bulletin file, as a stream of lines.
//
// A bulletin is code page 437 text with the BBS's codes: "|00" to "|15"
// pick the foreground, "|16" to "|23" the background, "%CL" clears the
// screen and "%PA" waits for a key.  The terminal is 80 columns wide and
// scrolls, so a file of any length is kept as the lines that scroll past,
// each a row of at most 80 cells in the attribute bytes of the screen model
// (console/screen.h), with the clears and pauses between them.
#ifndef VESTRAN_VIEW_BULLETIN_VIEW_H_
#define VESTRAN_VIEW_BULLETIN_VIEW_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace vestran {

struct ViewEvent {
  enum Kind {
    kLine,   // a row that ended: by a line end, by wrapping past column 80, or before a code below
    kClear,  // "%CL": the screen is cleared
    kPause,  // "%PA": the display waits for a key
  };
  Kind kind = kLine;
  // kLine: the row's cells, each a code page 437 byte then an attribute
  // byte, as in ScreenImage.  Control bytes stay as they are: their glyphs
  // are drawn.
  std::string cells;

  bool operator==(const ViewEvent&) const = default;
};

// What fills the codes of a caller's details: "%RN" the name, "%SL" the
// security level, "%CR" the credits (code page 437 bytes).  The other such
// codes keep standing as written.
struct CallerDetails {
  std::string name;
  std::string security_level;
  std::string credits;
};

// The colours a display starts in: light grey on black.
inline constexpr uint8_t kViewStartAttribute = Attribute(kLightGrey);

// Interprets a whole bulletin file.  A line ends at CR LF, a lone LF or a
// lone CR; a byte 0x1A ends the display.  The 80th character of a row fills
// it and the row ends there, but, as on a caller's terminal (which holds
// the cursor on the last column), a line end right after it makes no empty
// row.  A code is only a code when its
// three bytes stand together on one line; anything else is shown as text,
// including the codes that name a caller's details ("%RN", "%SL"...) unless
// `caller` fills them.  The cost grows with the file's length only.
std::vector<ViewEvent> InterpretBulletin(std::string_view bytes,
                                         const CallerDetails* caller = nullptr);

// The 25 rows of a screen image, as lines.
std::vector<ViewEvent> ScreenImageLines(const ScreenImage& image);

// The lines as UTF-8 text, one "\n"-ended line per row.  With `colours`,
// each row starts with the SGR sequence of its first cell's attribute,
// another comes wherever the attribute changes, and "ESC [0m" ends the
// row.  A clear ends nothing by itself (with `clear_sequence`, on a
// terminal, it clears the terminal and homes the cursor); a pause shows as
// a dim rule on a line of its own.
std::string RenderViewText(const std::vector<ViewEvent>& events, bool colours,
                           bool clear_sequence = false);

}  // namespace vestran

#endif  // VESTRAN_VIEW_BULLETIN_VIEW_H_
