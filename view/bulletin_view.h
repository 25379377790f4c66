// What a caller's terminal shows of a bulletin file, as a stream of lines.
//
// A bulletin is code page 437 text with the BBS's codes: "|00" to "|15"
// pick the foreground, "|16" to "|23" the background, "%CL" clears the
// screen and "%PA" waits for a key.  The terminal is 80 columns wide and
// scrolls, so a file of any length is kept as the lines that scroll past,
// each a row of at most 80 cells in the attribute bytes of the screen model
// (console/screen.h), with the clears and pauses between them.  The file is
// read in blocks as it goes: nothing here holds more than a row and a code.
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

// Where the lines of an interpretation go, one at a time.
class ViewSink {
 public:
  virtual ~ViewSink() = default;
  virtual void Event(const ViewEvent& event) = 0;
  // One of the codes that the BBS fills for each caller (IsCallerCode)
  // stood here, filled or not; the row it stands on is not ended yet.
  virtual void CallerCode() {}
};

// What fills the codes of a caller's details: "%RN" the name, "%SL" the
// security level, "%CR" the credits (code page 437 bytes).  The other such
// codes keep standing as written, or with `others_as_dash` show as "-".
struct CallerDetails {
  std::string name;
  std::string security_level;
  std::string credits;
  bool others_as_dash = false;
};

// Whether "%" and `code` (two bytes) is a code that the BBS fills for each
// caller with the caller's own account: "RN" the name, "SL" the security
// level, "EX" the days to the account's expiry, "ED" its date, "TC" the
// number of calls, "LC" the last call, "DL" and "DK" the downloads in
// files and kilobytes, "CR" the credits.
bool IsCallerCode(std::string_view code);

// The colours a display starts in: light grey on black.
inline constexpr uint8_t kViewStartAttribute = Attribute(kLightGrey);

// Interprets a bulletin file given in blocks of any size.  A line ends at
// CR LF, a lone LF or a lone CR; a byte 0x1A ends the display.  The 80th
// character of a row fills it and the row ends there, but, as on a
// caller's terminal (which holds the cursor on the last column), a line
// end right after it makes no empty row.  A code is only a code when its
// three bytes stand together on one line (wherever the blocks are cut);
// anything else is shown as text, including the codes that name a
// caller's details ("%RN", "%SL"...) unless `caller` fills them.
class BulletinInterpreter {
 public:
  explicit BulletinInterpreter(ViewSink& sink, const CallerDetails* caller = nullptr)
      : sink_(sink), caller_(caller) {}

  // The next bytes of the file.  Nothing is taken after a 0x1A.
  void Feed(std::string_view bytes);
  // The end of the file: a code cut short is text, an open row ends.
  void Finish();
  // Whether a 0x1A has ended the display: the rest of the file is not needed.
  bool ended() const { return ended_; }

 private:
  enum class State { kText, kBar, kBarDigit, kPercent, kPercentLetter, kAfterCarriageReturn };

  void Step(char ch);
  // The bytes of a code that did not come to be: the first one is text,
  // the others are looked at again.
  void Unwind();
  void Code(std::string_view code);
  void Put(char ch);
  void LineEnd();
  void EndOpenLine();
  void Mark(ViewEvent::Kind kind);

  ViewSink& sink_;
  const CallerDetails* caller_;
  State state_ = State::kText;
  std::string pending_;  // the bytes of the code being read
  uint8_t attribute_ = kViewStartAttribute;
  std::string line_;   // the open row's cells
  bool held_ = false;  // the row before is full, the cursor still on it
  bool ended_ = false;
};

// Interprets a whole bulletin file held in memory (the tests' and the
// fuzz target's way in).
std::vector<ViewEvent> InterpretBulletin(std::string_view bytes,
                                         const CallerDetails* caller = nullptr);

// The 25 rows of a screen image, as lines.
std::vector<ViewEvent> ScreenImageLines(const ScreenImage& image);

// The lines as UTF-8 text, one "\n"-ended line per row, a line at a time.
// With `colours`, each row starts with the SGR sequence of its first
// cell's attribute, another comes wherever the attribute changes, and
// "ESC [0m" ends the row.  A clear ends nothing by itself (with
// `clear_sequence`, on a terminal, it clears the terminal and homes the
// cursor); a pause shows as a dim rule on a line of its own.
class TextRenderer {
 public:
  TextRenderer(bool colours, bool clear_sequence) : colours_(colours), clear_(clear_sequence) {}
  // Appends the text of `event` to `out`.
  void Render(const ViewEvent& event, std::string& out) const;

 private:
  bool colours_;
  bool clear_;
};

std::string RenderViewText(const std::vector<ViewEvent>& events, bool colours,
                           bool clear_sequence = false);

}  // namespace vestran

#endif  // VESTRAN_VIEW_BULLETIN_VIEW_H_
