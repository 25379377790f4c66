// Every way a run stops at start-up: the error boxes (exit code, the box on
// standard error as plain lines, the log entry, the screen) and the run-time
// errors (exit code, the report, the log as it was left).
#include <gtest/gtest.h>

#include <functional>

#include "console/status_screen.h"
#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

// DOS name, as vestran spells it in its messages. The standard tree's log starts empty, which is
// why the tests below can compare the whole file and not just its tail.
constexpr char kSysopLog[] = "C:\\RG\\LOGS\\Sysop.log";
constexpr char kBulletin[] = "C:\\RG\\TEXT\\BULL1.ASC";
// Head of an error entry, 40 bytes, without a colour code. The date is a literal because the
// harness's run has a fixed date; the time varies and is checked by shape only. The blank after
// \xE1 also ends the hex escape, so a letter from A to F must not follow it directly.
constexpr char kEntryHead[] = "[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ ";
// Head of a normal run's first log line: 43 bytes, then 8 of time and 2 of line end, which gives
// the 53 bytes checked in IoErrorTest.
constexpr char kStartHead[] = "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ ";

// One line of an error box. Rows count from 1, as on the screen. Trailing blanks in the text are
// significant: they overwrite both the character and the colour of the cells below them.
struct BoxLine {
  int row;
  std::string text;
};
using Box = std::vector<BoxLine>;

const Box kMissingRenegadeBox = {{9, "Renegade.dat file is missing"},
                                 {10, "are you sure you specified the "},
                                 {11, "proper path to where its"},
                                 {12, "located?.                "}};
// The same lines for standard error, trailing blanks included. It ends with a newline because the
// line for the sysop follows directly.
const char kMissingRenegadeErr[] =
    "Renegade.dat file is missing\nare you sure you specified the \n"
    "proper path to where its\nlocated?.                \n";

// Row 12 is left out on purpose: the box writes nothing there, so the status screen shows through.
// On standard error the same gap is an empty line.
const Box kNoCommandLineBox = {{9, "Command line Error"},
                               {10, "You must specify a command line"},
                               {11, "for this program to work"},
                               {13, "Incase of difficulty check"},
                               {14, "VESTRAN.DOC for details on the"},
                               {15, "command line."}};
const char kNoCommandLineErr[] =
    "Command line Error\nYou must specify a command line\nfor this program to work\n\n"
    "Incase of difficulty check\nVESTRAN.DOC for details on the\ncommand line.\n";

const Box kMissingTemplateBox = {{9, "FILE MISSING ERROR"},
                                 {10, "VESTRAN.TPL missing "},
                                 {11, "please make sure this file"},
                                 {12, "is in the same directory as"},
                                 {13, "VESTRAN.EXE is in"}};
const char kMissingTemplateErr[] =
    "FILE MISSING ERROR\nVESTRAN.TPL missing \nplease make sure this file\n"
    "is in the same directory as\nVESTRAN.EXE is in\n";

// The status screen with a box's lines in white on black from column 36.
std::string ScreenWithBox(const Box& box) {
  // The image is 80 cells to a row, two bytes to a cell: the character, then its attribute.
  // Everything the box does not write keeps the status screen's bytes.
  const ScreenImage& status = StatusScreen();
  std::string image(status.begin(), status.end());
  for (const BoxLine& line : box) {
    for (size_t i = 0; i < line.text.size(); ++i) {
      // Row 9, first character: (9 - 1) * 80 + 35 = cell 675, so bytes 1350 and 1351. Nothing
      // wraps or clips here: a text of more than 45 characters would run on into the next row.
      const size_t cell = static_cast<size_t>((line.row - 1) * 80 + 35) + i;
      image[cell * 2] = line.text[i];
      image[cell * 2 + 1] = static_cast<char>(Attribute(kWhite, kBlack));
    }
  }
  return image;
}

// An error entry: the head with the first error line, then the time alone
// on the last line.
void ExpectErrorEntry(const std::string& log, const std::string& error_line) {
  const std::string first = kEntryHead + error_line + "\r\n";
  // The 10 bytes are the 8 of the time and the final CR LF. A fatal check, since substr throws
  // when its start is past the end. It leaves only this helper; the calling test goes on with its
  // other checks.
  ASSERT_EQ(log.size(), first.size() + 10) << log;
  EXPECT_EQ(log.substr(0, first.size()), first);
  EXPECT_TRUE(IsTimeStamp(log.substr(first.size(), 8))) << log;
  EXPECT_EQ(log.substr(first.size() + 8), "\r\n");
}

