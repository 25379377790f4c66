// The three outputs of a bulletin (the text on a terminal, the plain text,
// the web page) show the same rows, and those are the rows a caller's
// terminal shows: in particular, a line end right after a full row of 80
// characters makes no empty row, since the terminal holds the cursor on the
// last column until the next character comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/bulletin_view.h"
#include "view/html_page.h"

namespace vestran {
namespace {

using Rows = std::vector<std::string>;

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The rows an 80-column terminal with the xterm (VT100) line rules shows of
// `out`, as UTF-8 text with trailing blanks dropped: a character in the
// last column leaves the cursor there, and only a next character wraps; a
// "\n" is CR LF (the terminal driver's output translation); SGR sequences
// change no cell; a clear ends a screen.  The terminal scrolls without
// limit here, and the rows of each screen follow those of the one before.
Rows TerminalRows(const std::string& out) {
  std::vector<std::vector<std::string>> cells;  // the glyph of each cell, row by row
  size_t row = 0, column = 0;
  bool held = false;  // a character stands in the last column, the cursor on it
  Rows shown;         // the screens seen before a clear, then the last one
  // Rows the cursor went past without writing are empty rows; the row it
  // stands on at the end is one only if something was written there.
  auto end_screen = [&] {
    cells.resize(column > 0 || held ? row + 1 : row, std::vector<std::string>(kScreenColumns, " "));
    for (const auto& line : cells) {
      std::string text;
      for (const std::string& glyph : line) text += glyph;
      shown.push_back(TrimRight(text));
    }
    cells.clear();
    row = column = 0;
    held = false;
  };
  auto next_row = [&] {
    column = 0;
    held = false;
    ++row;
  };
  for (size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {  // CSI: parameters, then one final byte
      // A clear: the screen so far is kept as seen, and the next starts
      // in the top left corner.
      if (out.compare(i, 4, "\x1b[2J") == 0) end_screen();
      size_t end = i + 2;
      while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7e)) ++end;
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      next_row();
      ++i;
      continue;
    }
    if (held) next_row();
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (cells.size() <= row) cells.resize(row + 1, std::vector<std::string>(kScreenColumns, " "));
    cells[row][column] = out.substr(i, length);
    if (column + 1 == kScreenColumns) {
      held = true;
    } else {
      ++column;
    }
    i += length;
  }
  end_screen();
  return shown;
}

// The rows of the plain text: one per "\n"-ended line, trailing blanks
// dropped.
Rows PlainRows(const std::string& text) {
  Rows rows;
  size_t from = 0;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    rows.push_back(TrimRight(text.substr(from, end - from)));
  }
  EXPECT_EQ(from, text.size()) << "plain text after the last line end";
  return rows;
}

// The rows of every screen block of the page, the markup taken out and its
// escapes undone.
Rows PageRows(const std::string& page) {
  Rows rows;
  const std::string open = "<pre class=\"screen\">", close = "</pre>";
  for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    at += open.size();
    // As a browser does: a line end right after <pre> is dropped.
    if (at < page.size() && page[at] == '\n') ++at;
    const size_t end = page.find(close, at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a screen block without its end";
      break;
    }
    std::string text;
    for (size_t i = at; i < end; ++i) {
      if (page[i] == '<') {
        i = page.find('>', i);
      } else if (page[i] == '&') {
        const size_t semicolon = page.find(';', i);
        const std::string entity = page.substr(i, semicolon - i + 1);
        text += entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : entity == "&amp;" ? "&" : "\"";
        i = semicolon;
      } else {
        text += page[i];
      }
    }
    for (const std::string& row : PlainRows(text)) rows.push_back(row);
    at = end;
  }
  return rows;
}

std::string Rule() {
  std::string rule;
  for (int i = 0; i < 3; ++i) rule += "\xE2\x94\x80";
  rule += " pause ";
  for (int i = 0; i < 70; ++i) rule += "\xE2\x94\x80";
  return rule;
}

TEST(ViewOutputsTest, TheTerminalThePlainTextAndThePageShowTheSameRows) {
  const std::string full(80, 'x');
  struct {
    const char* name;
    std::string bulletin;
    Rows rows;
  } cases[] = {
      {"a short row and CR LF", "abc\r\ny", {"abc", "y"}},
      {"79 characters and CR LF", std::string(79, 'x') + "\r\ny", {std::string(79, 'x'), "y"}},
      {"80 characters and CR LF: no empty row", full + "\r\ny", {full, "y"}},
      {"80 characters and a lone LF: no empty row", full + "\ny", {full, "y"}},
      {"80 characters, then a colour code and CR LF", full + "|12\r\ny", {full, "y"}},
      {"80 characters and two line ends: one empty row", full + "\r\n\r\ny", {full, "", "y"}},
      {"80 characters at the end of the file", full, {full}},
      {"80 characters and CR LF at the end of the file", full + "\r\n", {full}},
      {"81 characters wrap", full + "z\r\ny", {full, "z", "y"}},
      {"160 characters and CR LF", full + full + "\r\ny", {full, full, "y"}},
      {"a full row of colours and blanks", "|17" + std::string(80, ' ') + "\r\n|20y", {"", "y"}},
      {"a clear, then a line end: the screen starts with an empty row",
       "A%CL\r\nB",
       {"A", "", "B"}},
      {"a full row, then a clear", full + "%CL" + full + "\r\nB", {full, full, "B"}},
      {"a pause after a full row", full + "%PA\r\ny", {full, Rule(), "", "y"}},
      {"a pause on a row of its own after a full row",
       full + "\r\n%PA\r\ny",
       {full, Rule(), "", "y"}},
  };
  for (const auto& c : cases) {
    const std::vector<ViewEvent> events = InterpretBulletin(c.bulletin);
    EXPECT_EQ(TerminalRows(RenderViewText(events, true, true)), c.rows) << c.name;
    EXPECT_EQ(PlainRows(RenderViewText(events, false)), c.rows) << c.name;
    EXPECT_EQ(PageRows(RenderViewHtml(events, {"", "t", {"T"}})), c.rows) << c.name;
  }
}

}  // namespace
}  // namespace vestran
