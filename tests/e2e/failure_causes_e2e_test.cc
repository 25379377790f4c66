// The mistakes a new sysop makes, run by the built program: the box or the
// run-time error report stays exactly as it is, and exactly one line
// follows it on standard error, "vestran: WHAT FAILED: LINUX PATH: CAUSE",
// with the cause found by looking at the tree.  On a terminal that line
// comes below the final screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

// The spaces before the line ends are part of the text, because standard error is compared byte
// for byte.
constexpr char kMissingRenegadeBox[] =
    "Renegade.dat file is missing\nare you sure you specified the \n"
    "proper path to where its\nlocated?.                \n";
constexpr char kNoCommandLineBox[] =
    "Command line Error\nYou must specify a command line\nfor this program to work\n\n"
    "Incase of difficulty check\nVESTRAN.DOC for details on the\ncommand line.\n";

// One mistake and what it must produce. The test builds the standard tree, lets `prepare` spoil
// it, runs `args`, and expects standard error to be `specified` followed by the expanded `line`.
struct CauseCase {
  const char* name;
  std::vector<std::string> args;
  // Null when the arguments alone are the mistake. The map goes to the run as its extra
  // environment, where an empty value unsets the variable.
  std::function<void(Tree&, std::map<std::string, std::string>&)> prepare;
  // For a run-time error the same number as in the report; a box ends with 1 or 0, depending on
  // the case.
  int status;
  const char* specified;  // the box or the report, as it has always been
  const char* line;       // the one line after it ($C, $WORK: Tree::Expand)
};