// Puts a Renegade.dat in the work folder. With fewer than three arguments its presence decides the
// outcome: without it the missing-file box, status 1 and no log entry; with it the command line
// box, status 64 and an entry. The unused map is there to fit BoxCase::prepare.
void WriteConfigHere(Tree& tree, std::map<std::string, std::string>&) {
  tree.Write("Renegade.dat", EncodeConfigFile(StandardConfig()));
}

struct BoxCase {
  const char* name;
  std::vector<std::string> args;
  // Runs on the finished standard tree and may change it or add environment variables for the run.
  // Null leaves both as they are.
  std::function<void(Tree&, std::map<std::string, std::string>&)> prepare;
  int status;
  // Points at one of the constants above, which outlive the copies of the case that the test
  // framework makes.
  const Box* box;
  const char* err;
  // The line for the sysop after the box ($C, $WORK, $ROOT: Tree::Expand).
  const char* line;
  const char* log_error;  // the entry's error line; null when the log stays untouched
};

// The box and the line for the sysop can name different causes: without arguments and without a
// Renegade.dat, the box speaks of the missing file while the line says there is no command line.
const BoxCase kBoxCases[] = {
    {"NoArguments",
     {},
     nullptr,
     1,
     &kMissingRenegadeBox,
     kMissingRenegadeErr,
     "vestran: no command line: $WORK: usage: vestran SWITCH... BASENAME BBSDIR; see man vestran\n",
     nullptr},
    {"OneArgument",
     {"-L"},
     nullptr,
     1,
     &kMissingRenegadeBox,
     kMissingRenegadeErr,
     "vestran: no command line: $WORK: usage: vestran SWITCH... BASENAME BBSDIR; see man vestran\n",
     nullptr},
    {"TwoArguments",
     {"-L", "BULL1"},
     nullptr,
     1,
     &kMissingRenegadeBox,
     kMissingRenegadeErr,
     "vestran: no command line: $WORK: usage: vestran SWITCH... BASENAME BBSDIR; see man vestran\n",
     nullptr},
    {"NoArgumentsRenegadeDatHere",
     {},
     WriteConfigHere,
     64,
     &kNoCommandLineBox,
     kNoCommandLineErr,
     "vestran: no command line: $WORK: usage: vestran SWITCH... BASENAME BBSDIR; see man vestran\n",
     ">> Error << - No command line specified"},
    {"OneArgumentRenegadeDatHere",
     {"-L"},
     WriteConfigHere,
     64,
     &kNoCommandLineBox,
     kNoCommandLineErr,
     "vestran: no command line: $WORK: usage: vestran SWITCH... BASENAME BBSDIR; see man vestran\n",
     ">> Error << - No command line specified"},
    {"TwoArgumentsRenegadeDatHere",
     {"-L", "BULL1"},
     WriteConfigHere,
     64,
     &kNoCommandLineBox,
     kNoCommandLineErr,
     "vestran: no command line: $WORK: usage: vestran SWITCH... BASENAME BBSDIR; see man vestran\n",
     ">> Error << - No command line specified"},
    {"RenegadeDatMissingFromBbsDirectory",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto&) {
       tree.Remove("C:\\RG\\Renegade.dat");
       // One in the current directory does not count with three arguments.
       tree.Write("Renegade.dat", EncodeConfigFile(StandardConfig()));
     },
     1,
     &kMissingRenegadeBox,
     kMissingRenegadeErr,
     "vestran: cannot read C:\\RG\\Renegade.dat: $C/RG/Renegade.dat: no file Renegade.dat in "
     "$C/RG\n",
     nullptr},
    {"BbsDirectoryWithoutBackslash",  // looks for C:\RGRenegade.dat
     {"-L", "BULL1", "C:\\RG"},
     nullptr,
     1,
     &kMissingRenegadeBox,
     kMissingRenegadeErr,
     "vestran: cannot read C:\\RGRenegade.dat: $C/RGRenegade.dat: BBSDIR has no closing "
     "backslash: give C:\\RG\\\n",
     nullptr},
    {"TemplateMissing",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto&) { tree.Remove("Vestran.tpl"); },
     78,
     &kMissingTemplateBox,
     kMissingTemplateErr,
     "vestran: cannot read Vestran.tpl: $WORK/Vestran.tpl: no file Vestran.tpl in $WORK; see man "
     "vestran\n",
     ">> Error << - Vestran.tpl not found"},
    {"DriveNotMapped",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree&, auto& env) { env["VESTRAN_DRIVE_C"] = ""; },
     1,
     &kMissingRenegadeBox,
     kMissingRenegadeErr,
     "vestran: cannot read C:\\RG\\Renegade.dat: C:\\RG\\Renegade.dat: VESTRAN_DRIVE_C is not "
     "set\n",
     nullptr},
    {"DriveMappedToAFolderWithoutTheTree",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto& env) {
       // The mapped folder exists but is empty, so the line must name RG as the missing part. In
       // the next case the mapped folder itself is missing and the line must name that instead.
       tree.MakeDir("elsewhere");
       env["VESTRAN_DRIVE_C"] = tree.Path("elsewhere");
     },
     1,
     &kMissingRenegadeBox,
     kMissingRenegadeErr,
     "vestran: cannot read C:\\RG\\Renegade.dat: $WORK/elsewhere/RG/Renegade.dat: no "
     "directory RG in $WORK/elsewhere\n",
     nullptr},
    {"DriveMappedToAMissingFolder",
     {"-L", "BULL1", "C:\\RG\\"},
     [](Tree& tree, auto& env) { env["VESTRAN_DRIVE_C"] = tree.root() + "/no-such-folder"; },
     1,
     &kMissingRenegadeBox,
     kMissingRenegadeErr,
     "vestran: cannot read C:\\RG\\Renegade.dat: $ROOT/no-such-folder/RG/Renegade.dat: "
     "VESTRAN_DRIVE_C is $ROOT/no-such-folder: no directory no-such-folder in $ROOT\n",
     nullptr},
};

