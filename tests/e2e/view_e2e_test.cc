// vestran-view, run as a sysop runs it: on a bulletin, on a screen dump, on
// bad input.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bbsdata/user_record.h"
#include "fixtures/later_release_files.h"
#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

// Run gives the viewer no terminal, so %PA does not wait: it becomes a rule that fills one
// 80-column row, 3 line characters, " pause " with its spaces (7 columns) and 70 more. Without
// --user the code %RN stays as typed. The stray ESC comes out as the code page 437 glyph for 0x1B,
// a left arrow, so a bulletin cannot send its own escape sequences to the terminal.
TEST(ViewE2eTest, ShowsABulletinAsPlainText) {
  Tree tree;
  // Colours, a caller's code, a pause, an ESC and a box line; the 0x1A and
  // what follows it are not shown.
  tree.Write("LAST.ASC",
             "|15|17Last callers\r\n|07%RN called\x1b[5m\r\n%PA\xC4\xC4\r\n\x1A|12hidden\r\n");
  const RunResult run = tree.Run(VESTRAN_VIEW_BIN, {"--plain", "LAST.ASC"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(
      run.out,
      "Last callers\n"
      "%RN called\xE2\x86\x90[5m\n"
      "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 pause " +
          [] {
            std::string rule;
            for (int i = 0; i < 70; ++i) rule += "\xE2\x94\x80";
            return rule;
          }() +
          "\n\xE2\x94\x80\xE2\x94\x80\n");
}

// Colour 12 is the bright red of DOS, which a terminal numbers 91; the background, not set by the
// text, is black (40). The reset comes before the newline, so no colour runs over the line's end.
TEST(ViewE2eTest, ColoursTheTextWithoutPlain) {
  Tree tree;
  tree.Write("NEWS.ASC", "|12News\r\n");
  const RunResult run = tree.Run(VESTRAN_VIEW_BIN, {"NEWS.ASC"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\x1b[0;91;40mNews\x1b[0m\n");
}

TEST(ViewE2eTest, BadInputIsAMessageAndStatus1) {
  Tree tree;
  // One byte short of a dump: 80 columns by 25 rows at 2 bytes a cell make 4000, and 2 more
  // follow, 4002 in all.
  tree.Write("SHORT.DMP", std::string(4001, ' '));
  tree.MakeDir("FOLDER");
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"a missing file", {"MISSING.ASC"}, "cannot read MISSING.ASC: No such file or directory"},
      {"a folder", {"FOLDER"}, "cannot read FOLDER: not a regular file"},
      {"a dump of the wrong size",
       {"--screen", "SHORT.DMP"},
       "SHORT.DMP is not a screen dump: it holds 4001 bytes, a dump 4002"},
      {"an unknown option", {"--colour", "X.ASC"}, "unknown option --colour"},
      {"no file", {"--plain"}, "give a bulletin file"},
      {"two files", {"A.ASC", "B.ASC"}, "give one file"},
  };
  // The bulletins named in the last cases do not exist, yet the expected message is about the
  // option or the number of files: the command line is judged before a file is opened. Standard
  // output must stay empty, so that a script which redirects it gets no half result.
  for (const auto& c : cases) {
    const RunResult run = tree.Run(VESTRAN_VIEW_BIN, c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    // Matched as a part, not as the whole of standard error. "give one file" is just the beginning
    // of the message that the test of contradicting options checks further.
    EXPECT_NE(run.err.find("vestran-view: " + c.message), std::string::npos)
        << c.name << ": " << run.err;
  }
}

TEST(ViewE2eTest, ShowsAScreenDump) {
  Tree tree;
  std::string dump;
  // A cell is the character and then its attribute byte: the low four bits are the text colour,
  // the next three the background. 0x07 is light grey on black; 0x1E below is colour 14 on
  // background 1.
  for (int i = 0; i < 2000; ++i) dump += " \x07";
  dump[0] = 'V';
  dump[1] = '\x1E';  // yellow on blue
  dump += '\x01';
  dump += '\x01';
  tree.Write("SCREEN.DMP", dump);
  const RunResult run = tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--screen", "SCREEN.DMP"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Trailing blanks are kept, so each of the 25 rows is 80 columns wide, and the 2 bytes after the
  // cells leave no trace in the text.
  std::string expected = "V" + std::string(79, ' ') + "\n";
  for (int row = 2; row <= 25; ++row) expected += std::string(80, ' ') + "\n";
  EXPECT_EQ(run.out, expected);

  const RunResult coloured = tree.Run(VESTRAN_VIEW_BIN, {"--screen", "SCREEN.DMP"});
  // DOS and the terminal number colours differently: yellow 14 becomes 93 and blue 1 becomes 44.
  // The 12 characters are the 10 of the escape sequence, the V and the ESC after it, which shows
  // that the colour changes again at the second cell, grey on black.
  EXPECT_EQ(coloured.out.substr(0, 12), "\x1b[0;93;44mV\x1b");
}

// On a page a clear cannot wipe anything, so %CL closes one pre block and opens the next within
// the same section. The text is escaped for HTML, <more> becoming &lt;more&gt;, and the heading is
// the file's name without its extension.
TEST(ViewE2eTest, WritesAWebPageOfABulletinAndOfADump) {
  Tree tree;
  tree.Write("NEWS.ASC", "|12News%CL|14<more>\r\n");
  const RunResult page = tree.Run(VESTRAN_VIEW_BIN, {"--html", "NEWS.ASC"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.out.find("<h2>NEWS</h2>\n"
                          "<pre class=\"screen\">\n<span class=\"f12 b0\">News</span>\n</pre>\n"
                          "<pre class=\"screen\">\n<span class=\"f14 b0\">&lt;more&gt;</span>\n"
                          "</pre>\n</section>\n</body></html>\n"),
            std::string::npos)
      << page.out;

  std::string dump;
  for (int i = 0; i < 2000; ++i) dump += " \x07";
  dump[0] = 'Z';
  // The top bit of an attribute is the blink, not a part of the background: 0x9E gives text 14,
  // background 1 and the class k, where reading four background bits would give 9.
  dump[1] = '\x9E';  // blinking yellow on blue
  dump += "\x01\x01";
  tree.Write("SCREEN.DMP", dump);
  const RunResult screen = tree.Run(VESTRAN_VIEW_BIN, {"--screen", "SCREEN.DMP", "--html"});
  EXPECT_EQ(screen.status, 0) << screen.err;
  EXPECT_NE(screen.out.find("<pre class=\"screen\">\n<span class=\"f14 b1 k\">Z</span>"),
            std::string::npos)
      << screen.out;
}

// On a terminal each pause waits for a key; q, Q, Esc, Ctrl-C or the end
// of the input ends the display there, any other key goes on.  The keys
// come from a pipe here.
TEST(ViewE2eTest, OnATerminalAPauseWaitsForAKey) {
  Tree tree;
  tree.Write("PAUSE.ASC", "A%PAB%PAC\r\n");
  // After the key the prompt is wiped by a return to column 1 and an erase to the end of the line,
  // so the next text starts on a clean row. That happens when the key ends the display too, hence
  // the whole prompt stands in each expected output below.
  const std::string prompt = "\x1b[0;90;40m(pause: a key goes on, q or Esc ends)\x1b[0m\r\x1b[K";
  // The lines end in \r\n since a terminal puts a carriage return before a newline. The A before
  // %PA gets its own line end, so that the prompt does not stand on the same row as the text.
  const std::string a = "\x1b[0;37;40mA\x1b[0m\r\n", b = "\x1b[0;37;40mB\x1b[0m\r\n",
                    c = "\x1b[0;37;40mC\x1b[0m\r\n";
  struct {
    const char* keys;  // for printf
    std::string shown;
  } cases[] = {
      {"xx", a + prompt + b + prompt + c},
      {"x", a + prompt + b + prompt},  // the end of the input
      {"qx", a + prompt},
      {"xQx", a + prompt + b + prompt},
      {"\\033x", a + prompt},
      {"\\003x", a + prompt},
  };
  for (const auto& k : cases) {
    // Standard output is the terminal and standard input the pipe. The status of a pipeline is
    // that of its last command, so run.status is the viewer's and not printf's. The keys stand
    // inside a quoted printf format: a new case with a quote or a percent sign would need
    // escaping.
    const RunResult run = tree.RunOnTerminal(
        "/bin/sh",
        {"-c", std::string("printf '") + k.keys + "' | exec " VESTRAN_VIEW_BIN " PAUSE.ASC"});
    EXPECT_EQ(run.status, 0) << k.keys;
    EXPECT_EQ(run.out, k.shown) << k.keys;
  }

  // --plain sends no escape there either, not even for a clear.
  tree.Write("CLEAR.ASC", "A%CL%PAB\r\n");
  const RunResult plain = tree.RunOnTerminal(
      "/bin/sh", {"-c", "printf x | exec " VESTRAN_VIEW_BIN " --plain CLEAR.ASC"});
  EXPECT_EQ(plain.status, 0);
  // Without escapes the prompt is wiped by overwriting it: its text is 37 characters long, so 37
  // blanks stand between two carriage returns. If the wording of the prompt changes, this number
  // must change with it.
  EXPECT_EQ(plain.out,
            "A\r\n(pause: a key goes on, q or Esc ends)\r" + std::string(37, ' ') + "\rB\r\n");

  // With --no-pause the rule marks it and the text goes on.
  const RunResult marked = tree.RunOnTerminal(
      "/bin/sh", {"-c", "exec " VESTRAN_VIEW_BIN " --plain --no-pause PAUSE.ASC </dev/null"});
  EXPECT_EQ(marked.status, 0);
  EXPECT_NE(marked.out.find(" pause "), std::string::npos) << marked.out;
  EXPECT_NE(marked.out.find("C\r\n"), std::string::npos) << marked.out;
}

// --user fills the name, the level and the credits from the BBS's user
// file, the name matched in any case; a name no record has is an error.
TEST(ViewE2eTest, FillsACallersDetailsFromTheUserFile) {
  Tree tree;
  WriteStandardBbs(tree);
  UserRecord joe;
  joe.SetName("JOE CALLER");
  joe.SetSecurityLevel(30);
  joe.SetCredits(1250);
  UserRecord ann;
  ann.SetName("ANN");
  // JOE CALLER comes last, after an empty record and another name, so the search has to go past
  // records that do not match.
  tree.Write("C:\\RG\\DATA\\Users.dat", EncodeUserFile({UserRecord(), ann, joe}));
  tree.Write("INFO.ASC", "Hi %RN (%SL), %CR credits, %TC calls\r\n");

  const RunResult run =
      tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--user", "Joe Caller", "C:\\RG\\", "INFO.ASC"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The name is printed as the record spells it, not as it was typed, and the credits without a
  // thousands separator. %TC is a code --user has no value for here, so on the terminal it stays
  // as typed.
  EXPECT_EQ(run.out, "Hi JOE CALLER (30), 1250 credits, %TC calls\n");

  // The name in the message is the one typed, the file is given by its DOS name, and nothing of
  // the bulletin is printed: the lookup comes before the display.
  const RunResult nobody =
      tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--user", "Bob", "C:\\RG\\", "INFO.ASC"});
  EXPECT_EQ(nobody.status, 1);
  EXPECT_EQ(nobody.out, "");
  EXPECT_EQ(nobody.err, "vestran-view: no user named Bob in C:\\RG\\DATA\\Users.dat\n");

  const RunResult no_bbs =
      tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--user", "Joe", "C:\\NONE\\", "INFO.ASC"});
  EXPECT_EQ(no_bbs.status, 1);
  EXPECT_EQ(no_bbs.out, "");
  // A failed open of a DOS name gives two lines, the runtime error and then the cause with the
  // Linux path. That path differs from tree to tree, so the text is written with $C and filled in
  // by Expand.
  EXPECT_EQ(
      no_bbs.err,
      tree.Expand("Runtime error 3 at open C:\\NONE\\Renegade.dat.\n"
                  "vestran-view: cannot open C:\\NONE\\Renegade.dat: $C/NONE/Renegade.dat: no "
                  "directory NONE in $C\n"));
}

// On the later releases the details come from their own layout: 1.x's
// lCredit, not its file points; a deleted user of the same name is passed
// over; a layout the tool does not read is an error.
TEST(ViewE2eTest, FillsACallersDetailsInTheReleasesLayout) {
  LaterConfig config;
  config.data_path = "C:\\RG\\DATA\\";
  config.misc_path = "C:\\RG\\TEXT\\";
  config.logs_path = "C:\\RG\\LOGS\\";
  config.last_date = "10-25-2021";
  // The deleted record comes before the live one. Taking the first match would print level 10 and
  // 5 credits, and taking the file points would print 999, so each mistake shows in the output.
  LaterUser gone;
  gone.name = "JOE CALLER";
  gone.security_level = 10;
  gone.credit = 5;
  gone.status_flags = LaterUser::kDeleted;
  LaterUser joe;
  joe.name = "JOE CALLER";
  joe.security_level = 30;
  joe.credit = 1250;
  joe.file_points = 999;
  const std::vector<LaterUser> users = {LaterUser(), gone, joe};
  struct Case {
    const char* what;
    std::string config;
    std::string users;
  };
  const Case cases[] = {
      {"1.x", Encode1xConfig(config, 11473), Encode1xUsers(users)},
      {"Y2Ka2", EncodeY2Ka2Config(config), EncodeY2Ka2Users(users)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    tree.Write("C:\\RG\\RENEGADE.DAT", c.config);
    tree.Write("C:\\RG\\DATA\\USERS.DAT", c.users);
    tree.Write("INFO.ASC", "Hi %RN (%SL), %CR credits\r\n");
    const RunResult run =
        tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--user", "joe caller", "C:\\RG\\", "INFO.ASC"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Hi JOE CALLER (30), 1250 credits\n");
  }
  // This tree has no user file. The refusal rests on the size of Renegade.dat alone and comes
  // before a user file is looked for; guessing the layout could show another field's bytes as the
  // caller's level or credits.
  Tree tree;
  tree.Write("C:\\RG\\RENEGADE.DAT", Encode1xConfig(config).substr(0, 11323));
  tree.Write("INFO.ASC", "Hi %RN\r\n");
  const RunResult refused =
      tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--user", "Joe", "C:\\RG\\", "INFO.ASC"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "vestran-view: C:\\RG\\: Renegade.dat is 11323 bytes, the size of 1.10, whose user "
            "file has another layout; this program reads the mid-1990s release, Y2Ka2 and 1.x "
            "(1.20 to 1.40)\n");
}

TEST(ViewE2eTest, RefusesACommandLineThatContradictsItself) {
  Tree tree;
  tree.Write("A.ASC", "A\r\n");
  tree.Write("B.ASC", "B\r\n");
  WriteStandardBbs(tree);
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string line;
    // The default lets a case leave out its environment; the last case alone sets one.
    std::map<std::string, std::string> env = {};
  } cases[] = {
      {"--plain with --html",
       {"--plain", "--html", "A.ASC"},
       "--plain and --html exclude each other: the page has its colours"},
      {"--output without --html",
       {"--output", "page.html", "A.ASC"},
       "--output writes the page of --html"},
      {"--bbs without --html",
       {"--bbs", "C:\\RG\\", "A.ASC"},
       "--bbs names the BBS on the page of --html"},
      {"--output without its file",
       {"--html", "A.ASC", "--output"},
       "--output needs a file for the page"},
      {"two BBSes",
       {"--html", "--bbs", "C:\\RG\\", "--user", "Joe", "C:\\OTHER\\", "A.ASC"},
       "--bbs names C:\\RG\\ and --user C:\\OTHER\\: the page is of one BBS"},
      {"several files on the terminal",
       {"A.ASC", "B.ASC"},
       "give one file (several files make one page with --html"},
      {"several dumps", {"--html", "--screen", "A.ASC", "B.ASC"}, "give one dump"},
      {"a time that is no number",
       {"--html", "A.ASC"},
       "SOURCE_DATE_EPOCH is yesterday, not a number of seconds since 1970",
       {{"SOURCE_DATE_EPOCH", "yesterday"}}},
  };
  for (const auto& c : cases) {
    const RunResult run = tree.Run(VESTRAN_VIEW_BIN, c.args, c.env);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    // Just the beginning is compared, so a message may go on after the part given here, as the one
    // for several files does.
    EXPECT_EQ(run.err.rfind("vestran-view: " + c.line, 0), 0u) << c.name << ": " << run.err;
  }
  // A refused command line must leave no file behind: one case names page.html as its output but
  // lacks --html.
  EXPECT_FALSE(tree.Exists("page.html"));
}

// A file name with a drive is a DOS name, found as vestran finds one, and
// failing with vestran's report and cause line; any other is a Linux path.
TEST(ViewE2eTest, ADosNameIsFoundAsVestranFindsIt) {
  Tree tree;
  tree.Write("C:\\RG\\TEXT\\BULL1.ASC", "|12News\r\n");
  const RunResult found = tree.Run(VESTRAN_VIEW_BIN, {"--plain", "c:\\rg\\text\\bull1.asc"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "News\n");
  // The DOS name matches in any case and with either slash.
  const RunResult page = tree.Run(VESTRAN_VIEW_BIN, {"--html", "c:/RG/text/Bull1.Asc"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_NE(page.out.find("<h2>BULL1</h2>\n<pre class=\"screen\">\n<span class=\"f12 b0\">News"),
            std::string::npos)
      << page.out;

  struct {
    const char* name;
    std::string file;
    std::string err;
  } cases[] = {
      {"a drive without its variable", "D:\\BULL1.ASC",
       "Runtime error 3 at open D:\\BULL1.ASC.\n"
       "vestran-view: cannot open D:\\BULL1.ASC: D:\\BULL1.ASC: VESTRAN_DRIVE_D is not set\n"},
      {"a .. above the drive's root", "C:\\RG\\..\\..\\OUTSIDE\\BULL1.ASC",
       "Runtime error 3 at open C:\\RG\\..\\..\\OUTSIDE\\BULL1.ASC.\n"
       "vestran-view: cannot open C:\\RG\\..\\..\\OUTSIDE\\BULL1.ASC: "
       "C:\\RG\\..\\..\\OUTSIDE\\BULL1.ASC: \"..\" goes above the root of drive C:\n"},
      {"a missing file", "C:\\RG\\TEXT\\BULL9.ASC",
       "Runtime error 2 at open C:\\RG\\TEXT\\BULL9.ASC.\n"
       "vestran-view: cannot open C:\\RG\\TEXT\\BULL9.ASC: $C/RG/TEXT/BULL9.ASC: no file BULL9.ASC "
       "in $C/RG/TEXT\n"},
      {"a missing directory", "C:\\RG\\NONE\\BULL1.ASC",
       "Runtime error 3 at open C:\\RG\\NONE\\BULL1.ASC.\n"
       "vestran-view: cannot open C:\\RG\\NONE\\BULL1.ASC: $C/RG/NONE/BULL1.ASC: no directory NONE "
       "in $C/RG\n"},
      {"no drive: a Linux path", "RG\\TEXT\\BULL1.ASC",
       "vestran-view: cannot read RG\\TEXT\\BULL1.ASC: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    // Both outputs must fail alike: with --html too, no beginning of a page may be printed before
    // the file is open. Expected texts without $C pass through Expand as they are.
    for (const char* output : {"--plain", "--html"}) {
      const RunResult run = tree.Run(VESTRAN_VIEW_BIN, {output, c.file});
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.out, "") << c.name;
      EXPECT_EQ(run.err, tree.Expand(c.err)) << c.name;
    }
  }
}

// The page's title and heading name the BBS from Renegade.dat of each
// release, its pipe codes as colours in the heading and gone from the
// title; the files go under their base names, code page 437 letters as
// UTF-8; the page names no Linux path.
TEST(ViewE2eTest, ThePageNamesTheBbsOfEveryRelease) {
  const std::string name = "|14Dark |12<Side>";
  ConfigRecord mid1990s = StandardConfig();
  mid1990s.SetBbsName(name);
  LaterConfig later;
  later.data_path = "C:\\RG\\DATA\\";
  later.misc_path = "C:\\RG\\TEXT\\";
  later.logs_path = "C:\\RG\\LOGS\\";
  later.last_date = "10-25-2021";
  later.bbs_name = name;
  const std::pair<const char*, std::string> releases[] = {
      {"mid-1990s", EncodeConfigFile(mid1990s)},
      {"Y2Ka2", EncodeY2Ka2Config(later)},
      {"1.x", Encode1xConfig(later)},
  };
  // The time and the zone are fixed so that the "Made" line can be compared exactly: 777777777
  // seconds after 1970 is 1994-08-25 01:22:57 in UTC. Otherwise it would depend on the clock and
  // the machine.
  const std::map<std::string, std::string> env = {{"SOURCE_DATE_EPOCH", "777777777"},
                                                  {"TZ", "UTC0"}};
  // The literals are split after \x84, and after \x8E below, because a hex escape takes in all hex
  // digits that follow: B and E would otherwise become part of the byte. 0xC3 0x84 is the UTF-8
  // form of code page 437's 0x8E, a capital A with two dots; the letters after it are put in
  // capitals for the heading.
  const std::string header =
      "<header>\n<h1><span class=\"f14\">Dark </span><span class=\"f12\">&lt;Side&gt;</span></h1>\n"
      "<p class=\"made\">Made 1994-08-25 01:22:57 +0000</p>\n<ul>\n"
      "<li><a href=\"#bulletin-1\">BULL1</a></li>\n"
      "<li><a href=\"#bulletin-2\">\xC3\x84"
      "BER</a></li>\n</ul>\n</header>\n";
  for (const auto& [release, config] : releases) {
    SCOPED_TRACE(release);
    Tree tree;
    tree.Write("C:\\RG\\Renegade.dat", config);
    tree.Write("C:\\RG\\TEXT\\BULL1.ASC", "one\r\n");
    tree.Write(
        "\x8E"
        "ber.asc",
        "two\r\n");
    // One bulletin goes by its DOS name and one by a full Linux path. The second is what gives the
    // check for tree.root() below its worth, since that path is on the command line and could slip
    // into a link or a heading.
    const RunResult run = tree.Run(VESTRAN_VIEW_BIN,
                                   {"--html", "--bbs", "C:\\RG\\", "C:\\RG\\TEXT\\BULL1.ASC",
                                    tree.work() + "/\x8E"
                                                  "ber.asc"},
                                   env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("<title>Dark &lt;Side&gt;: bulletins</title>"), std::string::npos);
    EXPECT_NE(run.out.find(header), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("<section id=\"bulletin-2\">\n<h2>\xC3\x84"
                           "BER</h2>\n"),
              std::string::npos);
    EXPECT_EQ(run.out.find(tree.root()), std::string::npos) << "a Linux path in the page";
    EXPECT_EQ(run.out.find('\x8E'), std::string::npos);

    // One file: its name in the title.  Without --bbs, no BBS.
    const RunResult one =
        tree.Run(VESTRAN_VIEW_BIN, {"--html", "--bbs", "c:\\rg\\", "C:\\RG\\TEXT\\BULL1.ASC"}, env);
    EXPECT_NE(one.out.find("<title>Dark &lt;Side&gt;: BULL1</title>"), std::string::npos);
    const RunResult none = tree.Run(VESTRAN_VIEW_BIN, {"--html", "C:\\RG\\TEXT\\BULL1.ASC"}, env);
    EXPECT_NE(none.out.find("<title>BULL1</title>"), std::string::npos);
    EXPECT_NE(none.out.find("<h1>Bulletins</h1>"), std::string::npos);
  }
}

// --user names the BBS as --bbs would, and fills the screen of the
// caller's codes on the page (the codes it has no value for as "-"),
// which without it is left out.
TEST(ViewE2eTest, OnThePageTheCallersScreenIsLeftOutUnlessACallerFillsIt) {
  Tree tree;
  WriteStandardBbs(tree);
  UserRecord joe;
  joe.SetName("JOE CALLER");
  joe.SetSecurityLevel(30);
  joe.SetCredits(1250);
  tree.Write("C:\\RG\\DATA\\Users.dat", EncodeUserFile({UserRecord(), joe}));
  // Two clears make three screens, and just the middle one has a caller's codes. So the test can
  // tell leaving out that screen from leaving out the bulletin or the text next to it.
  tree.Write("INFO.ASC", "News\r\n%CLHi %RN (%SL), %CR credits, %TC calls\r\n%CLEnd\r\n");
  const RunResult left_out = tree.Run(VESTRAN_VIEW_BIN, {"--html", "INFO.ASC"});
  EXPECT_EQ(left_out.status, 0) << left_out.err;
  EXPECT_NE(left_out.out.find("News</span>\n</pre>\n<p class=\"note\">A screen is left out here: "
                              "the BBS shows it to each caller with their own name, level and "
                              "credits.</p>\n<pre class=\"screen\">\n<span class=\"f7 b0\">End"),
            std::string::npos)
      << left_out.out;
  EXPECT_EQ(left_out.out.find("Hi "), std::string::npos);

  const RunResult filled =
      tree.Run(VESTRAN_VIEW_BIN, {"--html", "--user", "joe caller", "C:\\RG\\", "INFO.ASC"});
  EXPECT_EQ(filled.status, 0) << filled.err;
  // A page prints "-" for %TC, where the terminal leaves the code as typed.
  EXPECT_NE(filled.out.find("Hi JOE CALLER (30), 1250 credits, - calls"), std::string::npos);
  EXPECT_EQ(filled.out.find("class=\"note\""), std::string::npos);
  EXPECT_NE(filled.out.find("<title>Vestran Test BBS: INFO</title>"), std::string::npos);
  // The same BBS named by both options in different case is no contradiction; two different ones
  // are refused.
  const RunResult both = tree.Run(VESTRAN_VIEW_BIN, {"--html", "--bbs", "c:\\rg\\", "--user",
                                                     "joe caller", "C:\\RG\\", "INFO.ASC"});
  EXPECT_EQ(both.status, 0) << both.err;
}

// The page goes to --output whole: a run killed while it writes, or one
// whose writes fail, leaves the page there as it was and nothing beside.
TEST(ViewE2eTest, TheOutputIsWrittenWhole) {
  Tree tree;
  std::string big;
  while (big.size() < (1 << 20)) big += "|12Lots of |14news|07 today%CL\r\n";
  tree.Write("BIG.ASC", big);
  tree.Write("NEWS.ASC", "|12News\r\n");
  // A fixed time makes two runs give the same bytes, so the page in the file can be compared with
  // the one on standard output.
  const std::map<std::string, std::string> env = {{"SOURCE_DATE_EPOCH", "0"}};
  tree.Write("page.html", "the old page\n");
  ::chmod(tree.Path("page.html").c_str(), 0640);
  const RunResult shown = tree.Run(VESTRAN_VIEW_BIN, {"--html", "NEWS.ASC"}, env);
  const RunResult written =
      tree.Run(VESTRAN_VIEW_BIN, {"--html", "--output", "page.html", "NEWS.ASC"}, env);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(tree.Read("page.html"), shown.out);
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("page.html").c_str(), &st), 0);
  // The old page's mode; root's page is a file of root's own.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, ::geteuid() == 0 ? 0644 & ~mask : 0640u);
  const std::string page = tree.Read("page.html");
  // The names are sorted because a directory is listed in no fixed order. Comparing them before
  // and after a failed run shows a partial file left beside the page, which reading page.html
  // would not.
  auto entries = [&tree] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tree.work())) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = entries();

  // Killed by the file-size limit part way through the page.
  ::signal(SIGXFSZ, SIG_DFL);
  // The limit is far below the page of a bulletin of over 1 MiB, so the kill comes in the middle
  // of writing. The default action set above is inherited by the program; if the signal were
  // ignored, the write would fail instead, which is the next case. exec puts the viewer in the
  // shell's place, so the status is its own death: 128 plus the signal's number.
  const RunResult killed = tree.Run(
      "/bin/sh",
      {"-c", "ulimit -f 64; exec " VESTRAN_VIEW_BIN " --html --output page.html BIG.ASC"}, env);
  EXPECT_EQ(killed.status, 128 + SIGXFSZ) << killed.err;
  EXPECT_EQ(tree.Read("page.html"), page);
  EXPECT_EQ(entries(), before);

  {
    // The same limit, its signal ignored: the write fails.
    FileSizeLimit limit(64 * 1024);
    const RunResult failed =
        tree.Run(VESTRAN_VIEW_BIN, {"--html", "--output", "page.html", "BIG.ASC"}, env);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err,
              "vestran-view: cannot write page.html: File too large (the page there stays as it "
              "was)\n");
  }
  EXPECT_EQ(tree.Read("page.html"), page);
  EXPECT_EQ(entries(), before);

  // Never over a bulletin it is made of; never in a missing directory.
  const RunResult over =
      tree.Run(VESTRAN_VIEW_BIN, {"--html", "--output", "./NEWS.ASC", "BIG.ASC", "NEWS.ASC"}, env);
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err, "vestran-view: --output ./NEWS.ASC is NEWS.ASC, which the page is made of\n");
  EXPECT_EQ(tree.Read("NEWS.ASC"), "|12News\r\n");
  const RunResult nowhere =
      tree.Run(VESTRAN_VIEW_BIN, {"--html", "--output", "none/page.html", "NEWS.ASC"}, env);
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err, "vestran-view: cannot create none/page.html: No such file or directory\n");
  EXPECT_EQ(entries(), before);
}

