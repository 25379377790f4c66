/*
 * Drives ReadField and ReadNumber with scripted keystrokes and checks both what they return and
 * what they leave on the screen. A test puts its keys in a FakeKeyboard and passes that with the
 * fixture's console; the return value is the stored text or number, and console.screen() shows the
 * echo and the cursor. The two can differ, since a field stores no more than its capacity while
 * the screen keeps the longer echo. Ctrl-C or running out of keys surfaces as ProgramExit, a word
 * that is no number as RunError 106.
 */
#include "setup/line_entry.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "setup/setup_screens.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeKeyboard;
using testing::FakeStreams;
using testing::FakeTones;

class LineEntryTest : public ::testing::Test {
 protected:
  FakeStreams streams;
  FakeTones tones;
  // Declared after the two fakes because members are initialised in this order and the console is
  // built from both.
  Console console{streams, tones};
};

struct FieldCase {
  const char* name;
  std::string keys;
  size_t capacity;
  std::string expected;
  std::string screen;  // row 10 from column 5, as far as it is given
};

TEST_F(LineEntryTest, EditsTheLine) {
  const std::string x40(40, 'x');
  const FieldCase cases[] = {
      {"plain", "abc\r", 255, "abc", "abc "},
      {"dos line end", "abc\r\n", 255, "abc", "abc "},
      {"empty", "\r", 255, "", " "},
      {"backspace leaves a blank", "abcd\x08\x08x\r", 255, "abx", "abx  "},
      {"backspace on an empty line",
       "\x7F\x7F"
       "a\r",
       255, "a", "a "},
      {"esc clears the line", "abc\x1bxy\r", 255, "xy", "xy  "},
      {"control keys ignored", "a\x01\x1b[Ab\x1bOP\r", 255, "ab", "ab "},
      {"capacity cut, screen keeps all", x40 + "\r", 30, std::string(30, 'x'), x40 + " "},
      {"utf-8 stored as code page 437", "Caf\xC3\xA9\r", 255, "Caf\x82", "Caf\x82 "},
      // The house is byte 127, which a terminal's own 127 (Backspace) is not.
      {"house stored as 127",
       "a\xE2\x8C\x82"
       "b\x7F\r",
       255, "a\x7F", "a\x7F "},
      {"character code page 437 lacks",
       "a\xE2\x82\xAC"
       "b\r",
       255, "ab", "ab "},
  };
  for (const FieldCase& c : cases) {
    // The cases share one console, so without this a shorter echo would be compared with remains
    // of the case before.
    console.ClearScreen();
    FakeKeyboard keyboard(c.keys);
    EXPECT_EQ(ReadField(console, keyboard, 5, 10, c.capacity), c.expected) << c.name;
    // The third argument is the last column, inclusive: "abc " has 4 characters, so columns 5 to 8
    // are read. The trailing blank shows that nothing was echoed past the text.
    EXPECT_EQ(console.screen().TextAt(5, 10, 4 + static_cast<int>(c.screen.size())), c.screen)
        << c.name;
    EXPECT_EQ(console.screen().cursor_column(), 1) << c.name;
    EXPECT_EQ(console.screen().cursor_row(), 11) << c.name;
  }
}

TEST_F(LineEntryTest, LineHoldsAtMost126Characters) {
  FakeKeyboard keyboard(std::string(130, 'a') + "\x08" + "bc\r");
  // 126 characters are kept, the backspace takes off the last, b fills its place and c is refused:
  // 125 + 1 = 126, although the capacity passed is 255.
  EXPECT_EQ(ReadField(console, keyboard, 1, 3, 255), std::string(125, 'a') + "b");
  // The four keys over the limit were not echoed either: the line ends in
  // column 46 of the second row.
  EXPECT_EQ(console.screen().TextAt(44, 4, 48), "aab  ");
}

TEST_F(LineEntryTest, EchoRunsPastTheFieldAndWrapsAtColumn80) {
  console.ShowScreen(RankScreen());
  console.SetColour(kWhite);
  // The path field: dots in columns 41-74, typing starts on the second.
  FakeKeyboard keyboard(std::string(41, 'p') + "\r");
  // From column 42 the row has 39 cells left (42 to 80), so the last 2 of the 41 keys land on row
  // 24.
  EXPECT_EQ(ReadField(console, keyboard, 42, 23, 255), std::string(41, 'p'));
  // Over the closing bracket and the frame to the end of the row.
  EXPECT_EQ(console.screen().TextAt(40, 23), "[." + std::string(39, 'p'));
  EXPECT_EQ(console.screen().TextAt(1, 24, 3), "pp ");
  EXPECT_EQ(console.screen().AttributeAt(1, 24), Attribute(kWhite));
  EXPECT_EQ(console.screen().cursor_row(), 25);
}

