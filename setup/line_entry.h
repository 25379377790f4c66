// Keyboard entry of the setup program: a line typed at a cell of the
// screen, taken as a text or as a number.
//
// A line holds at most 126 characters; further characters are ignored
// until one is removed.  Printable characters are echoed at the cursor in
// the current colour.  The echo is not held inside the field that the
// cursor was placed on: a long entry runs over the frame to its right and
// wraps at column 80, and what was typed stays on the screen.  Backspace
// removes the last character and leaves a blank in its cell (over a
// placeholder dot too); Esc removes every character typed so far; other
// control keys are ignored.  Enter ends the line and moves the cursor to
// column 1 of the next row.
//
// The break key ends the program at once with exit status 255
// (ProgramExit), before anything more is written.
#ifndef VESTRAN_SETUP_LINE_ENTRY_H_
#define VESTRAN_SETUP_LINE_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "settings/value_reader.h"
#include "system/keyboard.h"

namespace vestran {

inline constexpr size_t kLineCapacity = 126;
inline constexpr int kBreakExitStatus = 255;

// A line typed at (column, row), cut to `capacity` characters (the screen
// still shows all of it).
std::string ReadField(Console& console, Keyboard& keyboard, int column, int row, size_t capacity);

// A number typed at (column, row) for a signed 16-bit field (the bonus
// amounts).  Lines that are empty or blank are skipped: the next one is
// typed at column 1 of the row below.  The line's first word must be a
// number that fits the field (settings/value_reader.h: -32768 to 32767, or
// "$" and hexadecimal digits up to $FFFF); the rest of the line is dropped.
// A word that is no number or does not fit is asked again at the field:
// the screen is put back as it was before the entry, and its last row says
// why.
int16_t ReadNumber(Console& console, Keyboard& keyboard, int column, int row);

// A number field of the editors that keep their values as typed: the line
// typed at (column, row), whose first word is a number that fits `field`
// (the rest of the line is kept; the readers of the file skip it).  A line
// with no word, empty or blank, gives "" when `may_be_empty`, and is
// otherwise asked again; so is a word that is no number or does not fit,
// as ReadNumber asks.
std::string ReadNumberField(Console& console, Keyboard& keyboard, int column, int row,
                            NumberField field, bool may_be_empty);

// Shows `text` (code page 437, at most 80 characters) in light red on the
// screen's last row, which no screen of the setup program uses, in place of
// what the row held; the cursor stays where it is.
void ShowOnLastRow(Console& console, const std::string& text);

}  // namespace vestran

#endif  // VESTRAN_SETUP_LINE_ENTRY_H_
