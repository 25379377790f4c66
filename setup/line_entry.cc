/*
 * Collects keystrokes into a line, echoing each one it stores, then cuts that line to a text or
 * parses its first word as a number. Both entry points place the cursor once and share the same
 * line reader, so a break key leaves either by exception.
 */
#include "setup/line_entry.h"

#include <optional>

#include "platform/error.h"
#include "settings/value_reader.h"

namespace vestran {
namespace {

// One line from the cursor on.
std::string ReadLine(Console& console, Keyboard& keyboard) {
  std::string line;
  for (;;) {
    Key key = keyboard.ReadKey();
    switch (key.kind) {
      case Key::kCharacter:
        if (line.size() < kLineCapacity) {
          line += static_cast<char>(key.character);
          console.Write(line.substr(line.size() - 1));
        }
        break;
      case Key::kBackspace:
        if (!line.empty()) {
          line.pop_back();
          console.Backspace();
        }
        break;
      case Key::kEscape:
        // One Backspace per stored character keeps the screen in step with the line.
        for (; !line.empty(); line.pop_back()) console.Backspace();
        break;
      case Key::kEnter:
        console.WriteLine("");
        return line;
      case Key::kBreak:
        throw ProgramExit(kBreakExitStatus);
      case Key::kOther:
        break;
    }
  }
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, and so count as
// blanks.
bool IsBlank(char c) { return static_cast<uint8_t>(c) <= 0x20; }

}  // namespace

std::string ReadField(Console& console, Keyboard& keyboard, int column, int row, size_t capacity) {
  console.PlaceCursor(column, row);
  std::string line = ReadLine(console, keyboard);
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

int16_t ReadNumber(Console& console, Keyboard& keyboard, int column, int row) {
  console.PlaceCursor(column, row);
  for (;;) {
    std::string line = ReadLine(console, keyboard);
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start == line.size()) continue;
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string word = line.substr(start, end - start);
    std::optional<int32_t> value = ParseNumberWord(word);
    if (!value) throw RunError(kInvalidNumericFormat, "number entry " + word);
    // Going through uint16_t keeps the low 16 bits: 40000 comes back as -25536, 70000 as 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(*value));
  }
}

}  // namespace vestran
