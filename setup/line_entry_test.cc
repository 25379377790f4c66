#include "setup/line_entry.h"

#include <gtest/gtest.h>

#include "setup/setup_screens.h"
#include "system/error.h"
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
      {"$8000\r", -32768},
      {"\r7\r", 7},
      {"  \r\r  7  x\r", 7},
      {"32767\r", 32767},
      {"-32768\r", -32768},
      {"1x\x08\r", 1},
      {"x\x1b"
       "3\r",
       3},
      // Refused lines are asked again.
      {"40000\r25\r", 25},
      {"12abc\r\r-7\r", -7},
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

struct RefusedCase {
  std::string keys;  // ending with a refused line
  std::string why;   // the screen's last row
};

// A word that is no number, or a number that does not fit, is asked again
// at the field: the screen as it was before the entry, the reason on its
// last row.  Once a number is accepted the row is blank again.
TEST_F(LineEntryTest, RefusedNumberIsAskedAgainAtTheField) {
  const std::string signed_range = " Type -32768 to 32767 or $0 to $FFFF.";
  const RefusedCase cases[] = {
      {"12abc\r", "12abc is not a number." + signed_range},
      {"\r\r1.5 credits\r", "1.5 is not a number." + signed_range},
      {"40000\r", "40000 is out of range." + signed_range},
      {"-40000\r", "-40000 is out of range." + signed_range},
      {"2147483648\r", "2147483648 is out of range." + signed_range},
      {"$10000\r", "$10000 is out of range." + signed_range},
      {"25x\r99999999999999999999\r", "999999999999... is out of range." + signed_range},
  };
  for (const RefusedCase& c : cases) {
    console.ShowScreen(BonusScreen());
    const std::string before = console.screen().Dump();
    FakeKeyboard refused(c.keys);
    EXPECT_THROW(ReadNumber(console, refused, 56, 10), ProgramExit) << c.keys;
    ASSERT_LE(c.why.size(), 80u);
    EXPECT_EQ(console.screen().TextAt(1, 25, static_cast<int>(c.why.size()) + 1), c.why + " ")
        << c.keys;
    EXPECT_EQ(console.screen().AttributeAt(1, 25), Attribute(kLightRed)) << c.keys;
    // Every other row as before the entry, the cursor back on the field.
    EXPECT_EQ(console.screen().Dump().substr(0, 24 * 160), before.substr(0, 24 * 160)) << c.keys;
    EXPECT_EQ(console.screen().cursor_column(), 56) << c.keys;
    EXPECT_EQ(console.screen().cursor_row(), 10) << c.keys;

    console.ShowScreen(BonusScreen());
    FakeKeyboard answered(c.keys + "8\r");
    EXPECT_EQ(ReadNumber(console, answered, 56, 10), 8) << c.keys;
    EXPECT_EQ(console.screen().TextAt(1, 25), std::string(80, ' ')) << c.keys;
    EXPECT_EQ(console.screen().TextAt(55, 10, 57), " 8 ") << c.keys;
  }
}

// The number fields of the editors that write them as typed: the line
// is kept whole once its first word fits the field.
TEST_F(LineEntryTest, NumberFieldsKeepTheLineAsTyped) {
  struct Case {
    std::string keys;
    NumberField field;
    bool may_be_empty;
    std::string expected;
  };
  const Case cases[] = {
      {"10 msgs\r", kUnsigned16, true, "10 msgs"},
      {"  $1F\r", kUnsigned16, true, "  $1F"},
      {"-1\r", kUnsigned16, true, "-1"},
      {"65535\r", kUnsigned16, true, "65535"},
      {"\r", kUnsigned16, true, ""},
      {"   \r", kUnsigned16, true, ""},
      {"65536\r-2\rmany\r500\r", kUnsigned16, true, "500"},
      {"256\r255\r", kUnsigned8, true, "255"},
      {"\r  \r-1\r", kUnsigned8, false, "-1"},
  };
  for (const Case& c : cases) {
    console.ClearScreen();
    FakeKeyboard keyboard(c.keys);
    EXPECT_EQ(ReadNumberField(console, keyboard, 43, 13, c.field, c.may_be_empty), c.expected)
        << c.keys;
  }
  // A field that needs a number says so when none is typed.
  FakeKeyboard keyboard("\r");
  EXPECT_THROW(ReadNumberField(console, keyboard, 43, 13, kUnsigned8, false), ProgramExit);
  const std::string why = "A number belongs here. Type 0 to 255 (-1 for 255) or $0 to $FF.";
  EXPECT_EQ(console.screen().TextAt(1, 25, static_cast<int>(why.size())), why);
}

TEST_F(LineEntryTest, BreakDuringNumberEntry) {
  FakeKeyboard keyboard("\r\r");
  EXPECT_THROW(ReadNumber(console, keyboard, 56, 10), ProgramExit);
}

}  // namespace
}  // namespace vestran
