// Runs on a real pseudo-terminal: what a sysop watching the nightly event
// sees (and, where a case says so, the same end under cron).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <set>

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
    EXPECT_TRUE(tree.Exists("C:\\RG\\TEXT\\BULL1.ASC"));
  }
}

}  // namespace
}  // namespace vestran::e2e
