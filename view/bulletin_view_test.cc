/*
 * Checks the interpreter and the renderer together, mostly by comparing whole rendered strings
 * with ones spelled out by hand. The table kCases serves twice: one test checks what each bulletin
 * shows, the next cuts the same bulletins at every place and expects the same events. The
 * remaining tests cover caller codes, plain text, clears on a terminal, the raw events and screen
 * images. Where the calls made to a sink matter, Collect takes the place of the one inside
 * InterpretBulletin.
 */
#include "view/bulletin_view.h"

#include <gtest/gtest.h>

#include <string>

namespace vestran {
namespace {

using namespace std::string_literals;

// The SGR sequences of the attributes the cases use, spelled out so that a
// wrong colour number shows.
const std::string kGrey = "\x1b[0;37;40m";  // the start: light grey on black
// An empty row has no cells and so neither a colour nor this reset: it is a bare line end in the
// cases below.
const std::string kReset = "\x1b[0m";       // the end of every coloured row
const std::string kDim = "\x1b[0;90;40m";   // the pause rule: dark grey
const std::string kClearTerminal = "\x1b[0m\x1b[2J\x1b[H";
// U+2500, the rule of the pause mark: "─── pause " then the rest of the 80 columns.
const std::string kRuleDash = "\xE2\x94\x80";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// 3 dashes, the 7 characters of " pause " and 70 dashes make the 80 columns. It is built from
// kDim, kRuleDash and kReset at program start, in the order of the file, so it has to stand after
// them.
const std::string kPauseLine =
    kDim + Repeat(kRuleDash, 3) + " pause " + Repeat(kRuleDash, 70) + kReset + "\n";

struct Case {
  const char* name;
  std::string bulletin;
  std::string shown;  // the coloured text off a terminal
};

// A hex escape takes every hex digit after it, so "\x1A" and "B" are separate literals here. The
// expected colours follow from the attribute: "|17" then "|04" gives 0x14, shown as 31;44, since
// red and blue trade places between the PC's numbers and those of SGR.
const Case kCases[] = {
    {"empty file", "", ""},
    {"one line", "Hi\r\n", kGrey + "Hi" + kReset + "\n"},
    {"last line without its end", "Hi", kGrey + "Hi" + kReset + "\n"},
    {"lone LF, lone CR, CR LF and an empty line", "A\nB\rC\r\n\r\nD",
     kGrey + "A" + kReset + "\n" + kGrey + "B" + kReset + "\n" + kGrey + "C" + kReset + "\n\n" +
         kGrey + "D" + kReset + "\n"},
    {"|00 and |15, the ends of the foreground range", "|00A|15B",
     "\x1b[0;30;40mA\x1b[0;97;40mB" + kReset + "\n"},
    {"a foreground keeps the background", "|17|04A|12B",
     "\x1b[0;31;44mA\x1b[0;91;44mB" + kReset + "\n"},
    {"|16 and |23, the ends of the background range, keep the foreground", "|15A|17B|16C|23D",
     "\x1b[0;97;40mA\x1b[0;97;44mB\x1b[0;97;40mC\x1b[0;97;47mD" + kReset + "\n"},
    {"|24 and |99 are taken and show nothing", "A|24B|99C|14D",
     kGrey + "ABC\x1b[0;93;40mD" + kReset + "\n"},
    {"a bar without two digits is text", "|A|1X|-1|", kGrey + "|A|1X|-1|" + kReset + "\n"},
    {"a bar at the very end", "A|", kGrey + "A|" + kReset + "\n"},
    {"a bar and one digit at the very end", "A|1", kGrey + "A|1" + kReset + "\n"},
    {"a percent sign at the very end", "A%", kGrey + "A%" + kReset + "\n"},
    {"a percent sign and one letter at the very end", "A%C", kGrey + "A%C" + kReset + "\n"},
    {"a colour code split by a line end", "|1\r\n5X",
     kGrey + "|1" + kReset + "\n" + kGrey + "5X" + kReset + "\n"},
    {"a clear split by a line end", "%C\r\nL",
     kGrey + "%C" + kReset + "\n" + kGrey + "L" + kReset + "\n"},
    {"a pause split by a lone LF", "%P\nA",
     kGrey + "%P" + kReset + "\n" + kGrey + "A" + kReset + "\n"},
    {"a clear ends the row; off a terminal nothing else shows", "A%CLB",
     kGrey + "A" + kReset + "\n" + kGrey + "B" + kReset + "\n"},
    {"codes in lower case are text", "%cl%pa", kGrey + "%cl%pa" + kReset + "\n"},
    {"a pause ends the row and shows a dim rule", "A%PAB",
     kGrey + "A" + kReset + "\n" + kPauseLine + kGrey + "B" + kReset + "\n"},
    {"a pause on an empty row ends none; the line end after it does", "A\r\n%PA\r\nB",
     kGrey + "A" + kReset + "\n" + kPauseLine + "\n" + kGrey + "B" + kReset + "\n"},
    {"the caller's codes stand as written", "%RN %SL %EX %ED %TC %LC %DL %DK %CR",
     kGrey + "%RN %SL %EX %ED %TC %LC %DL %DK %CR" + kReset + "\n"},
    // U+0020 is the glyph of 0x00, U+2190 that of ESC, U+25CB that of TAB.
    {"0x00 shows as its glyph", "A\x00"s + "B", kGrey + "A B" + kReset + "\n"},
    {"ESC is never sent: its glyph is", "A\x1b[31mB", kGrey + "A\xE2\x86\x90[31mB" + kReset + "\n"},
    {"TAB shows as its glyph", "A\tB", kGrey + "A\xE2\x97\x8B" + "B" + kReset + "\n"},
    {"code page 437 letters and lines become UTF-8", "\x81\xC4",
     kGrey + "\xC3\xBC\xE2\x94\x80" + kReset + "\n"},
    {"0x1A ends the display",
     "A\x1A"
     "B\r\nC",
     kGrey + "A" + kReset + "\n"},
    {"0x1A inside a code ends it as text",
     "|1\x1A"
     "5",
     kGrey + "|1" + kReset + "\n"},
    {"a line end right after the 80th character makes no empty row", std::string(80, 'x') + "\r\ny",
     kGrey + std::string(80, 'x') + kReset + "\n" + kGrey + "y" + kReset + "\n"},
    {"a row longer than 80 columns wraps in its colours", "|12" + std::string(81, 'x'),
     "\x1b[0;91;40m" + std::string(80, 'x') + kReset + "\n\x1b[0;91;40mx" + kReset + "\n"},
    {"colours carry over line ends", "|14A\r\nB",
     "\x1b[0;93;40mA" + kReset + "\n\x1b[0;93;40mB" + kReset + "\n"},
};

TEST(BulletinViewTest, ShowsEveryCodeAsACallersTerminalDoes) {
  for (const Case& c : kCases) {
    EXPECT_EQ(RenderViewText(InterpretBulletin(c.bulletin), true), c.shown) << c.name;
  }
}

struct Collect : ViewSink {
  void Event(const ViewEvent& event) override { events.push_back(event); }
  void CallerCode() override { ++caller_codes; }
  std::vector<ViewEvent> events;
  int caller_codes = 0;
};

// The file comes in blocks of any size: a code, a CR LF or a 0x1A cut
// between two blocks is read as if it were whole.
TEST(BulletinViewTest, BlocksCutAnywhereGiveTheSameLines) {
  const CallerDetails caller{"JOE", "30", "-5"};
  std::vector<std::string> bulletins;
  for (const Case& c : kCases) bulletins.push_back(c.bulletin);
  // Codes that fail and start again: in "%%CL" the first "%" is text and the rest a clear, and
  // "%|%PA" shows "%|" before it pauses. The CR, CR LF and LF after that make three empty rows.
  // The last "%" and the 0x1A are still pending at the end, so it is Finish that puts the one and
  // obeys the other.
  bulletins.push_back("%%CL||12%|%PA\r\r\n\n%RN%C%SL|1|2|12x%\x1A");
  // Column 80 is reached inside the code: "J" fills the row for the caller, "%" does without one.
  // The CR then fails "%P" and is read again from within Unwind, and the LF after it must still
  // count as its second byte.
  bulletins.push_back(std::string(79, '.') + "%RN\r\n%P\r\nA");
  for (const std::string& bulletin : bulletins) {
    for (const CallerDetails* details : {static_cast<const CallerDetails*>(nullptr), &caller}) {
      // The result for the uncut file is the measure, so this shows only that cuts change nothing;
      // the table test tells what is right.
      const std::vector<ViewEvent> whole = InterpretBulletin(bulletin, details);
      for (size_t cut = 0; cut <= bulletin.size(); ++cut) {
        Collect sink;
        BulletinInterpreter interpreter(sink, details);
        interpreter.Feed(std::string_view(bulletin).substr(0, cut));
        interpreter.Feed(std::string_view(bulletin).substr(cut));
        interpreter.Finish();
        EXPECT_EQ(sink.events, whole) << "cut at " << cut << " of " << bulletin;
      }
      Collect sink;
      BulletinInterpreter interpreter(sink, details);
      // Every boundary at once: a three-byte code is spread over three calls, which a single cut
      // cannot do.
      for (char ch : bulletin) interpreter.Feed(std::string_view(&ch, 1));
      interpreter.Finish();
      EXPECT_EQ(sink.events, whole) << "a byte at a time: " << bulletin;
    }
  }
}

// Each whole caller code is told, filled or not; a code cut by a line end,
// in small letters or of another name is none.
TEST(BulletinViewTest, TellsTheCallersCodes) {
  const CallerDetails caller{"JOE", "30", "-5", /*others_as_dash=*/true};
  // In "%%RN%" the "R" is read twice, first in the failed "%%R" and again in "%RN", yet the code
  // is told once.
  struct {
    std::string bulletin;
    int codes;
  } cases[] = {
      {"%RN %SL %EX %ED %TC %LC %DL %DK %CR", 9},
      {"%R\r\nN %rn %XX %CL %PA |12", 0},
      {"%%RN%", 1},
  };
  for (const auto& c : cases) {
    for (const CallerDetails* details : {static_cast<const CallerDetails*>(nullptr), &caller}) {
      Collect sink;
      BulletinInterpreter interpreter(sink, details);
      interpreter.Feed(c.bulletin);
      interpreter.Finish();
      EXPECT_EQ(sink.caller_codes, c.codes) << c.bulletin;
    }
  }
}

TEST(BulletinViewTest, ACallersDetailsFillTheirCodesInTheCurrentColours) {
  // The name is five characters long, so after 78 dots "JO" fills the row and three cells go on to
  // the next.
  const CallerDetails caller{"JOE \x81", "30", "-5"};
  struct {
    const char* name;
    std::string bulletin;
    std::string shown;
    bool others_as_dash = false;
  } cases[] = {
      {"name, level and credits", "|14%RN|07 %SL %CR",
       "\x1b[0;93;40mJOE \xC3\xBC\x1b[0;37;40m 30 -5" + kReset + "\n"},
      {"the other codes stand", "%EX %ED %TC %LC %DL %DK",
       kGrey + "%EX %ED %TC %LC %DL %DK" + kReset + "\n"},
      {"a code split by a line end stays text", "%R\r\nN",
       kGrey + "%R" + kReset + "\n" + kGrey + "N" + kReset + "\n"},
      {"on the page the other codes show as -", "%EX %ED", kGrey + "- -" + kReset + "\n", true},
      {"a filled code wraps at column 80", std::string(78, '.') + "%RN",
       kGrey + std::string(78, '.') + "JO" + kReset + "\n" + kGrey + "E \xC3\xBC" + kReset + "\n"},
  };
  for (const auto& c : cases) {
    CallerDetails details = caller;
    details.others_as_dash = c.others_as_dash;
    EXPECT_EQ(RenderViewText(InterpretBulletin(c.bulletin, &details), true), c.shown) << c.name;
  }
}

TEST(BulletinViewTest, PlainTextDropsTheEscapes) {
  // Without colours no reset follows a row either. The ESC after "|1" fails the code and shows as
  // its glyph, an arrow.
  EXPECT_EQ(RenderViewText(InterpretBulletin("|12Red|17 on blue\r\n%PA|1\x1b"), false),
            "Red on blue\n" + Repeat(kRuleDash, 3) + " pause " + Repeat(kRuleDash, 70) +
                "\n|1\xE2\x86\x90\n");
}

TEST(BulletinViewTest, OnATerminalAClearClearsIt) {
  // The second clear finds no open row, so nothing stands between the two sequences.
  EXPECT_EQ(
      RenderViewText(InterpretBulletin("A%CL%CLB"), true, true),
      kGrey + "A" + kReset + "\n" + kClearTerminal + kClearTerminal + kGrey + "B" + kReset + "\n");
}

TEST(BulletinViewTest, KeepsTheClearsAndPausesBetweenTheRows) {
  // "|04" turns the starting 0x07 into 0x04, and "B" keeps it: neither a clear nor a pause resets
  // the colours.
  const std::vector<ViewEvent> events = InterpretBulletin("|04A%CL%PAB");
  const std::vector<ViewEvent> expected = {
      {ViewEvent::kLine, "A\x04"},
      {ViewEvent::kClear, ""},
      {ViewEvent::kPause, ""},
      {ViewEvent::kLine, "B\x04"},
  };
  EXPECT_EQ(events, expected);
}

TEST(BulletinViewTest, ShowsAScreenImageRowByRowWithItsBlink) {
  ScreenImage image;
  for (size_t i = 0; i < image.size(); i += 2) {
    image[i] = ' ';
    image[i + 1] = Attribute(kLightGrey);
  }
  image[0] = 'O';
  // Blink is tested through a screen image because no bulletin code sets it: the highest
  // background, (23 - 16) << 4, leaves the top bit clear.
  image[1] = Attribute(kLightRed, kBlue, true);
  image[2] = 'K';
  image[3] = Attribute(kLightRed, kBlue, true);
  image[image.size() - 2] = '\xDB';
  const std::string shown = RenderViewText(ScreenImageLines(image), true);
  const std::string blank_row = kGrey + std::string(80, ' ') + kReset + "\n";
  // The 25 rows are the one with "OK", 23 blank ones and the last, whose final cell is the full
  // block. Each row starts its colour anew, even where the row before ended in the same.
  EXPECT_EQ(shown, "\x1b[0;5;91;44mOK" + kGrey + std::string(78, ' ') + kReset + "\n" +
                       Repeat(blank_row, 23) + kGrey + std::string(79, ' ') + "\xE2\x96\x88" +
                       kReset + "\n");
}

}  // namespace
}  // namespace vestran
