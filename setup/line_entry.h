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
#include "platform/keyboard.h"

namespace vestran {

inline constexpr size_t kLineCapacity = 126;
inline constexpr int kBreakExitStatus = 255;

// A line typed at (column, row), cut to `capacity` characters (the screen
// still shows all of it).
std::string ReadField(Console& console, Keyboard& keyboard, int column, int row, size_t capacity);

// A number typed at (column, row).  Lines that are empty or blank are
// skipped: the next one is typed at column 1 of the row below.  The line's
// first word must be a number word (settings/value_reader.h: a signed
// decimal or "$" and hexadecimal digits, within 32 bits), else the program
// ends with error 106; the rest of the line is dropped.  The result is the
// low 16 bits of the number, signed.
int16_t ReadNumber(Console& console, Keyboard& keyboard, int column, int row);

}  // namespace vestran

#endif  // VESTRAN_SETUP_LINE_ENTRY_H_