// The viewer reads in blocks: a bulletin 16 times as long takes no more
// memory, as text or as a page, and a file too long for a dump is refused
// from its size, unread.
TEST(ViewE2eTest, MemoryDoesNotGrowWithTheFile) {
  Tree tree;
  // An ASSERT inside the lambda leaves just the lambda, so the calls are wrapped in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. Blocks are written whole, so a file may end
  // slightly above the size asked for.
  auto write_bulletin = [&tree](const std::string& name, size_t size) {
    const int fd = ::open(tree.Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string block;
    while (block.size() < (1 << 16)) {
      // Each round holds a screen with a caller's code and one without, so the page is made of
      // notes and kept screens in turn, and both ways through the program meet the large file.
      block += "|15Screen |12of %RN|07 news " + std::string(70, 'x') + "\r\n%CL|14Kept\r\n%CL";
    }
    for (size_t done = 0; done < size; done += block.size()) {
      ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    }
    ::close(fd);
  };
  ASSERT_NO_FATAL_FAILURE(write_bulletin("SMALL.ASC", 1 << 20));
  ASSERT_NO_FATAL_FAILURE(write_bulletin("LARGE.ASC", 16 << 20));
  // The first index is the file, small or large; the second is the kind of output, 0 for text and
  // 1 for the page.
  long peaks[2][2] = {};
  const char* files[2] = {"SMALL.ASC", "LARGE.ASC"};
  for (int f = 0; f < 2; ++f) {
    // The text goes to /dev/null and the page to a file, so that this process does not take in
    // many megabytes of output, which would raise the peak of the programs it starts later.
    const RunResult text = tree.Run(
        "/bin/sh", {"-c", std::string("exec " VESTRAN_VIEW_BIN " ") + files[f] + " >/dev/null"});
    EXPECT_EQ(text.status, 0) << text.err;
    const RunResult page =
        tree.Run(VESTRAN_VIEW_BIN, {"--html", "--output", "page.html", files[f]});
    EXPECT_EQ(page.status, 0) << page.err;
    peaks[f][0] = text.peak_kbytes;
    peaks[f][1] = page.peak_kbytes;
  }
  const int fd = ::open(tree.Path("HUGE.DMP").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate makes a file of 1 GiB without writing it, so it needs next to no disk space, while a
  // viewer that read it into memory would be far over the limit checked at the end.
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
  ::close(fd);
  const RunResult dump = tree.Run(VESTRAN_VIEW_BIN, {"--screen", "HUGE.DMP"});
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(
      dump.err,
      "vestran-view: HUGE.DMP is not a screen dump: it holds 1073741824 bytes, a dump 4002\n");
  // Read last: the programs start as copies of this process.
  // A page of the large file has every kept screen and a note for each other.
  const std::string page = tree.Read("page.html");
  EXPECT_GT(page.size(), size_t{16} << 20);
  EXPECT_EQ(page.find("%RN"), std::string::npos);
  // The skip comes after the checks of output and status, so a sanitized build still runs those
  // and leaves out just the memory limits.
  if (kSanitized) GTEST_SKIP() << "the sanitizer's peak resident size means nothing";
  for (int kind = 0; kind < 2; ++kind) {
    // The large file is 15 MiB longer, and the peak may grow by 2 MiB: room for noise, but not for
    // keeping the file or the page in memory.
    EXPECT_LT(peaks[1][kind], peaks[0][kind] + 2048) << (kind == 0 ? "text" : "page");
  }
  EXPECT_LT(dump.peak_kbytes, 16 * 1024);
}

TEST(ViewE2eTest, HelpListsEveryOption) {
  Tree tree;
  const RunResult help = tree.Run(VESTRAN_VIEW_BIN, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: vestran-view", 0), 0u) << help.out;
  // The newline before an option and the blank after it tie the match to the start of a help line,
  // so a mention inside another option's description does not count.
  for (const char* option : {"\n--plain ", "\n--no-pause ", "\n--screen ", "\n--html ", "\n--bbs ",
                             "\n--output ", "\n--user ", "\n--  "}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace vestran::e2e