// Replaces the tree's Renegade.dat with the standard configuration after `change`, so a case
// differs from a working BBS in just the field it touches.
void WriteConfig(Tree& tree, const std::function<void(ConfigRecord&)>& change) {
  ConfigRecord config = StandardConfig();
  change(config);
  tree.Write("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
}

const CauseCase kCases[] = {
    {"BbsDirectoryThatDoesNotExist",
     {"-L", "BULL1", "C:\\BBS\\"},
     nullptr,
     1,
     kMissingRenegadeBox,
     "vestran: cannot read C:\\BBS\\Renegade.dat: $C/BBS/Renegade.dat: no directory BBS in $C\n"},
    {"BbsDirectoryWithoutClosingBackslash",
     {"-L", "BULL1", "C:\\RG"},
     nullptr,
     1,
     kMissingRenegadeBox,
     "vestran: cannot read C:\\RGRenegade.dat: $C/RGRenegade.dat: BBSDIR has no closing "
     "backslash: give C:\\RG\\\n"},
    {"DriveVariableNotSet",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree&, auto& env) { env["VESTRAN_DRIVE_C"] = ""; },
     1,
     kMissingRenegadeBox,
     "vestran: cannot read C:\\RG\\Renegade.dat: C:\\RG\\Renegade.dat: VESTRAN_DRIVE_C is not "
     "set\n"},
    {"EmptyDataPath",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto&) { WriteConfig(tree, [](ConfigRecord& c) { c.SetDataPath(""); }); },
     2,
     "Runtime error 2 at open History.Dat.\n",
     "vestran: cannot open History.Dat: $WORK/History.Dat: DataPath in Renegade.dat is empty\n"},
    {"EmptyLogsPath",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto&) { WriteConfig(tree, [](ConfigRecord& c) { c.SetLogsPath(""); }); },
     2,
     "Runtime error 2 at append Sysop.log.\n",
     "vestran: cannot append Sysop.log: $WORK/Sysop.log: LogsPath in Renegade.dat is empty\n"},
    {"DirectoryWhereAFileBelongs",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto&) {
       // The file has to go first: a directory cannot take a name that is in use.
       tree.Remove("C:\\RG\\DATA\\History.Dat");
       tree.MakeDir("C:\\RG\\DATA\\History.Dat");
     },
     5,
     "Runtime error 5 at open C:\\RG\\DATA\\History.Dat.\n",
     "vestran: cannot open C:\\RG\\DATA\\History.Dat: $C/RG/DATA/History.Dat: a directory, not a "
     "file\n"},
    {"FileWhereADirectoryBelongs",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto&) {
       // With a file in the middle of the path, creating BULL1.ASC gives error 3; a directory in
       // the place of the file itself gives error 5, as in the case above.
       tree.Remove("C:\\RG\\TEXT");
       tree.Write("C:\\RG\\TEXT", "not a directory");
     },
     3,
     "Runtime error 3 at create C:\\RG\\TEXT\\BULL1.ASC.\n",
     "vestran: cannot create C:\\RG\\TEXT\\BULL1.ASC: $C/RG/TEXT/BULL1.ASC: $C/RG/TEXT is a file, "
     "not a directory\n"},
    // Each box of a file the run needs ends it with 78, the status of a
    // configuration to mend.  A bulletin job's box ends the run before
    // tonight's bulletin is complete, which a last line says.
    {"SettingsFileMissing",
     {"-R", "BULL1", "C:\\RG\\"},
     nullptr,
     78,
     "SETUP ERROR       \nPlease Run the setup program to\nsetup this function *RANDOM BONUS*\n",
     "vestran: cannot read RandUset.Dat: $WORK/RandUset.Dat: no file RandUset.Dat in $WORK; run "
     "vestran-setup to make it; see man vestran\n"
     "vestran: C:\\RG\\TEXT\\BULL1.ASC not made: $C/RG/TEXT/BULL1.ASC: the run ended before "
     "tonight's bulletin was complete\n"},
    {"RankingTableMissing",
     {"-M", "BULL1", "C:\\RG\\"},
     nullptr,
     78,
     "Error 105 - Program File\nError, Please run the\nsetup program to setup\nthe Plevorin.\n",
     "vestran: cannot read Plevorin.Cfg: $WORK/Plevorin.Cfg: no file Plevorin.Cfg in $WORK; run "
     "vestran-setup to make it; see man vestran\n"},
    {"NetworkListMissing",
     {"-F", "BULL1", "C:\\RG\\"},
     nullptr,
     78,
     "SETUP ERROR\nPleae run the setup program to\nsetup this function *FD IN/OUTBOUND MAIL\n",
     "vestran: cannot read Fdnet.dat: $WORK/Fdnet.dat: no file Fdnet.dat in $WORK; run "
     "vestran-setup to make it; see man vestran\n"
     "vestran: C:\\RG\\TEXT\\BULL1.ASC not made: $C/RG/TEXT/BULL1.ASC: the run ended before "
     "tonight's bulletin was complete\n"},
    {"ThoughtFileMissing",
     {"-Q", "BULL1", "C:\\RG\\"},
     nullptr,
     78,
     "FILE MISSING ERROR\nplease make sure the VESTRAN.DAT\nfile is in the same directory\n"
     "as your VESTRAN program   \n",
     "vestran: cannot read Vestran.dat: $WORK/Vestran.dat: no file Vestran.dat in $WORK; see man "
     "vestran\n"
     "vestran: C:\\RG\\TEXT\\BULL1.ASC not made: $C/RG/TEXT/BULL1.ASC: the run ended before "
     "tonight's bulletin was complete\n"},
    {"TemplateMissing",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto&) { tree.Remove("Vestran.tpl"); },
     78,
     "FILE MISSING ERROR\nVESTRAN.TPL missing \nplease make sure this file\n"
     "is in the same directory as\nVESTRAN.EXE is in\n",
     "vestran: cannot read Vestran.tpl: $WORK/Vestran.tpl: no file Vestran.tpl in $WORK; see man "
     "vestran\n"},
    // Too few arguments: a command line to mend.
    {"NoCommandLine",
     {},
     [](Tree& tree, auto&) { tree.Write("Renegade.dat", EncodeConfigFile(StandardConfig())); },
     64,
     kNoCommandLineBox,
     "vestran: no command line: $WORK: usage: vestran SWITCH... BASENAME BBSDIR; see man "
     "vestran\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CauseCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

class FailureCauseTest : public ::testing::TestWithParam<CauseCase> {};

TEST_P(FailureCauseTest, TheSpecifiedTextThenExactlyOneLine) {
  const CauseCase& c = GetParam();
  Tree tree;
  WriteStandardBbs(tree);
  std::map<std::string, std::string> env;
  // Calling an empty std::function throws, hence the check.
  if (c.prepare) c.prepare(tree, env);

  RunResult run = tree.RunVestran(c.args, env);

  EXPECT_EQ(run.status, c.status);
  // Comparing the whole stream proves both that the box or report is unchanged and that just one
  // line follows. Only `line` is expanded.
  EXPECT_EQ(run.err, c.specified + tree.Expand(c.line));
}

INSTANTIATE_TEST_SUITE_P(Causes, FailureCauseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Run as another account (nobody) on a tree of root's: the data directory
// that it may not enter is named with its owner and mode.
TEST(FailureCauseE2eTest, MissingPermissionNamesWhoseOnWhat) {
  // Root is needed to switch accounts, and it also makes root the owner that the expected message
  // names.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another account";
  Tree tree;
  WriteStandardBbs(tree);
  // The other account must pass through this folder and create the screen dump in it. With this
  // and the work folder open, DATA is left as the directory that refuses entry.
  ASSERT_EQ(::chmod(tree.root().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(tree.work().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(tree.Path("C:\\RG\\DATA").c_str(), 0700), 0);

  // Root itself would pass the mode check, so the program runs under another uid with no
  // supplementary groups. Both the shell and setpriv replace themselves by exec, so the status is
  // the program's own. The single quotes keep the shell from taking the backslashes.
  RunResult run =
      tree.Run("/bin/sh", {"-c", "exec setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                     std::string(VESTRAN_BIN) + " -L BULL1 'C:\\RG\\'"});

  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err, tree.Expand("Runtime error 5 at open C:\\RG\\DATA\\History.Dat.\n"
                                 "vestran: cannot open C:\\RG\\DATA\\History.Dat: "
                                 "$C/RG/DATA/History.Dat: no permission for nobody to enter "
                                 "$C/RG/DATA (owner root, group root, mode 0700)\n"));
}

// On a terminal the box is drawn, not written as lines: the line comes
// after the final screen, on the row below it.
TEST(FailureCauseE2eTest, OnATerminalTheLineComesBelowTheScreen) {
  Tree tree;
  WriteStandardBbs(tree);
  RunResult run = tree.RunOnTerminal(VESTRAN_BIN, {"-L", "BULL1", "C:\\BBS\\"});

  EXPECT_EQ(run.status, 1);
  // No line end here: the terminal sends it as CR LF, which is checked separately below.
  const std::string line = tree.Expand(
      "vestran: cannot read C:\\BBS\\Renegade.dat: $C/BBS/Renegade.dat: no directory BBS in $C");
  const size_t at = run.out.find(line);
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(line, at + 1), std::string::npos) << "written more than once";
  // Searching backwards from the line finds the last move to row 25, the bottom row of the
  // terminal, so a line end written after it scrolls the screen up and leaves a free row below.
  const size_t below = run.out.rfind("\x1b[25;1H", at);
  ASSERT_NE(below, std::string::npos) << "the cursor is not moved below the screen";
  // If no reset comes before the line, rfind gives npos, the largest size_t, and this fails too.
  EXPECT_GT(below, run.out.rfind("\x1b[0m", at)) << "moved before the colours are reset";
  // The move sequence is 7 bytes long; what lies between it and the line may be empty or hold only
  // CR and LF.
  EXPECT_EQ(run.out.substr(below + 7, at - below - 7).find_first_not_of("\r\n"), std::string::npos)
      << "only a line end between the move and the line";
  // Nothing may follow the line, such as a clearing of the screen that would wipe it out.
  EXPECT_EQ(run.out.substr(at + line.size()), "\r\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace vestran::e2e
