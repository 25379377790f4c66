/*
 * Checks the rendered page against exact expected markup. Bulletin text goes through
 * InterpretBulletin, or a screen image through ScreenImageLines, and the resulting events go to
 * RenderViewHtml. Body then cuts out the part that depends on the events, so the cases need not
 * repeat the style sheet. Checks of the style rules and the title search the whole page instead,
 * since those stand in the head.
 */
#include "view/html_page.h"

#include <gtest/gtest.h>

#include <string>

namespace vestran {
namespace {

// What the page holds between <body> and </body>.
std::string Body(const std::string& page) {
  // The line end belongs to the opening mark because the renderer writes one after the tag; all
  // later line ends stay in the result. A title cannot be taken for the tag, as its angle brackets
  // are escaped.
  const std::string open = "<body>\n", close = "</body>";
  const size_t from = page.find(open);
  const size_t to = page.rfind(close);
  // A marker, not an empty string: some cases expect an empty body, and a page without body tags
  // would pass them.
  if (from == std::string::npos || to == std::string::npos || to < from) return "<no body>";
  return page.substr(from + open.size(), to - from - open.size());
}

// 3 + 7 + 70 = 80 columns. Each rule glyph takes three bytes in UTF-8, so the width must be
// counted in glyphs, not bytes.
const std::string kPauseRule = "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 pause " + [] {
  std::string rule;
  for (int i = 0; i < 70; ++i) rule += "\xE2\x94\x80";
  return rule;
}();

TEST(HtmlPageTest, ShowsEachScreenAsABlockOfColouredRuns) {
  // Colours carry over: in "|12A|17BC" the 17 sets background 1 and keeps foreground 12, giving
  // "f12 b1" for both B and C.
  struct {
    const char* name;
    std::string bulletin;
    std::string body;
  } cases[] = {
      {"an empty file makes no block", "", ""},
      {"clears alone make no block", "%CL%CL", ""},
      {"one run per colour", "|12A|17BC\r\n",
       "<pre class=\"screen\">\n<span class=\"f12 b0\">A</span><span class=\"f12 b1\">BC</span>\n"
       "</pre>\n"},
      {"a clear starts the next screen", "A%CLB\r\nC",
       "<pre class=\"screen\">\n<span class=\"f7 b0\">A</span>\n</pre>\n"
       "<pre class=\"screen\">\n<span class=\"f7 b0\">B</span>\n<span class=\"f7 b0\">C</span>\n"
       "</pre>\n"},
      {"however many rows a screen has, it is one block", "1\r\n2\r\n3",
       "<pre class=\"screen\">\n<span class=\"f7 b0\">1</span>\n<span class=\"f7 b0\">2</span>\n"
       "<span class=\"f7 b0\">3</span>\n</pre>\n"},
      {"an empty first row stays a row: the parser drops only the line end after <pre>", "%CL\r\nA",
       "<pre class=\"screen\">\n\n<span class=\"f7 b0\">A</span>\n</pre>\n"},
      {"an empty row stays a row", "A\r\n\r\nB",
       "<pre class=\"screen\">\n<span class=\"f7 b0\">A</span>\n\n<span class=\"f7 b0\">B</span>\n"
       "</pre>\n"},
      {"a pause is a mark in the screen", "A%PAB",
       "<pre class=\"screen\">\n<span class=\"f7 b0\">A</span>\n<span class=\"pause\" title=\"the "
       "display waits for a key here\">" +
           kPauseRule + "</span>\n<span class=\"f7 b0\">B</span>\n</pre>\n"},
      {"markup characters are escaped; ESC shows as its glyph", "<b>&\"\x1b",
       "<pre class=\"screen\">\n<span class=\"f7 b0\">&lt;b&gt;&amp;&quot;\xE2\x86\x90</span>\n"
       "</pre>\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Body(RenderViewHtml(InterpretBulletin(c.bulletin), "t")), c.body) << c.name;
  }
}

TEST(HtmlPageTest, BlinkingCellsBlink) {
  ScreenImage image;
  for (size_t i = 0; i < image.size(); i += 2) {
    image[i] = ' ';
    image[i + 1] = Attribute(kLightGrey);
  }
  image[0] = '!';
  // Yellow 14, red 4 in bits 4-6 and blink in bit 7 make 0xCE, hence "f14 b4 k".
  image[1] = Attribute(kYellow, kRed, true);
  const std::string page = RenderViewHtml(ScreenImageLines(image), "dump");
  // The second span's start shows that the attribute change ended the first run.
  EXPECT_NE(Body(page).find("<pre class=\"screen\">\n<span class=\"f14 b4 k\">!</span>"
                            "<span class=\"f7 b0\">"),
            std::string::npos);
  EXPECT_NE(page.find(".k{animation:blink"), std::string::npos);
  EXPECT_NE(page.find("@keyframes blink"), std::string::npos);
}

TEST(HtmlPageTest, CarriesTheCgaPaletteAndNothingFromOutside) {
  const char* expected[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                              "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                              "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
  const std::string page = RenderViewHtml(InterpretBulletin("x"), "A <title> & more");
  for (int i = 0; i < 16; ++i) {
    EXPECT_STREQ(HtmlColour(i), expected[i]) << i;
    // The brace after the number keeps ".f1" from matching ".f12".
    EXPECT_NE(page.find(".f" + std::to_string(i) + "{color:" + expected[i] + "}"),
              std::string::npos)
        << i;
    // Backgrounds stop at 7 because the attribute's top bit means blink.
    if (i < 8) {
      EXPECT_NE(page.find(".b" + std::to_string(i) + "{background:" + expected[i] + "}"),
                std::string::npos)
          << i;
    }
  }
  EXPECT_NE(page.find("<title>A &lt;title&gt; &amp; more</title>"), std::string::npos);
  // The whole page is searched, so the bulletin and title used here must not contain these strings
  // themselves.
  for (const char* outside : {"http", "url(", "<script", "<link", "@import", "src="}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

}  // namespace
}  // namespace vestran
