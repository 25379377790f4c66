// Code page 437, the character set of every text the programs handle.
//
// Texts stay code page 437 bytes in files, records and memory; they are
// translated to UTF-8 only on their way to a terminal or to standard error.
#ifndef VESTRAN_SYSTEM_CP437_H_
#define VESTRAN_SYSTEM_CP437_H_

#include <cstdint>
#include <optional>
#include <string>

namespace vestran {

// Characters of code page 437 that the texts of both programs use.
namespace cp437 {
inline constexpr char kBlock = '\xFE';   // the square block of job lines and ticks
inline constexpr char kSharpS = '\xE1';  // the "beta" of the product banner
inline constexpr char kLightHorizontal = '\xC4';
inline constexpr char kLightVertical = '\xB3';
inline constexpr char kLightDownRight = '\xDA';
inline constexpr char kLightDownLeft = '\xBF';
inline constexpr char kLightUpRight = '\xC0';
inline constexpr char kLightUpLeft = '\xD9';
inline constexpr char kLightDownHorizontal = '\xC2';
inline constexpr char kLightUpHorizontal = '\xC1';
inline constexpr char kLightCross = '\xC5';
inline constexpr char kDoubleHorizontal = '\xCD';
inline constexpr char kDoubleVertical = '\xBA';
inline constexpr char kDoubleDownRight = '\xC9';
inline constexpr char kDoubleDownLeft = '\xBB';
inline constexpr char kDoubleUpRight = '\xC8';
inline constexpr char kDoubleUpLeft = '\xBC';
inline constexpr char kDoubleDownHorizontal = '\xCB';
inline constexpr char kDoubleUpHorizontal = '\xCA';
inline constexpr char kDoubleVerticalRight = '\xCC';
inline constexpr char kDoubleVerticalLeft = '\xB9';
inline constexpr char kDoubleCross = '\xCE';
}  // namespace cp437

// The Unicode character drawn for a byte.
char32_t Cp437Glyph(uint8_t byte);

// UTF-8 for a code page 437 text.  With `controls_as_glyphs` false, bytes
// below 0x20 and 0x7F pass through (line ends of report lines).
std::string Cp437ToUtf8(const std::string& text, bool controls_as_glyphs = false);

// The printable code page 437 byte (0x20 and above, 0x7F for its glyph
// U+2302) for a Unicode character, if the code page has it.
std::optional<uint8_t> Cp437FromCodePoint(char32_t c);

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_CP437_H_
