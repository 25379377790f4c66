// vestran-view, run as a sysop runs it: on a bulletin, on a screen dump, on
// bad input.
#include <gtest/gtest.h>

#include <string>

#include "bbsdata/user_record.h"
#include "fixtures/later_release_files.h"
#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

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

TEST(ViewE2eTest, ColoursTheTextWithoutPlain) {
  Tree tree;
  tree.Write("NEWS.ASC", "|12News\r\n");
  const RunResult run = tree.Run(VESTRAN_VIEW_BIN, {"NEWS.ASC"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\x1b[0;91;40mNews\x1b[0m\n");
}

TEST(ViewE2eTest, BadInputIsAMessageAndStatus1) {
  Tree tree;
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
  for (const auto& c : cases) {
    const RunResult run = tree.Run(VESTRAN_VIEW_BIN, c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_NE(run.err.find("vestran-view: " + c.message), std::string::npos)
        << c.name << ": " << run.err;
  }
}

TEST(ViewE2eTest, ShowsAScreenDump) {
  Tree tree;
  std::string dump;
  for (int i = 0; i < 2000; ++i) dump += " \x07";
  dump[0] = 'V';
  dump[1] = '\x1E';  // yellow on blue
  dump += '\x01';
  dump += '\x01';
  tree.Write("SCREEN.DMP", dump);
  const RunResult run = tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--screen", "SCREEN.DMP"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected = "V" + std::string(79, ' ') + "\n";
  for (int row = 2; row <= 25; ++row) expected += std::string(80, ' ') + "\n";
  EXPECT_EQ(run.out, expected);

  const RunResult coloured = tree.Run(VESTRAN_VIEW_BIN, {"--screen", "SCREEN.DMP"});
  EXPECT_EQ(coloured.out.substr(0, 12), "\x1b[0;93;44mV\x1b");
}

TEST(ViewE2eTest, WritesAWebPageOfABulletinAndOfADump) {
  Tree tree;
  tree.Write("NEWS.ASC", "|12News%CL|14<more>\r\n");
  const RunResult page = tree.Run(VESTRAN_VIEW_BIN, {"--html", "NEWS.ASC"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.out.find("<pre class=\"screen\">\n<span class=\"f12 b0\">News</span>\n</pre>\n"
                          "<pre class=\"screen\">\n<span class=\"f14 b0\">&lt;more&gt;</span>\n"
                          "</pre>\n</body></html>\n"),
            std::string::npos)
      << page.out;

  std::string dump;
  for (int i = 0; i < 2000; ++i) dump += " \x07";
  dump[0] = 'Z';
  dump[1] = '\x9E';  // blinking yellow on blue
  dump += "\x01\x01";
  tree.Write("SCREEN.DMP", dump);
  const RunResult screen = tree.Run(VESTRAN_VIEW_BIN, {"--screen", "SCREEN.DMP", "--html"});
  EXPECT_EQ(screen.status, 0) << screen.err;
  EXPECT_NE(screen.out.find("<pre class=\"screen\">\n<span class=\"f14 b1 k\">Z</span>"),
            std::string::npos)
      << screen.out;
}

// On a terminal each pause waits for a key; the end of the input (like
// Esc or Ctrl-C) ends the display there.  The keys come from a pipe here.
TEST(ViewE2eTest, OnATerminalAPauseWaitsForAKey) {
  Tree tree;
  tree.Write("PAUSE.ASC", "A%PAB%PAC\r\n");
  const std::string prompt = "\x1b[0;90;40m(pause: a key goes on, Esc ends)\x1b[0m\r\x1b[K";
  const RunResult run =
      tree.RunOnTerminal("/bin/sh", {"-c", "printf x | exec " VESTRAN_VIEW_BIN " PAUSE.ASC"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\x1b[0;37;40mA\x1b[0m\r\n" + prompt + "\x1b[0;37;40mB\x1b[0m\r\n" + prompt);

  // --plain sends no escape there either, not even for a clear.
  tree.Write("CLEAR.ASC", "A%CL%PAB\r\n");
  const RunResult plain = tree.RunOnTerminal(
      "/bin/sh", {"-c", "printf x | exec " VESTRAN_VIEW_BIN " --plain CLEAR.ASC"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out,
            "A\r\n(pause: a key goes on, Esc ends)\r" + std::string(32, ' ') + "\rB\r\n");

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
  tree.Write("C:\\RG\\DATA\\Users.dat", EncodeUserFile({UserRecord(), ann, joe}));
  tree.Write("INFO.ASC", "Hi %RN (%SL), %CR credits, %TC calls\r\n");

  const RunResult run =
      tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--user", "Joe Caller", "C:\\RG\\", "INFO.ASC"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Hi JOE CALLER (30), 1250 credits, %TC calls\n");

  const RunResult nobody =
      tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--user", "Bob", "C:\\RG\\", "INFO.ASC"});
  EXPECT_EQ(nobody.status, 1);
  EXPECT_EQ(nobody.out, "");
  EXPECT_EQ(nobody.err, "vestran-view: no user named Bob in C:\\RG\\DATA\\Users.dat\n");

  const RunResult no_bbs =
      tree.Run(VESTRAN_VIEW_BIN, {"--plain", "--user", "Joe", "C:\\NONE\\", "INFO.ASC"});
  EXPECT_EQ(no_bbs.status, 1);
  EXPECT_EQ(no_bbs.out, "");
  EXPECT_EQ(no_bbs.err, "vestran-view: Runtime error 3 at open C:\\NONE\\Renegade.dat.\n");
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

}  // namespace
}  // namespace vestran::e2e
