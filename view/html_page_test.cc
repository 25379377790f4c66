/*
 * Compares exact stretches of finished pages with the markup expected. Screens reach the page by
 * two ways: RenderViewHtml turns lines held in memory into a page at once, and BulletinPage drives
 * an HtmlPage step by step with files read in small pieces. Either way the page ends up as one
 * string, from which Body and Between cut the part a test looks at. The tables spell out class
 * names, line ends and notes literally, so a change of the page's markup has to be followed here.
 */
#include "view/html_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <string>

namespace vestran {
namespace {

// One name, as RenderViewHtml asks for, and a fixed time, so that the page does not depend on the
// clock.
const PageHeading kOneBulletin = {"", "1994-08-14 03:00:00 +0000", {"T"}};

// What the page holds of its first bulletin, after its name.
std::string Body(const std::string& page) {
  // Both are sought from the start of the page, so with several bulletins only the first one's
  // section is seen.
  const std::string open = "</h2>\n", close = "</section>";
  const size_t from = page.find(open);
  const size_t to = page.find(close);
  // With the end before the start the length below would wrap round to a huge size_t. The text
  // returned instead makes the caller's comparison fail legibly.
  if (from == std::string::npos || to == std::string::npos || to < from) return "<no body>";
  return page.substr(from + open.size(), to - from - open.size());
}

// What stands between `open` and `close`, the first time.
std::string Between(const std::string& page, const std::string& open, const std::string& close) {
  const size_t from = page.find(open);
  if (from == std::string::npos) return "<no " + open + ">";
  // The search starts behind `open`, so an earlier `close` does not count: the "}" of a style rule
  // before ".screen{" is passed over.
  const size_t to = page.find(close, from + open.size());
  if (to == std::string::npos) return "<no " + close + ">";
  return page.substr(from + open.size(), to - from - open.size());
}

// Tells the length from the lead byte's top bits: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
// so three. Anything else from 0x80 up gives 0 and fails, so a code page 437 byte such as 0x82
// that was copied unconverted is caught. Four-byte sequences are refused too: the characters of
// code page 437 need three at most.
bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : 0;
    // A sequence cut off by the end of the text fails here, before the loop below would read past
    // it.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

struct StringOutput : PageOutput {
  void Write(std::string_view bytes) override {
    // HtmlPage must not hand on an empty piece; this checks it in every test that writes through a
    // StringPage.
    EXPECT_FALSE(bytes.empty());
    text.append(bytes);
  }
  std::string text;
};

struct StringPage {
  explicit StringPage(const PageHeading& heading) : page(out, heading) {}
  // Declared before `page`, since members are built in this order: HtmlPage takes a reference to
  // it and may write the head from its constructor.
  StringOutput out;
  HtmlPage page;
};

// A file in memory, read in pieces of `piece` bytes.
class StringSource : public ByteSource {
 public:
  StringSource(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  size_t Read(char* buf, size_t n) override {
    // The least of the room given, the piece size and what is left. Five bytes in pieces of 2 come
    // as 2, 2, 1 and then 0, which is the end; `piece` must be at least 1, or the file would seem
    // empty.
    const size_t got = std::min({n, piece_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, got, buf);
    at_ += got;
    return got;
  }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
};

// The page of one bulletin as WriteBulletin makes it, the file read in
// pieces of `piece` bytes.
std::string BulletinPage(const std::string& bulletin, const CallerDetails* caller,
                         size_t piece = 1 << 16) {
  StringPage page(kOneBulletin);
  // Two sources over the same bytes, each with its own position, because the scout reads ahead of
  // the text.
  StringSource text(bulletin, piece), scout(bulletin, piece);
  page.page.BeginBulletin();
  WriteBulletin(page.page, text, scout, caller);
  page.page.EndBulletin();
  // Sends out what is still buffered, so the text is complete only after this call.
  page.page.Finish();
  return page.out.text;
}

// A full row of 80 columns: 3 strokes, the 7 characters of " pause " and 70 strokes. Each stroke
// is one column but three bytes of UTF-8.
const std::string kPauseRule = "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 pause " + [] {
  std::string rule;
  for (int i = 0; i < 70; ++i) rule += "\xE2\x94\x80";
  return rule;
}();

// The whole body is compared, so a stray byte between two blocks fails as well. Text starts as f7
// b0; in "|12A|17BC" the code 12 sets the foreground and 17 the background 1, leaving the
// foreground, which gives f12 b0 and then f12 b1.
TEST(HtmlPageTest, ShowsEachScreenAsABlockOfColouredRuns) {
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
    EXPECT_EQ(Body(RenderViewHtml(InterpretBulletin(c.bulletin), kOneBulletin)), c.body) << c.name;
  }
}

TEST(HtmlPageTest, BlinkingCellsBlink) {
  ScreenImage image;
  // A cell is two bytes, character then attribute, hence the step of 2. Each one is set to a light
  // grey blank, so that the first cell alone differs and its run has to end after one character.
  for (size_t i = 0; i < image.size(); i += 2) {
    image[i] = ' ';
    image[i + 1] = Attribute(kLightGrey);
  }
  image[0] = '!';
  image[1] = Attribute(kYellow, kRed, true);
  const std::string page = RenderViewHtml(ScreenImageLines(image), kOneBulletin);
  EXPECT_NE(Body(page).find("<pre class=\"screen\">\n<span class=\"f14 b4 k\">!</span>"
                            "<span class=\"f7 b0\">"),
            std::string::npos);
  // The class k on a span does nothing by itself: it needs this rule, and the rule needs the
  // keyframes.
  EXPECT_NE(page.find(".k{animation:blink"), std::string::npos);
  EXPECT_NE(page.find("@keyframes blink"), std::string::npos);
}

TEST(HtmlPageTest, CarriesTheCgaPaletteAndNothingFromOutside) {
  // Number 6 is the CGA's brown, #AA5500, where the pattern of the other dark colours would give
  // #AAAA00.
  const char* expected[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                              "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                              "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
  const std::string page = RenderViewHtml(InterpretBulletin("x"), kOneBulletin);
  for (int i = 0; i < 16; ++i) {
    EXPECT_STREQ(HtmlColour(i), expected[i]) << i;
    EXPECT_NE(page.find(".f" + std::to_string(i) + "{color:" + expected[i] + "}"),
              std::string::npos)
        << i;
    // Backgrounds stop at 7: the attribute byte has three bits for them, and its top bit means
    // blinking.
    if (i < 8) {
      EXPECT_NE(page.find(".b" + std::to_string(i) + "{background:" + expected[i] + "}"),
                std::string::npos)
          << i;
    }
  }
  for (const char* outside : {"http", "url(", "<script", "<link", "@import", "src="}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  // rfind from position 0 can match only at the very start, so nothing may come before the
  // doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
}

// In a narrow window the cell shrinks so that 80 of them and the margins
// fit; from 832 pixels on it is 10 pixels, and every size of a screen
// follows the cell.
TEST(HtmlPageTest, TheCellFitsTheWindowAndTheScreensFollowIt) {
  // 832 is 80 x 10 + 2 x 16. In a window of 432 pixels the cell is (432 - 32) / 80 = 5 pixels and
  // a screen 400 wide.
  const std::string page = RenderViewHtml(InterpretBulletin("x"), kOneBulletin);
  EXPECT_NE(page.find(":root{--c:min(10px, calc((100vw - 2 * 16px) / 80))}"), std::string::npos);
  EXPECT_NE(page.find(":root{--c:min(10px, calc(100cqi / 80))}"), std::string::npos);
  const std::string screen = Between(page, ".screen{", "}");
  // With a cell of 10 pixels these give 800 wide, a 16 pixel font, rows of 20 (kHtmlRowHeight) and
  // a gap of 24 (kHtmlScreenGap). The letter spacing makes up the difference between the font's
  // own advance, 1ch, and the cell, so columns line up whatever the font's width.
  for (const char* size : {"width:calc(var(--c) * 80)", "font-size:calc(var(--c) * 1.6)",
                           "line-height:calc(var(--c) * 2)", "letter-spacing:calc(var(--c) - 1ch)",
                           "margin:0 0 calc(var(--c) * 2.4)"}) {
    EXPECT_NE(screen.find(size), std::string::npos) << size << " in " << screen;
  }
}

TEST(HtmlPageTest, TitlesAndHeadings) {
  struct {
    const char* name;
    PageHeading heading;
    std::string title;  // as it stands in the page, escaped
    std::string h1;
    std::string list;
  } cases[] = {
      {"one bulletin, no BBS",
       {"", "t", {"BULL1"}},
       "BULL1",
       "Bulletins",
       "<li><a href=\"#bulletin-1\">BULL1</a></li>\n"},
      {"several bulletins, no BBS",
       {"", "t", {"BULL1", "NEWS"}},
       "bulletins",
       "Bulletins",
       "<li><a href=\"#bulletin-1\">BULL1</a></li>\n<li><a href=\"#bulletin-2\">NEWS</a></li>\n"},
      {"a name in colours: its codes coloured in the heading, gone from the title",
       {"|14The |12Northern|17 Lights", "t", {"BULL1"}},
       "The Northern Lights: BULL1",
       "<span class=\"f14\">The </span><span class=\"f12\">Northern</span>"
       "<span class=\"f12 b1\"> Lights</span>",
       "<li><a href=\"#bulletin-1\">BULL1</a></li>\n"},
      {"several bulletins of a BBS",
       {"Dark Side", "t", {"A", "B", "C"}},
       "Dark Side: bulletins",
       "<span class=\"f7\">Dark Side</span>",
       "<li><a href=\"#bulletin-1\">A</a></li>\n<li><a href=\"#bulletin-2\">B</a></li>\n"
       "<li><a href=\"#bulletin-3\">C</a></li>\n"},
      {"markup characters in the name and in a file name are escaped",
       {"<b>&\"BBS\"</b>", "t", {"<I>"}},
       "&lt;b&gt;&amp;&quot;BBS&quot;&lt;/b&gt;: &lt;I&gt;",
       "<span class=\"f7\">&lt;b&gt;&amp;&quot;BBS&quot;&lt;/b&gt;</span>",
       "<li><a href=\"#bulletin-1\">&lt;I&gt;</a></li>\n"},
      {"code page 437 letters become UTF-8",
       {"Caf\x82", "t", {"\x8ERGER"}},
       "Caf\xC3\xA9: \xC3\x84RGER",
       "<span class=\"f7\">Caf\xC3\xA9</span>",
       "<li><a href=\"#bulletin-1\">\xC3\x84RGER</a></li>\n"},
      {"two bulletins of one name have links of their own",
       {"", "t", {"BULL1", "BULL1"}},
       "bulletins",
       "Bulletins",
       "<li><a href=\"#bulletin-1\">BULL1</a></li>\n<li><a href=\"#bulletin-2\">BULL1</a></li>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringPage page(c.heading);
    // Bulletins without content are enough: the heading is written by the constructor, and the
    // sections the links lead to by these two calls, once for each name.
    for (size_t i = 0; i < c.heading.names.size(); ++i) {
      page.page.BeginBulletin();
      page.page.EndBulletin();
    }
    page.page.Finish();
    const std::string& html = page.out.text;
    EXPECT_EQ(Between(html, "<title>", "</title>"), c.title);
    // In the heading a run on black carries no background class, unlike in a screen: "|14The "
    // gives f14 alone, and the text after |17 gives f12 b1.
    EXPECT_EQ(Between(html, "<h1>", "</h1>"), c.h1);
    EXPECT_EQ(Between(html, "<ul>\n", "</ul>"), c.list);
    EXPECT_EQ(Between(html, "<p class=\"made\">", "</p>"), "Made t");
    // Each link's target is there, under the bulletin's name.
    for (size_t i = 0; i < c.heading.names.size(); ++i) {
      // Anchors count the bulletins from 1 and do not use their names, which is what keeps two
      // called BULL1 apart.
      const std::string anchor = "bulletin-" + std::to_string(i + 1);
      EXPECT_NE(html.find("<section id=\"" + anchor + "\">\n<h2>"), std::string::npos) << anchor;
    }
  }
}

// A char array, so two notes in a row need std::string around the first: two pointers cannot be
// added.
const char kNote[] =
    "<p class=\"note\">A screen is left out here: the BBS shows it to each caller with their own "
    "name, level and credits.</p>\n";

// Without a caller, a screen with a code that the BBS fills for each
// caller is left out, whatever the code and wherever the file is cut into
// blocks; the screens around it stay.  With a caller, nothing is left out.
TEST(HtmlPageTest, AScreenOfACallersCodesIsLeftOutWithoutACaller) {
  const std::string kept_a = "<pre class=\"screen\">\n<span class=\"f7 b0\">A</span>\n</pre>\n";
  const std::string kept_b = "<pre class=\"screen\">\n<span class=\"f7 b0\">B</span>\n</pre>\n";
  for (const char* code : {"RN", "SL", "EX", "ED", "TC", "LC", "DL", "DK", "CR"}) {
    // The middle screen goes as a whole, with its second row and its pause. The two clears after
    // it enclose an empty screen, which leaves neither a block nor a note.
    const std::string bulletin = std::string("A%CLyou: %") + code + "\r\nmore\r\n%PA%CL%CLB";
    // In pieces of 1 the percent sign and both letters of a code arrive in separate reads; 2, 3
    // and 7 move the cuts to other places.
    for (size_t piece : {1, 2, 3, 7, 1 << 16}) {
      EXPECT_EQ(Body(BulletinPage(bulletin, nullptr, piece)), kept_a + kNote + kept_b)
          << code << " in pieces of " << piece;
    }
  }
  struct {
    const char* name;
    std::string bulletin;
    std::string body;
  } cases[] = {
      {"the first screen", "%RN%CLB", kNote + kept_b},
      {"the last screen, after a 0x1A nothing is looked at", "A%CL%SL\x1A%CL%RN", kept_a + kNote},
      {"two screens in a row make two notes", "%RN%CL%SL%CLB", std::string(kNote) + kNote + kept_b},
      {"a code split by a line end is text", "%R\r\nN",
       "<pre class=\"screen\">\n"
       "<span class=\"f7 b0\">%R</span>\n<span class=\"f7 b0\">N</span>\n</pre>\n"},
      {"other codes are text", "%XY%rn",
       "<pre class=\"screen\">\n"
       "<span class=\"f7 b0\">%XY%rn</span>\n</pre>\n"},
  };
  // A code counts only in capitals and unbroken, so %rn, and %R with its N on the next row, stay
  // on the page as typed.
  for (const auto& c : cases) EXPECT_EQ(Body(BulletinPage(c.bulletin, nullptr)), c.body) << c.name;

  // The name, level and credits fill %RN, %SL and %CR; the six other codes each become a dash.
  const CallerDetails caller{"JOE", "30", "5", /*others_as_dash=*/true};
  EXPECT_EQ(Body(BulletinPage("%RN %SL %CR %EX %ED %TC %LC %DL %DK", &caller)),
            "<pre class=\"screen\">\n<span class=\"f7 b0\">JOE 30 5 - - - - - -</span>\n</pre>\n");
}

// Every byte of a file name, or of the BBS's name, ends up as UTF-8 text:
// the page is valid UTF-8 and holds no tag from the name.
TEST(HtmlPageTest, ThePageIsUtf8ForEveryByteOfANameAndHoldsNoMarkupFromIt) {
  for (int b = 0; b < 256; ++b) {
    // Built by count and character, since a C string would end at byte 0. With "<" right behind
    // it, a lead byte such as 0xE2 passed on raw lacks its continuation bytes and fails ValidUtf8.
    const std::string name = "A" + std::string(1, static_cast<char>(b)) + "<i>";
    const std::string page = RenderViewHtml(InterpretBulletin("x"), {name, "t", {name}});
    EXPECT_TRUE(ValidUtf8(page)) << "byte " << b;
    EXPECT_EQ(page.find("<i>"), std::string::npos) << "byte " << b;
  }
}

TEST(HtmlPageTest, TheTimeIsLocalWithItsOffset) {
  const char* saved = ::getenv("TZ");
  // Copied, because setenv below may change or free what getenv's pointer refers to.
  const std::string saved_tz = saved != nullptr ? saved : "";
  struct {
    // In POSIX notation the number is what is added to local time to get UTC, so its sign is the
    // reverse of the page's: XYZ-2 is +0200 and XYZ5 is -0500.
    const char* tz;
    long long seconds;
    const char* text;
  } cases[] = {
      {"UTC0", 777777777, "1994-08-25 01:22:57 +0000"},
      {"XYZ-2", 777777777, "1994-08-25 03:22:57 +0200"},
      {"XYZ5", 0, "1969-12-31 19:00:00 -0500"},
  };
  for (const auto& c : cases) {
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    EXPECT_EQ(MadeText(c.seconds), c.text) << c.tz;
  }
  // A TZ that was not set is removed again and not set to "", which would mean UTC instead of the
  // system's zone.
  if (saved != nullptr) {
    ::setenv("TZ", saved_tz.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(HtmlPageTest, ABulletinGoesUnderItsDosBaseName) {
  // A slash, a backslash or a drive's colon ends the directory part. Only the last extension goes,
  // and a dot in first place starts none. The literals with \x8E are split because the "b" after
  // it is a hex digit and would be read into the escape.
  struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/srv/bbs/c/RG/TEXT/bull1.asc", "BULL1"},
      {"C:\\RG\\TEXT\\BULL1.ASC", "BULL1"},
      {"c:news.asc", "NEWS"},
      {"relative/Dir.x/NOTES", "NOTES"},
      {"archive.tar.gz", "ARCHIVE.TAR"},
      {".hidden", ".HIDDEN"},
      {"\x8E"
       "bersicht.asc",
       "\x8E"
       "BERSICHT"},
  };
  for (const auto& c : cases) EXPECT_EQ(BulletinName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace vestran
