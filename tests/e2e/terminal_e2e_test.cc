// Runs on a real pseudo-terminal: what a sysop watching the nightly event
// sees (and, where a case says so, the same end under cron).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <map>
#include <set>

#include "system/cp437.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

// Whether every byte belongs to a well-formed UTF-8 sequence: no code page
// 437 byte reached the terminal untranslated.
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    const size_t length = b < 0x80           ? 1
                          : (b >> 5) == 0x6  ? 2
                          : (b >> 4) == 0xE  ? 3
                          : (b >> 3) == 0x1E ? 4
                                             : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The last "ESC [ ... m" of the output.
std::string LastColourSequence(const std::string& out) {
  std::string last;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && out[end] == 'm') last = out.substr(at, end - at + 1);
  }
  return last;
}

// The parameters of the last "ESC [ ... m" before the first `text`.
std::set<std::string> ColourBefore(const std::string& out, const std::string& text) {
  const std::string before = out.substr(0, out.find(text));
  std::set<std::string> params;
  const std::string last = LastColourSequence(before);
  if (last.empty()) return params;
  std::string p;
  for (char c : last.substr(2, last.size() - 3) + ";") {
    if (c == ';') {
      params.insert(p);
      p.clear();
    } else {
      p += c;
    }
  }
  return params;
}

// What an 80x25 terminal shows once it has been sent `out`: what the
// console sends (cursor moves, colours, the clear, CR, LF, the bell, UTF-8
// text) played as a terminal plays it, with its wrap at column 80 and its
// scroll at a line end on row 25.  Anything else is noted as unknown.
struct PlayedTerminal {
  std::string cells;  // 2000 cells as in the dump: code page 437 byte, attribute
  int column = 1;
  int row = 1;
  int scrolls = 0;
  std::string unknown;  // the first bytes it could not play

  // In the form of the screen dump, to compare with it whole.
  std::string Dump() const { return cells + static_cast<char>(column) + static_cast<char>(row); }
};

PlayedTerminal Play(const std::string& out) {
  // The ANSI colour number (0-7) and the PC's are each other's.
  constexpr uint8_t kPcOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  constexpr uint8_t kReset = 0x07;
  std::map<char32_t, uint8_t> byte_of;
  for (int b = 255; b >= 1; --b) byte_of[Cp437Glyph(static_cast<uint8_t>(b))] = b;
  const std::string blank_row = [] {
    std::string row;
    for (int c = 0; c < 80; ++c) row += std::string(" \x07", 2);
    return row;
  }();

  PlayedTerminal t;
  for (int r = 0; r < 25; ++r) t.cells += blank_row;
  uint8_t attribute = kReset;
  bool wrap_pending = false;
  auto line_feed = [&] {
    if (t.row < 25) {
      ++t.row;
      return;
    }
    t.cells = t.cells.substr(blank_row.size()) + blank_row;
    ++t.scrolls;
  };
  for (size_t i = 0; i < out.size() && t.unknown.empty();) {
    const auto c = static_cast<uint8_t>(out[i]);
    if (c == 0x1b) {
      const size_t end = out.find_first_not_of("0123456789;", i + 2);
      if (out.compare(i, 2, "\x1b[") != 0 || end == std::string::npos) {
        t.unknown = out.substr(i, 8);
        break;
      }
      std::vector<int> params;
      std::string p;
      for (char d : out.substr(i + 2, end - i - 2) + ";") {
        if (d != ';') {
          p += d;
          continue;
        }
        params.push_back(p.empty() ? 0 : std::stoi(p));
        p.clear();
      }
      if (out[end] == 'H' && params.size() == 2 && params[0] >= 1 && params[0] <= 25 &&
          params[1] >= 1 && params[1] <= 80) {
        t.row = params[0];
        t.column = params[1];
        wrap_pending = false;
      } else if (out[end] == 'J' && params == std::vector<int>{2}) {
        t.cells.clear();
        for (int r = 0; r < 25; ++r) t.cells += blank_row;
      } else if (out[end] == 'm') {
        for (int n : params) {
          if (n == 0) attribute = kReset;
          if (n == 5) attribute |= 0x80;
          if (n >= 30 && n <= 37) attribute = (attribute & 0xF0) | kPcOf[n - 30];
          if (n >= 90 && n <= 97) attribute = (attribute & 0xF0) | (kPcOf[n - 90] + 8);
          if (n >= 40 && n <= 47) attribute = (attribute & 0x8F) | (kPcOf[n - 40] << 4);
        }
      } else {
        t.unknown = out.substr(i, end - i + 1);
      }
      i = end + 1;
      continue;
    }
    if (c == '\r' || c == '\n' || c == '\a') {
      if (c == '\r') t.column = 1;
      if (c == '\n') line_feed();
      wrap_pending = wrap_pending && c == '\a';
      ++i;
      continue;
    }
    const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < out.size(); ++k) {
      code = (code << 6) | (static_cast<uint8_t>(out[i + k]) & 0x3F);
    }
    if (c < 0x20 || !byte_of.count(code)) {
      t.unknown = out.substr(i, length);
      break;
    }
    i += length;
    if (wrap_pending) {
      t.column = 1;
      line_feed();
      wrap_pending = false;
    }
    const size_t at = static_cast<size_t>(((t.row - 1) * 80 + t.column - 1) * 2);
    t.cells[at] = static_cast<char>(byte_of[code]);
    t.cells[at + 1] = static_cast<char>(attribute);
    if (t.column == 80) {
      wrap_pending = true;
    } else {
      ++t.column;
    }
  }
  return t;
}