TEST_F(LineEntryTest, BackspaceOverPlaceholderDotsLeavesBlanks) {
  console.ShowScreen(RankScreen());
  FakeKeyboard keyboard("abc\x08\x08\r");
  EXPECT_EQ(ReadField(console, keyboard, 42, 23, 255), "a");
  EXPECT_EQ(console.screen().TextAt(40, 23, 47), "[.a  ...");
}

TEST_F(LineEntryTest, BackspaceGoesBackOverTheWrap) {
  FakeKeyboard keyboard("abcdef\x08\x08\x08\r");
  // abc fills columns 78 to 80 and def columns 1 to 3 of row 6; the three backspaces take back f,
  // e and d.
  EXPECT_EQ(ReadField(console, keyboard, 78, 5, 255), "abc");
  EXPECT_EQ(console.screen().TextAt(78, 5), "abc");
  EXPECT_EQ(console.screen().TextAt(1, 6, 3), "   ");
}

TEST_F(LineEntryTest, BreakKeyEndsWithExitStatus255) {
  // Ctrl-C in mid-line, keys that run out before Enter and no keys at all end alike. The first
  // literal is split because \x03cd would be read as one hex escape.
  for (const char* keys : {"ab\x03"
                           "cd\r",
                           "ab", ""}) {
    FakeKeyboard keyboard(keys);
    try {
      ReadField(console, keyboard, 1, 1, 255);
      ADD_FAILURE() << "no break for " << keys;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status(), 255);
    }
  }
}

// The result is the low 16 bits of a 32-bit value, taken as signed: 40000 gives 40000 - 65536 =
// -25536, and 2147483647 ends in $FFFF, which is -1.
struct NumberCase {
  std::string keys;
  int16_t expected;
};

TEST_F(LineEntryTest, ReadsNumbers) {
  const NumberCase cases[] = {
      {"12\r", 12},
      {"12 abc\r", 12},
      {"-1\r", -1},
      {"+5\r", 5},
      {"007\r", 7},
      {"$10\r", 16},
      {"$ff\r", 255},
      {"$FFFF\r", -1},
      {"\r7\r", 7},
      {"  \r\r  7  x\r", 7},
      {"40000\r", -25536},
      {"65536\r", 0},
      {"-32768\r", -32768},
      {"2147483647\r", -1},
      {"-2147483648\r", 0},
      {"$7FFFFFFF\r", -1},
      {"1x\x08\r", 1},
      {"x\x1b"
       "3\r",
       3},
  };
  for (const NumberCase& c : cases) {
    FakeKeyboard keyboard(c.keys);
    EXPECT_EQ(ReadNumber(console, keyboard, 56, 10), c.expected) << c.keys;
  }
}

TEST_F(LineEntryTest, NumberAfterEmptyLinesIsTypedOnTheNextRows) {
  console.ClearScreen();
  FakeKeyboard keyboard("\r\r42\r");
  EXPECT_EQ(ReadNumber(console, keyboard, 56, 10), 42);
  // Each empty line moves the cursor to column 1 of the next row, so the number is echoed there
  // and not in column 56.
  EXPECT_EQ(console.screen().TextAt(1, 12, 3), "42 ");
  EXPECT_EQ(console.screen().cursor_row(), 13);
}

TEST_F(LineEntryTest, WordThatIsNotANumberIsError106) {
  // A word must be a number to its last character, so "12abc" fails where "12 abc" gives 12. The
  // long ones lie just outside 32 bits: 2147483648 fails, 2147483647 does not.
  const char* badtests[] = {
      "12abc\r",      "abc\r", "$\r",          "$G\r",         "+\r",
      "-\r",          "1.5\r", "4294967296\r", "2147483648\r", "-2147483649\r",
      "$123456789\r", "--1\r", "\r\rx\r",      "1,000\r",
  };
  for (const char* keys : badtests) {
    FakeKeyboard keyboard(keys);
    try {
      ReadNumber(console, keyboard, 56, 10);
      ADD_FAILURE() << "no error for " << keys;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), 106) << keys;
      EXPECT_EQ(e.Report().substr(0, 22), "Runtime error 106 at n") << keys;
    }
  }
}

TEST_F(LineEntryTest, BreakDuringNumberEntry) {
  FakeKeyboard keyboard("\r\r");
  EXPECT_THROW(ReadNumber(console, keyboard, 56, 10), ProgramExit);
}

}  // namespace
}  // namespace vestran
