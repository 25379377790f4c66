/*
 * Feeds scripted bytes to a KeyDecoder and checks the keys that come out. The table and the break
 * signal cases compare whole strings made by Keys; the test of the lone ESC calls Decode itself,
 * because it also checks how long each read was told to wait.
 */
#include "system/keyboard.h"

#include <gtest/gtest.h>

#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::ScriptedKeyBytes;

// The keys as one string: characters as their byte, the others as
// <E>nter, <B>ackspace, <X> Esc, <C> break, <O>ther.
std::string Keys(ScriptedKeyBytes bytes, int count) {
  // One decoder for the whole script: a byte read ahead and the memory of a CR live in it between
  // keys.
  KeyDecoder decoder;
  std::string out;
  for (int i = 0; i < count; ++i) {
    Key key = decoder.Decode(bytes);
    switch (key.kind) {
      case Key::kCharacter:
        out += static_cast<char>(key.character);
        break;
      case Key::kEnter:
        out += "<E>";
        break;
      case Key::kBackspace:
        out += "<B>";
        break;
      case Key::kEscape:
        out += "<X>";
        break;
      case Key::kBreak:
        out += "<C>";
        break;
      case Key::kOther:
        out += "<O>";
        break;
    }
  }
  return out;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  // How many keys to ask for, not how many bytes there are; some cases ask for one more than the
  // script holds, to see its end as <C>.
  int keys;
  std::string expected;
};

TEST(KeyDecoderTest, DecodesBytesIntoKeys) {
  // In "\n\r\r\n\n" the first LF and both CRs are an Enter each, the LF after the second CR is
  // swallowed, and the last LF counts again: four.
  const DecodeCase cases[] = {
      {"printable", "aZ 9~", 5, "aZ 9~"},
      {"cr lf is one enter", "a\r\nb", 3, "a<E>b"},
      {"lone lf and cr cr", "\n\r\r\n\n", 4, "<E><E><E><E>"},
      {"both backspaces", "\x08\x7F", 2, "<B><B>"},
      {"ctrl-c", "a\x03", 2, "a<C>"},
      {"end of input is break, again and again", "", 2, "<C><C>"},
      {"control keys", "\x01\t\x1A", 3, "<O><O><O>"},
      {"lone esc before a letter", "\x1bx", 2, "<X>x"},
      {"esc at the end", "\x1b", 2, "<X><C>"},
      {"double esc", "\x1b\x1b", 3, "<X><X><C>"},
      {"cursor key", "\x1b[Aq", 2, "<O>q"},
      {"function key", "\x1b[15~q", 2, "<O>q"},
      {"ss3 function key", "\x1bOPq", 2, "<O>q"},
      {"sequence broken off", "\x1b[1\x03", 2, "<O><C>"},
      {"utf-8 e acute", "\xC3\xA9", 1, "\x82"},
      {"utf-8 box character", "\xE2\x95\x90", 1, "\xCD"},
      {"utf-8 sharp s and beta", "\xC3\x9F\xCE\xB2", 2, "\xE1\xE1"},
      {"utf-8 house is byte 127, raw 127 is backspace", "\xE2\x8C\x82\x7F", 2, "\x7F<B>"},
      {"not in code page 437", "\xE2\x82\xAC!", 2, "<O>!"},
      {"emoji", "\xF0\x9F\x98\x80!", 2, "<O>!"},
      {"stray continuation byte", "\x80!", 2, "<O>!"},
      {"broken sequence keeps next key",
       "\xC3"
       "a",
       2, "<O>a"},
      {"overlong encoding", "\xE0\x81\x81!", 2, "<O>!"},
      {"latin-1 byte", "\xE9!", 2, "<O>!"},
  };
  for (const DecodeCase& c : cases) {
    // Keys makes a new decoder for each case, so nothing read ahead leaks into the next one.
    EXPECT_EQ(Keys(ScriptedKeyBytes(c.bytes), c.keys), c.expected) << c.name;
  }
}

TEST(KeyDecoderTest, EscFollowedByNothingWithinTheWaitIsLone) {
  ScriptedKeyBytes bytes(std::vector<int>{0x1B, KeyBytes::kTimeout, '[', 'A'});
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Decode(bytes).kind, Key::kEscape);
  // Only the byte after ESC is waited for briefly; the next key is waited
  // for as long as it takes.
  ASSERT_EQ(bytes.waits.size(), 2u);
  EXPECT_EQ(bytes.waits[0], -1);
  EXPECT_EQ(bytes.waits[1], KeyDecoder::kEscapeWaitMs);
  // The timeout kept in pending_ stands for nothing read ahead, so this call reads a new byte and
  // the bracket is plain text, not part of a cursor key.
  Key key = decoder.Decode(bytes);
  EXPECT_EQ(key.kind, Key::kCharacter);
  EXPECT_EQ(key.character, '[');
}

TEST(KeyDecoderTest, BreakSignalIsTheBreakKey) {
  // kBreak is negative, outside the range of a byte, so the script is a vector of ints here.
  EXPECT_EQ(Keys(ScriptedKeyBytes(std::vector<int>{'a', KeyBytes::kBreak}), 2), "a<C>");
  // Also when it cuts an escape sequence short.
  EXPECT_EQ(Keys(ScriptedKeyBytes(std::vector<int>{0x1B, KeyBytes::kBreak}), 2), "<X><C>");
}

}  // namespace
}  // namespace vestran