// Whether the played terminal shows the dump's screen and cursor; else the
// first cell that differs.
::testing::AssertionResult ShowsTheDump(const PlayedTerminal& shown, const std::string& dump) {
  if (dump.size() != 4002) return ::testing::AssertionFailure() << "no dump";
  const std::string played = shown.Dump();
  for (size_t at = 0; at < 4000; at += 2) {
    if (played.compare(at, 2, dump, at, 2) == 0) continue;
    return ::testing::AssertionFailure()
           << "column " << at / 2 % 80 + 1 << ", row " << at / 160 + 1 << " shows byte "
           << int{static_cast<uint8_t>(played[at])} << " in "
           << int{static_cast<uint8_t>(played[at + 1])} << ", the dump byte "
           << int{static_cast<uint8_t>(dump[at])} << " in "
           << int{static_cast<uint8_t>(dump[at + 1])};
  }
  if (played.substr(4000) != dump.substr(4000)) {
    return ::testing::AssertionFailure() << "the cursor at " << shown.column << "," << shown.row;
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalE2eTest, StatusScreenIsDrawnAndTheColoursAreReset) {
  Tree tree;
  WriteStandardBbs(tree);
  RunResult run = tree.RunOnTerminal(VESTRAN_BIN, {"-I", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(IsUtf8(run.out));
  EXPECT_NE(run.out.find("\x1b[2J"), std::string::npos) << "the terminal is cleared";
  EXPECT_NE(run.out.find("STATUS OF BULLETINS"), std::string::npos);
  EXPECT_NE(run.out.find("ERROR MESSAGES"), std::string::npos);
  // The boxes' corners and rules as UTF-8: ┌ ┬ ┐ └ ┴ ┘ and ─.
  for (const char* glyph : {"\u250C", "\u252C", "\u2510", "\u2514", "\u2534", "\u2518", "\u2500"}) {
    EXPECT_NE(run.out.find(glyph), std::string::npos) << glyph;
  }
  // Colours of the palette: the labels light red, the headings light blue
  // and light magenta, the box white, all on black.
  ASSERT_NE(run.out.find("LAST FEW CALLERS"), std::string::npos);
  EXPECT_TRUE(ColourBefore(run.out, "LAST FEW CALLERS").count("91"));
  EXPECT_TRUE(ColourBefore(run.out, "LAST FEW CALLERS").count("40"));
  EXPECT_TRUE(ColourBefore(run.out, "STATUS OF BULLETINS").count("94"));
  EXPECT_TRUE(ColourBefore(run.out, "ERROR MESSAGES").count("95"));
  EXPECT_TRUE(ColourBefore(run.out, "\u250C").count("97"));
  EXPECT_EQ(LastColourSequence(run.out), "\x1b[0m");
  // The run itself is logged as on any other night.
  EXPECT_EQ(tree.Read("C:\\RG\\LOGS\\Sysop.log").substr(0, 4), "|15[");
}

// On a terminal without a speaker the box's sound is the terminal's bell;
// the box stands on the screen, not on standard error.
TEST(TerminalE2eTest, ErrorBoxRingsTheBell) {
  Tree tree;
  WriteStandardBbs(tree);
  tree.Remove("Vestran.tpl");
  RunResult run = tree.RunOnTerminal(VESTRAN_BIN, {"-L", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, 78);
  EXPECT_NE(run.out.find('\a'), std::string::npos);
  EXPECT_NE(run.out.find("VESTRAN.TPL"), std::string::npos);
  EXPECT_EQ(run.out.find("VESTRAN.TPL missing \r\n"), std::string::npos)
      << "drawn at its cells, not written as plain lines";
  EXPECT_EQ(LastColourSequence(run.out), "\x1b[0m");
  ASSERT_EQ(run.dump.size(), 4002u);
  EXPECT_EQ(run.TextAt(36, 10, 55), "VESTRAN.TPL missing ");
}

// A run-time error can stop the run with the cursor anywhere in the screen:
// its report and the shell's prompt go below the screen, not over it.
TEST(TerminalE2eTest, RunTimeErrorIsReportedBelowTheScreen) {
  Tree tree;
  WriteStandardBbs(tree);
  tree.Remove("C:\\RG\\DATA\\History.Dat");
  RunResult run = tree.RunOnTerminal(VESTRAN_BIN, {"-L", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, 2);
  const size_t report = run.out.find("Runtime error 2 at open C:\\RG\\DATA\\History.Dat.");
  ASSERT_NE(report, std::string::npos) << run.out;
  const size_t below = run.out.rfind("\x1b[25;1H", report);
  ASSERT_NE(below, std::string::npos) << "the cursor is not moved below the screen";
  EXPECT_GT(below, run.out.rfind("\x1b[0m", report)) << "moved before the colours are reset";
  EXPECT_EQ(run.out.substr(below + 7, report - below - 7).find_first_not_of("\r\n"),
            std::string::npos)
      << "only a line end between the move and the report";
  // The dump keeps the screen as the run left it.
  ASSERT_EQ(run.dump.size(), 4002u);
  EXPECT_EQ(run.cursor_column(), 1);
  EXPECT_EQ(run.cursor_row(), 1);
}

// The break key (or a shutdown's SIGTERM) in the middle of a job: the
// signal ends the run, but first the final screen is dumped, and on a
// terminal the colours are reset.  The command interpreter of the backup
// sends the signal while the job waits for it.
TEST(TerminalE2eTest, SignalEndsTheRunWithTheScreenDumped) {
  struct Case {
    bool terminal;
    int signal;
  };
  for (const Case& c : {Case{true, SIGINT}, Case{false, SIGTERM}, Case{false, SIGHUP}}) {
    SCOPED_TRACE(std::string(c.terminal ? "on a terminal, " : "under cron, ") +
                 strsignal(c.signal));
    Tree tree;
    WriteStandardBbs(tree);
    tree.Write("signal.sh", "#!/bin/sh\nkill -" + std::to_string(c.signal) + " $PPID\n");
    tree.Write("C:\\RG\\TEXT\\BULL1.ASC", "last night's");
    ASSERT_EQ(::chmod(tree.Path("signal.sh").c_str(), 0755), 0);
    const std::map<std::string, std::string> env = {{"COMSPEC", tree.Path("signal.sh")}};
    const std::vector<std::string> args = {"-BK", "BULL1", "C:\\RG\\"};
    RunResult run =
        c.terminal ? tree.RunOnTerminal(VESTRAN_BIN, args, env) : tree.RunVestran(args, env);

    EXPECT_EQ(run.status, 128 + c.signal);
    ASSERT_EQ(run.dump.size(), 4002u);
    EXPECT_EQ(run.CharAt(11, 17), 0xFE);
    EXPECT_EQ(run.AttributeAt(11, 17), 0x8C) << "the backup's tick, still red";
    EXPECT_EQ(run.cursor_column(), 1);
    EXPECT_EQ(run.cursor_row(), 18);
    if (c.terminal) {
      EXPECT_EQ(LastColourSequence(run.out), "\x1b[0m");
      EXPECT_NE(run.out.rfind("\x1b[25;1H"), std::string::npos) << "the cursor left in the screen";
    } else {
      EXPECT_EQ(run.out, "");
    }
    // No completion line: the log ends with the backup's line.
    const std::string log = tree.Read("C:\\RG\\LOGS\\Sysop.log");
    const std::string last = "\xFE Backup of Main data/logs/msgs completed!\r\n";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
    // A run without a bulletin job leaves the bulletin as it was.
    EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\BULL1.ASC"), "last night's");
  }
}

// The run leaves the terminal exactly as it drew it: no line end after the
// final screen, no scroll, the cursor where the screen's stands (column 2 of
// row 23 after a complete run, column 1 of row 24 after a box), also when
// the run's lines go to standard error in a pipe, and on a terminal that
// reports no size.
TEST(TerminalE2eTest, TheFinalScreenStaysAsDrawn) {
  struct Case {
    const char* what;
    TerminalOptions terminal;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool without_template;
    int status;
    const char* error;  // what standard error holds, in part
    int column;
    int row;
  };
  const Case cases[] = {
      {"a complete run with lines on standard error in a pipe",
       {80, 25, true},
       {"-BK", "BULL1", "C:\\RG\\"},
       {{"COMSPEC", "/bin/false"}},
       false,
       73,
       "vestran: KORVDATA.ZAR not written: ",
       2,
       23},
      {"an error box, its line on standard error in a pipe",
       {80, 25, true},
       {"-L", "BULL1", "C:\\RG\\"},
       {},
       true,
       78,
       "vestran: cannot read Vestran.tpl: ",
       1,
       24},
      {"a complete run on a terminal of no size",
       {0, 0, false},
       {"-BK", "BULL1", "C:\\RG\\"},
       {},
       false,
       0,
       "",
       2,
       23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteStandardBbs(tree);
    if (c.without_template) tree.Remove("Vestran.tpl");
    const RunResult run = tree.RunOnTerminal(VESTRAN_BIN, c.args, c.env, c.terminal);

    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\x1b[2J"), std::string::npos) << "not drawn";
    EXPECT_EQ(run.out.find('\n'), std::string::npos) << "a line end after the screen";
    const PlayedTerminal shown = Play(run.out);
    EXPECT_EQ(shown.unknown, "");
    EXPECT_EQ(shown.scrolls, 0);
    EXPECT_TRUE(ShowsTheDump(shown, run.dump));
    EXPECT_EQ(shown.column, c.column);
    EXPECT_EQ(shown.row, c.row);
  }
}

// A terminal smaller than the screen would wrap its rows and scroll it: it
// is not drawn on, and no bell rings.  One line says why; then the run,
// its standard error and its dump are those of a run under cron.
TEST(TerminalE2eTest, ATerminalTooSmallIsNotDrawnOn) {
  for (bool box : {false, true}) {
    SCOPED_TRACE(box ? "an error box" : "a complete run");
    Tree tree;
    WriteStandardBbs(tree);
    if (box) tree.Remove("Vestran.tpl");
    const std::vector<std::string> args = {"-BK", "BULL1", "C:\\RG\\"};
    const RunResult run = tree.RunOnTerminal(VESTRAN_BIN, args, {}, {60, 20, false});
    const RunResult cron = tree.RunVestran(args);

    EXPECT_EQ(run.status, cron.status);
    EXPECT_EQ(cron.err.find("VESTRAN.TPL missing") != std::string::npos, box) << cron.err;
    std::string mail;  // cron's standard error as the terminal sends it
    for (char ch : cron.err) mail += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(run.out,
              "vestran: the terminal is 60x20; the status screen needs 80x25, so nothing is "
              "drawn\r\n" +
                  mail);
    ASSERT_EQ(run.dump.size(), 4002u);
    EXPECT_EQ(run.dump, cron.dump);
  }
}

// vestran-setup on a terminal too small for its screens: keys typed there
// would answer questions nobody can read, so it does not start.  Keys piped
// in need no screen: that session runs as with its output in a file.
TEST(TerminalE2eTest, SetupOnATerminalTooSmall) {
  Tree tree;
  const RunResult typed = tree.RunOnTerminal(VESTRAN_SETUP_BIN, {}, {}, {60, 20, false});
  EXPECT_EQ(typed.status, 1);
  EXPECT_EQ(typed.out,
            "vestran-setup: the terminal is 60x20; the setup screen needs 80x25: make the window "
            "at least that large and start again\r\n");
  EXPECT_EQ(typed.dump, "");

  const std::string keys = "b\r25\r15\r";
  const RunResult piped = tree.RunOnTerminal(
      "/bin/sh", {"-c", "printf '" + keys + "' | exec " VESTRAN_SETUP_BIN}, {}, {60, 20, false});
  const std::string settings = tree.Read("RandUset.dat");
  const RunResult file = tree.Run(VESTRAN_SETUP_BIN, {}, {}, keys);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out,
            "vestran-setup: the terminal is 60x20; the setup screen needs 80x25, so nothing is "
            "drawn\r\n");
  EXPECT_EQ(settings, "25\r\n15\r\n");
  EXPECT_EQ(tree.Read("RandUset.dat"), settings);
  ASSERT_EQ(piped.dump.size(), 4002u);
  EXPECT_EQ(piped.dump, file.dump);
}

}  // namespace
}  // namespace vestran::e2e