// Found by the test framework through the argument's namespace, so it must stay beside BoxCase.
// Failures then show the case's name and not the struct's raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class BoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTest, ShowsTheBoxLogsTheEntryAndExits) {
  const BoxCase& c = GetParam();
  Tree tree;
  WriteStandardBbs(tree);
  std::map<std::string, std::string> env;
  // Must follow WriteStandardBbs, as the cases remove or replace files it wrote. Calling an empty
  // std::function would throw, hence the test for null.
  if (c.prepare) c.prepare(tree, env);

  RunResult run = tree.RunVestran(c.args, env);

  EXPECT_EQ(run.status, c.status);
  // Only the sysop's line holds placeholders; the box text is compared as it stands. The whole
  // stream is compared, so extra output fails too.
  EXPECT_EQ(run.err, c.err + tree.Expand(c.line));
  EXPECT_EQ(run.out, "");
  if (c.log_error != nullptr) {
    ExpectErrorEntry(tree.Read(kSysopLog), c.log_error);
  } else {
    EXPECT_EQ(tree.Read(kSysopLog), "");
  }
  EXPECT_FALSE(tree.Exists(kBulletin));
  // 80 * 25 cells of two bytes make 4000; the two bytes after them are left out of the screen
  // comparison below.
  ASSERT_EQ(run.dump.size(), 4002u);
  EXPECT_EQ(run.dump.substr(0, 4000), ScreenWithBox(*c.box));
  EXPECT_EQ(run.cursor_column(), 1);
  EXPECT_EQ(run.cursor_row(), 24);
}

// The names become part of the test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Startup, BoxTest, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IoCase {
  const char* name;
  // Called without a test for null, so each case must supply one.
  std::function<void(Tree&)> prepare;
  // Equal to the number in the report's "Runtime error" line.
  int status;
  // The report and the line for the sysop ($C: Tree::Expand).
  const char* err;
  // True where the run fails after opening the log, as when the bulletin cannot be created. A
  // failure on Renegade.dat or History.Dat comes earlier and leaves the log empty.
  bool start_line_logged;
};

