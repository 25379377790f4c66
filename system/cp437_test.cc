#include "system/cp437.h"

#include <gtest/gtest.h>

namespace vestran {
namespace {

TEST(Cp437Test, GlyphsToUtf8AndBack) {
  struct Case {
    char byte;
    char32_t glyph;
    const char* utf8;
  };
  const Case cases[] = {
      {cp437::kBlock, 0x25A0, "\xE2\x96\xA0"},            // black square
      {cp437::kLightHorizontal, 0x2500, "\xE2\x94\x80"},  // box drawings light horizontal
      {cp437::kSharpS, 0x00DF, "\xC3\x9F"},               // sharp s
      {cp437::kLightVertical, 0x2502, "\xE2\x94\x82"},    // box drawings light vertical
      {cp437::kDoubleDownRight, 0x2554, "\xE2\x95\x94"},  // box drawings double down and right
      {'\x01', 0x263A, "\xE2\x98\xBA"},                   // white smiling face
      {'A', U'A', "A"},
      {'\x7F', 0x2302, "\xE2\x8C\x82"},  // house: DEL, drawn as a glyph
  };
  for (const Case& c : cases) {
    const uint8_t byte = static_cast<uint8_t>(c.byte);
    EXPECT_EQ(Cp437Glyph(byte), c.glyph) << int{byte};
    EXPECT_EQ(Cp437ToUtf8(std::string(1, c.byte), true), c.utf8) << int{byte};
    if (byte >= 0x20) {
      EXPECT_EQ(Cp437FromCodePoint(c.glyph), std::optional<uint8_t>(byte)) << int{byte};
    } else {
      // Keyboard entry stores printable characters only: a control byte
      // in a field would end its line or, as 0x1A, its file.
      EXPECT_EQ(Cp437FromCodePoint(c.glyph), std::nullopt) << int{byte};
    }
  }
  EXPECT_EQ(Cp437FromCodePoint(0x03B2), std::optional<uint8_t>(0xE1));  // beta, drawn as 0xE1
  EXPECT_EQ(Cp437FromCodePoint(0x20AC), std::nullopt);                  // the euro sign
}

TEST(Cp437Test, ControlBytesPassThroughUnlessDrawnAsGlyphs) {
  const std::string text = "VESTRAN 1.8\xE1\r\n\x01";
  EXPECT_EQ(Cp437ToUtf8(text), "VESTRAN 1.8\xC3\x9F\r\n\x01");
  EXPECT_EQ(Cp437ToUtf8(text, true), "VESTRAN 1.8\xC3\x9F\xE2\x99\xAA\xE2\x97\x99\xE2\x98\xBA");
}

TEST(Cp437Test, EveryPrintableByteComesBackFromItsGlyph) {
  for (int b = 0x20; b < 0x100; ++b) {
    std::optional<uint8_t> back = Cp437FromCodePoint(Cp437Glyph(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
}

}  // namespace
}  // namespace vestran
