#include "setup/line_entry.h"

#include <algorithm>

#include "system/error.h"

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

// The first word of `line`, up to the next blank; empty when it has none.
std::string FirstWord(const std::string& line) {
  const auto start = std::find_if_not(line.begin(), line.end(), IsBlank);
  return std::string(start, std::find_if(start, line.end(), IsBlank));
}

// Why `word` cannot be the value of `field`, for the screen's last row, or
// nothing when it can; `number` gets its value.
std::string WhyNot(const std::string& word, NumberField field, FieldNumber& number) {
  const std::string range = " Type " + RangeOf(field) + ".";
  if (word.empty()) return "A number belongs here." + range;
  number = ParseFieldNumber(word, field);
  // The word as typed, cut so that the longest reason still fits the row.
  const std::string shown = word.size() > 15 ? word.substr(0, 12) + "..." : word;
  switch (number.fit) {
    case FieldNumber::kNoNumber:
      return shown + " is not a number." + range;
    case FieldNumber::kOutOfRange:
      return shown + " is out of range." + range;
    case FieldNumber::kFits:
      break;
  }
  return "";
}

// The screen `before` gave back its last row, once a reason shown there has
// been answered.
void RestoreLastRow(Console& console, const ScreenImage& before) {
  ScreenImage image = console.screen().image();
  const size_t last_row = (kScreenRows - 1) * kScreenColumns * 2;
  std::copy(before.begin() + last_row, before.end(), image.begin() + last_row);
  console.ShowScreen(image);
}

// Reads lines at (column, row) until `refused` finds nothing wrong with
// one, putting the screen back as it was before the entry and showing the
// reason after every refused line.
template <typename Refused>
std::string ReadUntilAccepted(Console& console, Keyboard& keyboard, int column, int row,
                              bool skip_blank_lines, const Refused& refused) {
  const ScreenImage before = console.screen().image();
  bool asked_again = false;
  for (;;) {
    console.PlaceCursor(column, row);
    std::string line = ReadLine(console, keyboard);
    while (skip_blank_lines && FirstWord(line).empty()) line = ReadLine(console, keyboard);
    const std::string why = refused(line);
    if (why.empty()) {
      if (asked_again) RestoreLastRow(console, before);
      return line;
    }
    console.ShowScreen(before);
    ShowOnLastRow(console, why);
    asked_again = true;
  }
}

}  // namespace

std::string ReadField(Console& console, Keyboard& keyboard, int column, int row, size_t capacity) {
  console.PlaceCursor(column, row);
  std::string line = ReadLine(console, keyboard);
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

int16_t ReadNumber(Console& console, Keyboard& keyboard, int column, int row) {
  FieldNumber number;
  ReadUntilAccepted(console, keyboard, column, row, true, [&](const std::string& line) {
    return WhyNot(FirstWord(line), kSigned16, number);
  });
  return static_cast<int16_t>(number.bits);
}

std::string ReadNumberField(Console& console, Keyboard& keyboard, int column, int row,
                            NumberField field, bool may_be_empty) {
  std::string line =
      ReadUntilAccepted(console, keyboard, column, row, false, [&](const std::string& line) {
        FieldNumber number;
        const std::string word = FirstWord(line);
        return word.empty() && may_be_empty ? "" : WhyNot(word, field, number);
      });
  return FirstWord(line).empty() ? "" : line;
}

void ShowOnLastRow(Console& console, const std::string& text) {
  ScreenImage image = console.screen().image();
  const size_t last_row = (kScreenRows - 1) * kScreenColumns * 2;
  for (size_t i = 0; i < kScreenColumns; ++i) {
    image[last_row + 2 * i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    image[last_row + 2 * i + 1] = Attribute(kLightRed);
  }
  console.ShowScreen(image);
}

}  // namespace vestran