// Unlike a missing Renegade.dat, which brings up a box, one that is present but too short ends in
// a run-time error, as do faults in the files read or written after it.
const IoCase kIoCases[] = {
    {"RenegadeDatOneByteShort",
     [](Tree& tree) {
       std::string config = EncodeConfigFile(StandardConfig());
       // One byte less than a whole record: 9471 becomes the 9470 that the report states.
       config.pop_back();
       tree.Write("C:\\RG\\Renegade.dat", config);
     },
     100,
     "Runtime error 100 at read C:\\RG\\Renegade.dat.\n"
     "vestran: cannot read C:\\RG\\Renegade.dat: $C/RG/Renegade.dat: disk read error, or a read "
     "past the end (the file is 9470 bytes)\n",
     false},
    {"HistoryMissing", [](Tree& tree) { tree.Remove("C:\\RG\\DATA\\History.Dat"); }, 2,
     "Runtime error 2 at open C:\\RG\\DATA\\History.Dat.\n"
     "vestran: cannot open C:\\RG\\DATA\\History.Dat: $C/RG/DATA/History.Dat: no file History.Dat "
     "in $C/RG/DATA\n",
     false},
    {"HistoryWithoutAWholeRecord",
     [](Tree& tree) { tree.Write("C:\\RG\\DATA\\History.Dat", std::string(44, '\0')); }, 100,
     "Runtime error 100 at read C:\\RG\\DATA\\History.Dat.\n"
     "vestran: cannot read C:\\RG\\DATA\\History.Dat: $C/RG/DATA/History.Dat: disk read error, or "
     "a read past the end (the file is 44 bytes)\n",
     false},
    {"SysopLogMissing", [](Tree& tree) { tree.Remove(kSysopLog); }, 2,
     "Runtime error 2 at append C:\\RG\\LOGS\\Sysop.log.\n"
     "vestran: cannot append C:\\RG\\LOGS\\Sysop.log: $C/RG/LOGS/Sysop.log: no file Sysop.log in "
     "$C/RG/LOGS\n",
     false},
    {"TextPathNamesNoDirectory", [](Tree& tree) { tree.Remove("C:\\RG\\TEXT"); }, 3,
     "Runtime error 3 at create C:\\RG\\TEXT\\BULL1.ASC.\n"
     "vestran: cannot create C:\\RG\\TEXT\\BULL1.ASC: $C/RG/TEXT/BULL1.ASC: no directory TEXT in "
     "$C/RG\n",
     true},
    {"DataPathOnAnUnmappedDrive",
     [](Tree& tree) {
       // The configuration itself is valid and is read from C:. The run fails only at the first
       // file looked for under the data path, with error 3 (path) and not 2 (file).
       ConfigRecord config = StandardConfig();
       config.SetDataPath("D:\\DATA\\");
       tree.Write("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
     },
     3,
     "Runtime error 3 at open D:\\DATA\\History.Dat.\n"
     "vestran: cannot open D:\\DATA\\History.Dat: D:\\DATA\\History.Dat: VESTRAN_DRIVE_D is not "
     "set\n",
     false},
};

void PrintTo(const IoCase& c, std::ostream* os) { *os << c.name; }

class IoErrorTest : public ::testing::TestWithParam<IoCase> {};

TEST_P(IoErrorTest, StopsWithTheRuntimeError) {
  const IoCase& c = GetParam();
  Tree tree;
  WriteStandardBbs(tree);
  c.prepare(tree);
  // The log belongs to the BBS: a missing one is reported, never created.
  const bool log_existed = tree.Exists(kSysopLog);

  RunResult run = tree.RunVestran({"-L", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, tree.Expand(c.err));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(tree.Exists(kSysopLog), log_existed);
  // Gives an empty string for a log that does not exist, so SysopLogMissing passes the same check
  // as the cases with an untouched log.
  const std::string log = tree.Read(kSysopLog);
  if (c.start_line_logged) {
    // The start line, complete, and nothing after it.
    ASSERT_EQ(log.size(), 53u) << log;
    EXPECT_EQ(log.substr(0, 43), kStartHead);
    EXPECT_TRUE(IsTimeStamp(log.substr(43, 8)));
    EXPECT_EQ(log.substr(51), "\r\n");
  } else {
    EXPECT_EQ(log, "");
  }
  EXPECT_FALSE(tree.Exists(kBulletin));
  // The status screen stays as it was shown, without a box.
  ASSERT_EQ(run.dump.size(), 4002u);
  const ScreenImage& status = StatusScreen();
  EXPECT_EQ(run.dump.substr(0, 4000), std::string(status.begin(), status.end()));
}

INSTANTIATE_TEST_SUITE_P(Startup, IoErrorTest, ::testing::ValuesIn(kIoCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vestran::e2e
