/*
 * Compares a console screen with a picture written as UTF-8 text rows and colour letters. ReadRow
 * turns each picture row into code page 437 bytes and attributes, by way of SplitGlyphs and
 * ByteOfGlyph, or says why it cannot. ScreenShows then checks these cell by cell against the
 * screen and gathers a report of the rows that differ. WithRows and WithCell return changed
 * copies, so one picture can serve as the base of several. Rows and columns count from 1 at the
 * interface and from 0 in the vectors.
 */
#include "tests/testing/screen_picture.h"

#include <optional>
#include <sstream>

#include "system/cp437.h"

namespace vestran::testing {
namespace {

// The UTF-8 sequences of a text, one per character; a malformed byte stands
// alone.
std::vector<std::string> SplitGlyphs(const std::string& utf8) {
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    // The lead byte gives the length: 0xE2, which starts "╔" (E2 95 94), means 3. A stray
    // continuation byte, 0x80 to 0xBF, counts as 1.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is taken byte by byte, so substr and the step
    // agree.
    if (i + length > utf8.size()) length = 1;
    glyphs.push_back(utf8.substr(i, length));
    i += length;
  }
  return glyphs;
}

// Decodes one piece from SplitGlyphs, which is never empty; nullopt means malformed UTF-8.
std::optional<char32_t> CodePoint(const std::string& glyph) {
  const auto lead = static_cast<uint8_t>(glyph[0]);
  if (glyph.size() == 1) return lead < 0x80 ? std::optional<char32_t>(lead) : std::nullopt;
  // Keeps the payload bits of the lead byte. For "╔" the mask is 0xFF >> 4 = 0x0F, leaving 2; the
  // bytes 95 and 94 then add six bits each, giving 0x95 and finally 0x2554.
  char32_t c = lead & (0xFF >> (glyph.size() + 1));
  for (size_t i = 1; i < glyph.size(); ++i) {
    const auto next = static_cast<uint8_t>(glyph[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  return c;
}

std::optional<uint8_t> ByteOfGlyph(const std::string& glyph) {
  const std::optional<char32_t> c = CodePoint(glyph);
  if (!c) return std::nullopt;
  if (std::optional<uint8_t> b = Cp437FromCodePoint(*c)) return b;
  // The control range has glyphs too (the smiley of 0x01 and so on).
  for (int b = 1; b < 0x20; ++b) {
    // The search starts at 1, so this loop never yields byte 0.
    if (Cp437Glyph(static_cast<uint8_t>(b)) == *c) return static_cast<uint8_t>(b);
  }
  return std::nullopt;
}

// One row of the picture as bytes and attributes, or why it is not one.
struct PictureRow {
  // One code page 437 byte per column, parallel to `attributes`; both are complete only when
  // `fault` is empty.
  std::string text;
  std::vector<uint8_t> attributes;
  std::string fault;
};

PictureRow ReadRow(const std::string& text, const std::string& colours,
                   const ColourLegend& legend) {
  PictureRow row;
  const std::vector<std::string> glyphs = SplitGlyphs(text);
  // Both lengths are checked before the loop, which indexes `colours` by glyph position.
  if (glyphs.size() != kScreenColumns) {
    row.fault = std::to_string(glyphs.size()) + " glyphs, not 80";
    return row;
  }
  if (colours.size() != kScreenColumns) {
    row.fault = std::to_string(colours.size()) + " colour letters, not 80";
    return row;
  }
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const std::optional<uint8_t> byte = ByteOfGlyph(glyphs[i]);
    if (!byte) {
      row.fault =
          "column " + std::to_string(i + 1) + ": \"" + glyphs[i] + "\" is not in code page 437";
      return row;
    }
    row.text += static_cast<char>(*byte);
    const auto colour = legend.find(colours[i]);
    if (colour == legend.end()) {
      row.fault = "column " + std::to_string(i + 1) + ": colour letter '" +
                  std::string(1, colours[i]) + "' is not in the legend";
      return row;
    }
    row.attributes.push_back(colour->second);
  }
  return row;
}

std::string Hex(uint8_t byte) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

}  // namespace

// Filled during start-up, so initialisers of globals in other source files must not rely on it.
const ColourLegend kPictureColours = [] {
  ColourLegend legend;
  const char* digits = "0123456789ABCDEF";
  for (uint8_t colour = 0; colour < 16; ++colour) legend[digits[colour]] = Attribute(colour);
  legend['g'] = Attribute(kLightGreen, kBlack, true);
  legend['r'] = Attribute(kLightRed, kBlack, true);
  legend['w'] = Attribute(kWhite, kRed);
  return legend;
}();

// With first_row 7, three rows replace indexes 6 to 8. Rows that run past the end fail the test,
// but the copy is still returned with those that fitted.
ScreenPicture ScreenPicture::WithRows(int first_row, const ScreenPicture& rows) const {
  ScreenPicture out = *this;
  for (size_t i = 0; i < rows.text.size() && i < rows.colours.size(); ++i) {
    // A first_row of 0 wraps to a huge index, which the bounds check below catches.
    const size_t at = static_cast<size_t>(first_row - 1) + i;
    if (at >= out.text.size() || at >= out.colours.size()) {
      ADD_FAILURE() << "the rows from " << first_row << " go past the picture";
      break;
    }
    out.text[at] = rows.text[i];
    out.colours[at] = rows.colours[i];
  }
  if (rows.text.size() != rows.colours.size()) {
    ADD_FAILURE() << rows.text.size() << " text rows but " << rows.colours.size() << " colour rows";
  }
  return out;
}

ScreenPicture ScreenPicture::WithCell(int column, int row, const std::string& glyph,
                                      char colour) const {
  ScreenPicture out = *this;
  const auto r = static_cast<size_t>(row - 1);
  const auto c = static_cast<size_t>(column - 1);
  // The row is split because a column is a glyph, not a byte: a box character takes three. A row
  // or column outside the picture makes at() throw.
  std::vector<std::string> glyphs = SplitGlyphs(out.text.at(r));
  glyphs.at(c) = glyph;
  out.text[r].clear();
  for (const std::string& g : glyphs) out.text[r] += g;
  out.colours.at(r).at(c) = colour;
  return out;
}

::testing::AssertionResult ScreenShows(const Screen& screen, const ScreenPicture& picture,
                                       const ColourLegend& legend) {
  if (picture.text.size() != kScreenRows || picture.colours.size() != kScreenRows) {
    return ::testing::AssertionFailure()
           << "the picture has " << picture.text.size() << " text rows and "
           << picture.colours.size() << " colour rows, not " << kScreenRows;
  }
  std::map<uint8_t, char> letters;  // attribute -> letter, to show what the screen has
  // emplace keeps the first letter found for an attribute, so where a legend gives two letters the
  // same attribute, the report shows the one that sorts first.
  for (const auto& [letter, attribute] : legend) letters.emplace(attribute, letter);

  constexpr int kRowsShown = 3;
  std::ostringstream report;
  int differing_rows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto r = static_cast<size_t>(row - 1);
    const PictureRow want = ReadRow(picture.text[r], picture.colours[r], legend);
    // A faulty picture row ends the comparison at once, and differences gathered from earlier rows
    // are dropped in favour of this message.
    if (!want.fault.empty()) {
      return ::testing::AssertionFailure() << "row " << row << " of the picture: " << want.fault;
    }
    std::string got_text;
    std::string got_colours;
    std::string marks;
    std::string unknown;
    bool differs = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const auto c = static_cast<size_t>(column - 1);
      const uint8_t ch = screen.CharAt(column, row);
      const uint8_t attribute = screen.AttributeAt(column, row);
      got_text += static_cast<char>(ch);
      const auto letter = letters.find(attribute);
      got_colours += letter == letters.end() ? '?' : letter->second;
      // Such a cell shows as '?' in the colour row, so its column and exact byte are listed too,
      // for instance " 12=0x1F".
      if (letter == letters.end()) unknown += " " + std::to_string(column) + "=" + Hex(attribute);
      // Attributes are compared, not letters, so two letters for one attribute match. The cast
      // matters where char is signed: byte 0xC9 would otherwise be negative and never equal `ch`.
      const bool same = ch == static_cast<uint8_t>(want.text[c]) && attribute == want.attributes[c];
      marks += same ? ' ' : '^';
      differs = differs || !same;
    }
    if (!differs) continue;
    // Rows beyond the limit are still counted for the summary, and their picture rows still
    // checked.
    if (++differing_rows > kRowsShown) continue;
    report << "\nrow " << row << ":\n"
           << "  want |" << Cp437ToUtf8(want.text, true) << "|\n"
           << "  got  |" << Cp437ToUtf8(got_text, true) << "|\n"
           << "  want |" << picture.colours[r] << "|\n"
           << "  got  |" << got_colours << "|\n"
           << "       |" << marks << "|";
    if (!unknown.empty()) report << "\n  attributes not in the legend (column=byte):" << unknown;
  }
  if (differing_rows == 0) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << differing_rows << " row(s) differ from the picture";
  if (differing_rows > kRowsShown) failure << ", the first " << kRowsShown << " shown";
  return failure << ":" << report.str();
}

::testing::AssertionResult ScreenShows(const ScreenImage& image, const ScreenPicture& picture,
                                       const ColourLegend& legend) {
  Screen screen;
  // Drawing the image on a Screen of its own lets both overloads share one comparison.
  screen.Show(image);
  return ScreenShows(screen, picture, legend);
}

}  // namespace vestran::testing
