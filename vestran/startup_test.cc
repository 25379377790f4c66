#include "vestran/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

#include "console/status_screen.h"
#include "dosnames/diagnosis.h"
#include "tests/testing/fake_bbs.h"
#include "tests/testing/status_screen_pictures.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::kBbsDir;

const std::string kBlock = "\xFE";
const std::string kStartLine = "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ 09:05:03\r\n";
const std::string kCompletion = kBlock + " VESTRAN 1.8\xE1    Operation Complete!\r\n";
// The log line of -I, the job that reads no BBS data.
const std::string kAccountInfoLine = kBlock + " User Information Generated!\r\n";
const std::string kSwitches = "the switches are -L -S -Q -I -R -M -BK -B -F";

std::vector<std::string> Args(std::initializer_list<const char*> list) {
  return std::vector<std::string>(list.begin(), list.end());
}

TEST(SplitCommandLineTest, FillsSlotsBaseNameAndDirectory) {
  struct Case {
    int count;
    std::string base_name;
    std::string directory;
    int filled_slots;
  };
  const Case cases[] = {
      {3, "a2", "a3", 3},    {9, "a8", "a9", 9},    {10, "a9", "a10", 9},
      {11, "a10", "a11", 9}, {12, "a10", "a11", 9}, {15, "a10", "a11", 9},
  };
  for (const Case& c : cases) {
    FakeBbs bbs;
    RunContext ctx(bbs.platform);
    std::vector<std::string> args;
    for (int i = 1; i <= c.count; ++i) args.push_back("a" + std::to_string(i));
    SplitCommandLine(args, ctx);
    EXPECT_EQ(ctx.base_name, c.base_name) << c.count;
    EXPECT_EQ(ctx.bbs_directory, c.directory) << c.count;
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(ctx.option_slots[k], k < c.filled_slots ? "a" + std::to_string(k + 1) : "")
          << c.count << " slot " << k + 1;
    }
  }
}

// A job table whose jobs record their order.
std::vector<std::string>* g_ran = nullptr;
template <int N>
void Record(RunContext&) {
  g_ran->push_back(std::to_string(N));
}
const std::array<JobEntry, 9> kRecordingTable = {{
    {"-L", "-l", Record<1>},
    {"-S", "-s", Record<2>},
    {"-Q", "-q", Record<3>},
    {"-I", "-i", Record<4>},
    {"-R", "-r", Record<5>},
    {"-M", "-m", Record<6>},
    {"-BK", "-bk", Record<7>},
    {"-B", "-b", Record<8>},
    {"-F", "-f", Record<9>},
}};

TEST(DispatchTest, UpperCasePassThenLowerCaseInSlotOrder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {{"-l", "-S", "B", "C:\\RG\\"}, {"2", "1"}},
      {{"-f", "-F", "B", "C:\\RG\\"}, {"9", "9"}},
      {{"-L", "-L", "B", "C:\\RG\\"}, {"1", "1"}},
      {{"-BK", "-B", "-bk", "B", "C:\\RG\\"}, {"7", "8", "7"}},
      {{"-Bk", "-bK", "-x", "-i", "B", "C:\\RG\\"}, {"4"}},
      // The base name stands in a slot too and runs its job.
      {{"-I", "-S", "C:\\RG\\"}, {"4", "2"}},
      // Beyond nine arguments only the first nine are slots.
      {{"x", "x", "x", "x", "x", "x", "x", "x", "-S", "B", "C:\\RG\\", "-L"}, {"2"}},
  };
  for (const Case& c : cases) {
    FakeBbs bbs;
    std::vector<std::string> ran;
    g_ran = &ran;
    EXPECT_EQ(RunVestran(c.args, bbs.platform, kRecordingTable), 0);
    EXPECT_EQ(ran, c.ran) << ::testing::PrintToString(c.args);
  }
  g_ran = nullptr;
}

// Start-up empties the bulletin and logs the start; the end logs the
// completion and leaves a blank at the foot of the status screen.
TEST(StartupTest, RunLogsStartAndCompletionAndEmptiesBulletin) {
  FakeBbs bbs;
  bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.ASC", "old bulletin");
  std::vector<std::string> ran;
  g_ran = &ran;
  EXPECT_EQ(RunVestran(Args({"-I", "BULL1", "C:\\RG\\"}), bbs.platform, kRecordingTable), 0);
  g_ran = nullptr;
  EXPECT_EQ(ran, std::vector<std::string>{"4"});
  EXPECT_EQ(bbs.Log(), kStartLine + kCompletion);
  EXPECT_TRUE(bbs.fs.Exists("C:\\RG\\TEXT\\BULL1.ASC"));
  EXPECT_EQ(bbs.fs.Contents("C:\\RG\\TEXT\\BULL1.ASC"), "");
  const Screen& screen = bbs.console.screen();
  EXPECT_EQ(screen.cursor_column(), 2);
  EXPECT_EQ(screen.cursor_row(), 23);
  // The status screen, and the blank the run ends with in the colours it
  // found: light grey, as no job set any.
  EXPECT_TRUE(testing::ScreenShows(screen, testing::StatusPicture().WithCell(1, 23, " ", '7')));
  EXPECT_TRUE(bbs.tones.played.empty());
  EXPECT_EQ(bbs.streams.error, "");
}

std::string NotASwitch(const std::string& arg) {
  return "vestran: " + arg + " is not a switch, ignored; " + kSwitches + "\n";
}

// A command line with no job in its slots is refused from the arguments
// alone: no lock, no look at a directory, no file opened, nothing shown,
// logged or written; the line of each argument that is no switch, then the
// refusal's.
TEST(StartupTest, CommandLineWithoutAJobIsRefusedBeforeAnythingIsLookedAt) {
  const std::string no_job =
      "vestran: no switch asks for a job, so nothing was done; " + kSwitches + "\n";
  std::string nine_x;
  for (int i = 0; i < 9; ++i) nine_x += NotASwitch("x");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"-X", "BULL1", "C:\\RG\\"}, NotASwitch("-X") + no_job},
      // Switches are matched whole and in one case; control bytes are
      // shown as '?'.
      {{"-Bk", "-bK", "--L", "-L\x1B", "BULL1", "C:\\RG\\"},
       NotASwitch("-Bk") + NotASwitch("-bK") + NotASwitch("--L") + NotASwitch("-L?") + no_job},
      // A switch after the BBS directory is no job either.
      {{"x", "x", "x", "x", "x", "x", "x", "x", "x", "BULL1", "C:\\RG\\", "-L"},
       nine_x + NotASwitch("-L") + no_job},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    FakeBbs bbs;
    bbs.env.Set("VESTRAN_SCREEN_DUMP", "dump.bin");
    bbs.directories.root = true;
    bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.ASC", "old bulletin");
    EXPECT_EQ(RunVestran(c.args, bbs.platform), 64);
    EXPECT_EQ(bbs.streams.error, c.error);
    EXPECT_TRUE(bbs.locks.tried.empty());
    EXPECT_TRUE(bbs.directories.asked.empty());
    EXPECT_TRUE(bbs.fs.opens().empty());
    EXPECT_TRUE(bbs.fs.changes().empty());
    EXPECT_EQ(bbs.fs.Contents("C:\\RG\\TEXT\\BULL1.ASC"), "old bulletin");
    EXPECT_EQ(bbs.Log(), "");
    EXPECT_FALSE(bbs.fs.Exists("dump.bin"));
    EXPECT_TRUE(bbs.tones.played.empty());
    EXPECT_EQ(bbs.console.screen().Dump(), Screen().Dump());
    EXPECT_EQ(bbs.streams.output, "");
  }
}

// An argument that is no switch is passed over with its line, given after
// the run, and the run goes on with the jobs of the others.
TEST(StartupTest, ArgumentsThatAreNoSwitchGetALineAndTheRunGoesOn) {
  FakeBbs bbs;
  std::vector<std::string> ran;
  g_ran = &ran;
  EXPECT_EQ(RunVestran(Args({"-X", "-S", "/L", "-L", "B", kBbsDir}), bbs.platform, kRecordingTable),
            0);
  g_ran = nullptr;
  EXPECT_EQ(ran, (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(bbs.Log(), kStartLine + kCompletion);
  EXPECT_EQ(bbs.streams.error, NotASwitch("-X") + NotASwitch("/L"));
}

struct BoxExpectation {
  int exit_code;
  const testing::BoxPicture& box;
  std::string log;
  std::vector<ToneStep> sound;
};

void ExpectBox(FakeBbs& bbs, int status, const BoxExpectation& want) {
  EXPECT_EQ(status, want.exit_code);
  const Screen& screen = bbs.console.screen();
  EXPECT_TRUE(testing::ScreenShows(screen, want.box.screen));
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(bbs.Log(), want.log);
  if (want.sound.empty()) {
    EXPECT_TRUE(bbs.tones.played.empty());
  } else {
    ASSERT_EQ(bbs.tones.played.size(), 1u);
    ASSERT_EQ(bbs.tones.played[0].size(), want.sound.size());
    for (size_t i = 0; i < want.sound.size(); ++i) {
      EXPECT_EQ(bbs.tones.played[0][i].hertz, want.sound[i].hertz);
      EXPECT_EQ(bbs.tones.played[0][i].milliseconds, want.sound[i].milliseconds);
    }
  }
}

TEST(StartupTest, MissingRenegadeDatInBbsDirectory) {
  FakeBbs bbs;
  // Without its backslash the directory is joined straight to the name.
  int status = RunVestran(Args({"-L", "B", "C:\\RG"}), bbs.platform);
  ExpectBox(bbs, status, {1, testing::RenegadeDatBox(), "", kAlarmTone});
  EXPECT_EQ(
      bbs.streams.error,
      testing::RenegadeDatBox().mail +
          "vestran: cannot read C:\\RGRenegade.dat: C:\\RGRenegade.dat: BBSDIR has no closing "
          "backslash: give C:\\RG\\\n");
}

TEST(StartupTest, TooFewArgumentsWithoutRenegadeDat) {
  FakeBbs bbs;
  int status = RunVestran(Args({"-L", "B"}), bbs.platform);
  ExpectBox(bbs, status, {1, testing::RenegadeDatBox(), "", kErrorBeep});
}

TEST(StartupTest, TooFewArgumentsWithRenegadeDatLogsTheError) {
  for (int count = 0; count <= 2; ++count) {
    FakeBbs bbs;
    bbs.fs.AddFile("Renegade.dat", bbs.fs.Contents("C:\\RG\\Renegade.dat"));
    std::vector<std::string> args(static_cast<size_t>(count), "-L");
    int status = RunVestran(args, bbs.platform);
    ExpectBox(bbs, status,
              {64,
               testing::CommandLineBox(),
               "[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ >> Error << - No command line "
               "specified\r\n09:05:03\r\n",
               {}});
    EXPECT_EQ(bbs.streams.error,
              testing::CommandLineBox().mail +
                  "vestran: no command line: .: usage: vestran SWITCH... BASENAME BBSDIR; see man "
                  "vestran\n");
  }
}

TEST(StartupTest, MissingTemplateLogsTheErrorAndLeavesTheBulletinAlone) {
  FakeBbs bbs;
  bbs.fs.RemoveFile("Vestran.tpl");
  bbs.fs.AddFile("C:\\RG\\TEXT\\B.ASC", "kept");
  int status = RunVestran(Args({"-L", "B", kBbsDir}), bbs.platform);
  ExpectBox(bbs, status,
            {78, testing::TemplateBox(),
             "[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ >> Error << - Vestran.tpl not found\r\n"
             "09:05:03\r\n",
             kErrorBeep});
  EXPECT_EQ(bbs.fs.Contents("C:\\RG\\TEXT\\B.ASC"), "kept");
}

TEST(StartupTest, FailedFileOperationsEndWithTheirErrorNumber) {
  struct Case {
    const char* what;
    void (*break_it)(FakeBbs&);
    int code;
    const char* report;
    std::string log;
  };
  const Case cases[] = {
      {"short Renegade.dat",
       [](FakeBbs& b) {
         std::string bytes = b.fs.Contents("C:\\RG\\Renegade.dat");
         b.fs.AddFile("C:\\RG\\Renegade.dat", bytes.substr(0, bytes.size() - 1));
       },
       100,
       "Runtime error 100 at read C:\\RG\\Renegade.dat.\n"
       "vestran: cannot read C:\\RG\\Renegade.dat: C:\\RG\\Renegade.dat: disk read error\n",
       ""},
      {"missing History.Dat", [](FakeBbs& b) { b.fs.RemoveFile("C:\\RG\\DATA\\History.Dat"); }, 2,
       "Runtime error 2 at open C:\\RG\\DATA\\History.Dat.\n"
       "vestran: cannot open C:\\RG\\DATA\\History.Dat: C:\\RG\\DATA\\History.Dat: file not "
       "found\n",
       ""},
      {"empty History.Dat", [](FakeBbs& b) { b.fs.AddFile("C:\\RG\\DATA\\History.Dat", ""); }, 100,
       "Runtime error 100 at read C:\\RG\\DATA\\History.Dat.\n"
       "vestran: cannot read C:\\RG\\DATA\\History.Dat: C:\\RG\\DATA\\History.Dat: disk read "
       "error\n",
       ""},
      {"missing Sysop.log", [](FakeBbs& b) { b.fs.RemoveFile(testing::kSysopLog); }, 2,
       "Runtime error 2 at append C:\\RG\\LOGS\\Sysop.log.\n"
       "vestran: cannot append C:\\RG\\LOGS\\Sysop.log: C:\\RG\\LOGS\\Sysop.log: file not "
       "found\n",
       ""},
      {"full disk under the log", [](FakeBbs& b) { b.fs.LimitSize(testing::kSysopLog, 10); }, 101,
       // The log is cut back to where the start line began: no piece of it
       // is left for the BBS's next line to be glued to.
       "Runtime error 101 at write C:\\RG\\LOGS\\Sysop.log.\n"
       "vestran: cannot write C:\\RG\\LOGS\\Sysop.log: C:\\RG\\LOGS\\Sysop.log: disk write "
       "error\n",
       ""},
      {"TextPath names no directory",
       [](FakeBbs& b) {
         ConfigRecord config = testing::SampleConfig();
         config.SetTextPath("C:\\NOWHERE\\");
         b.fs.AddFile("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
       },
       3,
       "Runtime error 3 at create C:\\NOWHERE\\B.ASC.\n"
       "vestran: cannot create C:\\NOWHERE\\B.ASC: C:\\NOWHERE\\B.ASC: path not found\n",
       kStartLine},
      // A name built from an empty field is just the fixed file name, in
      // the working directory.
      {"DataPath empty",
       [](FakeBbs& b) {
         ConfigRecord config = testing::SampleConfig();
         config.SetDataPath("");
         b.fs.AddFile("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
       },
       2,
       "Runtime error 2 at open History.Dat.\n"
       "vestran: cannot open History.Dat: History.Dat: DataPath in Renegade.dat is empty\n",
       ""},
      {"LogsPath empty",
       [](FakeBbs& b) {
         ConfigRecord config = testing::SampleConfig();
         config.SetLogsPath("");
         b.fs.AddFile("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
       },
       2,
       "Runtime error 2 at append Sysop.log.\n"
       "vestran: cannot append Sysop.log: Sysop.log: LogsPath in Renegade.dat is empty\n",
       ""},
      // A file of the working directory is no name built from a field.
      {"TextPath empty, the bulletin cannot be made",
       [](FakeBbs& b) {
         ConfigRecord config = testing::SampleConfig();
         config.SetTextPath("");
         b.fs.AddFile("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
         b.fs.FailOn("B.ASC", testing::FakeFileSystem::Op::kOpen, kAccessDenied);
       },
       5,
       "Runtime error 5 at create B.ASC.\n"
       "vestran: cannot create B.ASC: B.ASC: TextPath in Renegade.dat is empty\n",
       kStartLine},
  };
  for (const Case& c : cases) {
    FakeBbs bbs;
    c.break_it(bbs);
    std::vector<std::string> ran;
    g_ran = &ran;
    EXPECT_EQ(RunVestran(Args({"-L", "B", kBbsDir}), bbs.platform, kRecordingTable), c.code)
        << c.what;
    g_ran = nullptr;
    EXPECT_TRUE(ran.empty()) << c.what;
    EXPECT_EQ(bbs.streams.error, c.report) << c.what;
    EXPECT_EQ(bbs.Log(), c.log) << c.what;
    EXPECT_TRUE(bbs.tones.played.empty()) << c.what;
  }
}

TEST(StartupTest, ScreenDumpIsWrittenOnEveryWayOut) {
  for (bool fail : {false, true}) {
    FakeBbs bbs;
    bbs.env.Set("VESTRAN_SCREEN_DUMP", "dump.bin");
    if (fail) bbs.fs.RemoveFile("C:\\RG\\DATA\\History.Dat");
    // -I: the one job that reads none of the BBS's files.
    RunVestran(Args({"-I", "B", kBbsDir}), bbs.platform);
    std::string dump = bbs.fs.Contents("dump.bin");
    ASSERT_EQ(dump.size(), 4002u);
    EXPECT_EQ(dump, bbs.console.screen().Dump());
    EXPECT_EQ(dump.substr(4000), fail ? std::string("\x01\x01", 2) : std::string("\x02\x17", 2));
  }
}

// As root the dump goes only into a directory no other account can write;
// one refused leaves its line, and the run and its status as they were.
TEST(StartupTest, RootsScreenDumpOnlyWhereNoOtherAccountWrites) {
  struct Case {
    const char* what;
    bool root;
    bool others_write;  // another account owns the dump's directory
    bool written;
    std::string line;
  };
  const Case cases[] = {
      {"another user, in a directory of another account's", false, true, true, ""},
      {"root, in a directory of root's", true, false, true, ""},
      {"root, in a directory of another account's", true, true, false,
       "vestran: will not write the screen dump as root in a directory another account can "
       "write: dumps: owned by bbs (uid 1000); name a file in a directory only root can write\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBbs bbs;
    bbs.fs.AddDirectory("dumps");
    bbs.env.Set("VESTRAN_SCREEN_DUMP", "dumps/dump.bin");
    bbs.directories.root = c.root;
    if (c.others_write) bbs.directories.MarkOwnedByOther("dumps");
    EXPECT_EQ(RunVestran(Args({"-I", "B", kBbsDir}), bbs.platform), 0);
    EXPECT_EQ(bbs.fs.Exists("dumps/dump.bin"), c.written);
    EXPECT_EQ(bbs.streams.error, c.line);
    EXPECT_EQ(bbs.Log(), kStartLine + kAccountInfoLine + kCompletion);
  }
}

// A run that must not go on refuses before it touches anything: one line on
// standard error (after those of arguments that are no switch), no screen,
// no tone, no log line, no bulletin, no dump.
TEST(StartupTest, RefusalsTouchNothing) {
  const std::string kAnotherRelease(11392, '\0');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string held;          // a path another run holds, or ""
    std::string renegade_dat;  // Renegade.dat's bytes, or "" for the standard one
    int status;
    std::string line;
  };
  const std::string kHeldCause =
      ": another run holds it (pid 42, vestran); try again when it has finished\n";
  const Case cases[] = {
      {"working directory held",
       {"-L", "B", kBbsDir},
       "",
       "",
       75,
       "vestran: cannot lock the working directory: " + kHeldCause},
      {"Renegade.dat held",
       {"-L", "B", kBbsDir},
       "C:\\RG\\Renegade.dat",
       "",
       75,
       "vestran: cannot lock Renegade.dat: C:\\RG\\Renegade.dat" + kHeldCause},
      // The line of an argument that is no switch comes first.
      {"held, with an argument that is no switch",
       {"-X", "-L", "B", kBbsDir},
       "",
       "",
       75,
       NotASwitch("-X") + "vestran: cannot lock the working directory: " + kHeldCause},
      {"held, too few arguments",
       {"-L"},
       "",
       "",
       75,
       "vestran: cannot lock the working directory: " + kHeldCause},
      {"a 1.x size whose DataPath is no directory, even for a bulletin",
       {"-L", "B", kBbsDir},
       "-",
       kAnotherRelease,
       65,
       "vestran: will not read the BBS's files: C:\\RG\\Renegade.dat: Renegade.dat is 11392 "
       "bytes, the size of 1.x, but DataPath at offset 275 is no directory of 1 to 40 "
       "characters ending in a backslash: not a file of that release\n"},
      {"the size of 1.10",
       {"-S", "B", kBbsDir},
       "-",
       std::string(11323, '\0'),
       65,
       "vestran: will not read the BBS's files: C:\\RG\\Renegade.dat: Renegade.dat is 11323 "
       "bytes, the size of 1.10, whose user file has another layout; this program reads the "
       "mid-1990s release, Y2Ka2 and 1.x (1.20 to 1.40)\n"},
      {"a size of no release, ranking in lower case",
       {"-m", "B", kBbsDir},
       "-",
       kAnotherRelease.substr(0, 9472),
       65,
       "vestran: will not rewrite the user file: C:\\RG\\Renegade.dat: Renegade.dat is 9472 "
       "bytes, the size of no BBS release this program knows (the mid-1990s release writes "
       "9471, Y2Ka2 9473, 1.x 11392 to 11473); its user file is read, never rewritten\n"},
  };
  for (const Case& c : cases) {
    FakeBbs bbs;
    bbs.env.Set("VESTRAN_SCREEN_DUMP", "dump.bin");
    if (c.held != "-") bbs.locks.Set(c.held, LockAttempt::kHeld, "pid 42, vestran");
    if (!c.renegade_dat.empty()) bbs.fs.AddFile("C:\\RG\\Renegade.dat", c.renegade_dat);
    std::vector<std::string> ran;
    g_ran = &ran;
    EXPECT_EQ(RunVestran(c.args, bbs.platform, kRecordingTable), c.status) << c.what;
    g_ran = nullptr;
    EXPECT_EQ(bbs.streams.error, c.line) << c.what;
    EXPECT_TRUE(ran.empty()) << c.what;
    EXPECT_EQ(bbs.Log(), "") << c.what;
    EXPECT_FALSE(bbs.fs.Exists("C:\\RG\\TEXT\\B.ASC")) << c.what;
    EXPECT_FALSE(bbs.fs.Exists("dump.bin")) << c.what;
    EXPECT_TRUE(bbs.tones.played.empty()) << c.what;
    EXPECT_EQ(bbs.console.screen().Dump(), Screen().Dump()) << c.what;
  }
}

TEST(StartupTest, TakesBothLocksBeforeAnythingElse) {
  FakeBbs bbs;
  EXPECT_EQ(RunVestran(Args({"-I", "B", kBbsDir}), bbs.platform), 0);
  EXPECT_EQ(bbs.locks.tried, (std::vector<std::string>{"", "C:\\RG\\Renegade.dat"}));
  // A missing Renegade.dat is left to its box.
  FakeBbs missing;
  missing.fs.RemoveFile("C:\\RG\\Renegade.dat");
  EXPECT_EQ(RunVestran(Args({"-I", "B", kBbsDir}), missing.platform), 1);
  EXPECT_EQ(missing.locks.tried, std::vector<std::string>{""});
}

// A Renegade.dat of a size no release writes does no harm to the jobs that
// only read: they read its first 9471 bytes as always.
TEST(StartupTest, AnotherReleaseStillRunsTheReadingJobs) {
  FakeBbs bbs;
  std::string bytes = bbs.fs.Contents("C:\\RG\\Renegade.dat") + std::string(1000, 'x');
  bbs.fs.AddFile("C:\\RG\\Renegade.dat", bytes);
  std::vector<std::string> ran;
  g_ran = &ran;
  EXPECT_EQ(RunVestran(Args({"-L", "-S", "B", kBbsDir}), bbs.platform, kRecordingTable), 0);
  g_ran = nullptr;
  EXPECT_EQ(ran, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(bbs.Log(), kStartLine + kCompletion);
}

// A file system without locks does not stop the nightly run: it goes on,
// and says so once it has ended.
TEST(StartupTest, RunsWithoutALockThatCannotBeTaken) {
  FakeBbs bbs;
  bbs.locks.Set("", LockAttempt::kUnavailable, "", ENOLCK);
  EXPECT_EQ(RunVestran(Args({"-I", "B", kBbsDir}), bbs.platform), 0);
  EXPECT_EQ(bbs.Log(), kStartLine + kAccountInfoLine + kCompletion);
  EXPECT_EQ(bbs.streams.error,
            "vestran: cannot lock the working directory: : No locks available; ran without the "
            "lock\n");
}

// A job that runs out of memory ends the run as a run-time error does:
// error 203, its report below the screen, the screen dumped, no completion
// line.
void RunOutOfMemory(RunContext&) { throw std::bad_alloc(); }
const std::array<JobEntry, 9> kOutOfMemoryTable = {{
    {"-L", "-l", RunOutOfMemory},
    {"-S", "-s", Record<2>},
    {"-Q", "-q", Record<3>},
    {"-I", "-i", Record<4>},
    {"-R", "-r", Record<5>},
    {"-M", "-m", Record<6>},
    {"-BK", "-bk", Record<7>},
    {"-B", "-b", Record<8>},
    {"-F", "-f", Record<9>},
}};

TEST(StartupTest, OutOfMemoryIsRuntimeError203) {
  FakeBbs bbs;
  bbs.env.Set("VESTRAN_SCREEN_DUMP", "dump.bin");
  std::vector<std::string> ran;
  g_ran = &ran;
  EXPECT_EQ(RunVestran(Args({"-L", "-S", "B", kBbsDir}), bbs.platform, kOutOfMemoryTable), 203);
  g_ran = nullptr;
  EXPECT_TRUE(ran.empty()) << "the run went on after the failure";
  EXPECT_EQ(bbs.streams.error,
            "Runtime error 203 at allocate memory.\nvestran: cannot allocate "
            "memory: .: " +
                HeapOverflowCause() + "\n");
  EXPECT_EQ(bbs.Log(), kStartLine);
  EXPECT_EQ(bbs.fs.Contents("dump.bin").size(), 4002u);
}

// Work a job left undone does not stop the run: it completes (its
// completion line logged), its line goes to standard error after the
// report, and the status is 73.  An error that ends the run later is
// reported as ever, but the first failure met decides the status.
void LeaveWorkUndone(RunContext& ctx) {
  ctx.notes.push_back("vestran: KORVDATA.ZAR not written: /w/KORVDATA.ZAR: cause");
  ctx.first_failure_status = kExitCantCreate;
}
void FailToOpen(RunContext&) { throw RunError(kFileNotFound, "open C:\\RG\\X.DAT"); }
const std::array<JobEntry, 9> kUndoneWorkTable = {{
    {"-L", "-l", Record<1>},
    {"-S", "-s", FailToOpen},
    {"-Q", "-q", Record<3>},
    {"-I", "-i", Record<4>},
    {"-R", "-r", Record<5>},
    {"-M", "-m", Record<6>},
    {"-BK", "-bk", LeaveWorkUndone},
    {"-B", "-b", Record<8>},
    {"-F", "-f", Record<9>},
}};

TEST(StartupTest, UndoneWorkEndsTheRunWith73) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> ran;
    std::string error;
    bool completed;
  };
  const std::string line = "vestran: KORVDATA.ZAR not written: /w/KORVDATA.ZAR: cause\n";
  // The run-time error's own line for the sysop comes right after its report.
  const std::string error =
      "Runtime error 2 at open C:\\RG\\X.DAT.\n"
      "vestran: cannot open C:\\RG\\X.DAT: C:\\RG\\X.DAT: file not found\n";
  const Case cases[] = {
      {"undone work", Args({"-BK", "-B", "-L", "B", kBbsDir}), 73, {"8", "1"}, line, true},
      {"an error after it", Args({"-BK", "-S", "-B", "B", kBbsDir}), 73, {}, error + line, false},
      {"an error before it", Args({"-S", "-BK", "B", kBbsDir}), 2, {}, error, false},
      {"no undone work", Args({"-L", "B", kBbsDir}), 0, {"1"}, "", true},
  };
  for (const Case& c : cases) {
    FakeBbs bbs;
    std::vector<std::string> ran;
    g_ran = &ran;
    EXPECT_EQ(RunVestran(c.args, bbs.platform, kUndoneWorkTable), c.status) << c.what;
    g_ran = nullptr;
    EXPECT_EQ(ran, c.ran) << c.what;
    EXPECT_EQ(bbs.streams.error, c.error) << c.what;
    EXPECT_EQ(bbs.Log(), c.completed ? kStartLine + kCompletion : kStartLine) << c.what;
  }
}

// A ranking table whose user file is `user_file`.
std::string RankTableNaming(const std::string& user_file) {
  std::string text;
  for (int row = 0; row < 6; ++row) text += "0\r\nLevel\r\n0\r\n";
  return text + user_file + "\r\n0\r\n0\r\n";
}

TrustCheck Dir(const std::string& path) { return {TrustCheck::kDirectory, path}; }
TrustCheck File(const std::string& path) { return {TrustCheck::kFile, path}; }

// As root, a run checks the directories it is about to use, the files that
// name them before it reads them, the files it writes into and the program
// COMSPEC names, before it shows, logs or writes anything.  Another user's
// run checks nothing: the kernel keeps it to its own rights.
TEST(StartupTest, AsRootChecksWhatTheRequestedJobsUse) {
  using Checks = std::vector<TrustCheck>;
  const Checks kStart = {Dir(""), Dir("C:\\RG\\"), File("C:\\RG\\Renegade.dat")};
  const Checks kConfigDirs = {Dir("C:\\RG\\DATA\\"), Dir("C:\\RG\\TEXT\\"), Dir("C:\\RG\\LOGS\\")};
  const Checks kLogAndBulletin = {File("C:\\RG\\LOGS\\Sysop.log"), File("C:\\RG\\TEXT\\B.ASC")};
  const Checks kBackupFiles = {File("KORVDATA.ZAR"), File("KORVLOGS.ZAR"), File("KORVMSGS.ZAR"),
                               File("Back.log")};
  auto with = [](std::initializer_list<Checks> parts) {
    Checks all;
    for (const Checks& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    std::vector<std::string> args;
    std::string comspec;
    Checks expected;
  };
  const Case cases[] = {
      {{"-L", "-S", "-Q", "-I", "-R", "-B", "B", kBbsDir},
       "/opt/dos/run",
       with({kStart,
             kConfigDirs,
             kLogAndBulletin,
             {File("C:\\RG\\DATA\\Users.dat"), File("StoreNam.Dat"), File("Test.Dat")}})},
      {{"-BK", "B", kBbsDir},
       "",
       with({kStart, kConfigDirs, {Dir("C:\\RG\\MSGS\\")}, kLogAndBulletin, kBackupFiles})},
      {{"-bk", "B", kBbsDir},
       "/opt/dos/run",
       with({kStart,
             kConfigDirs,
             {Dir("C:\\RG\\MSGS\\")},
             kLogAndBulletin,
             kBackupFiles,
             {{TrustCheck::kProgram, "/opt/dos/run"}}})},
      {{"-f", "B", kBbsDir},
       "",
       with({kStart, kConfigDirs, {File("FdNet.dat"), Dir("D:\\FD\\")}, kLogAndBulletin})},
      {{"-M", "B", kBbsDir},
       "dosrun",
       with({kStart,
             kConfigDirs,
             {File("Plevorin.Cfg"), Dir("E:\\USERS\\")},
             kLogAndBulletin,
             {File("E:\\USERS\\USERS.DAT"), File("Users.Bak"), File("KEB.DAT")},
             {{TrustCheck::kProgram, "dosrun"}}})},
      // Too few arguments: the BBS of the current directory, whose
      // Renegade.dat is missing here.
      {{"-L"}, "", {Dir(""), Dir(""), File("Renegade.dat")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    FakeBbs bbs;
    bbs.fs.AddFile("FdNet.dat", "D:\\FD\r\n");
    bbs.fs.AddFile("Plevorin.cfg", RankTableNaming("E:\\USERS\\USERS.DAT"));
    if (!c.comspec.empty()) bbs.env.Set("COMSPEC", c.comspec);
    bbs.directories.root = true;
    std::vector<std::string> ran;
    g_ran = &ran;
    RunVestran(c.args, bbs.platform, kRecordingTable);
    g_ran = nullptr;
    EXPECT_EQ(bbs.directories.asked, c.expected);

    FakeBbs user;
    user.fs.AddFile("FdNet.dat", "D:\\FD\r\n");
    g_ran = &ran;
    RunVestran(c.args, user.platform, kRecordingTable);
    g_ran = nullptr;
    EXPECT_TRUE(user.directories.asked.empty());
  }
}

// A directory or a file that another account can write, or a COMSPEC
// program it can change, stops a run as root before it shows, logs or
// writes anything, whichever of them it is.
TEST(StartupTest, AsRootRefusesWhatAnotherAccountCanWrite) {
  const std::string kOwnedByBbs =
      "owned by bbs (uid 1000); run vestran as bbs instead (in that user's crontab, or with User= "
      "in the systemd unit)";
  const std::string kWorldWritable =
      "owned by root (uid 0), mode 0666, world-writable; take that access away (chmod go-w)";
  struct Case {
    std::string path;
    TrustCheck::Kind kind;
  };
  const Case cases[] = {
      {"", TrustCheck::kDirectory},
      {"C:\\RG\\", TrustCheck::kDirectory},
      {"C:\\RG\\DATA\\", TrustCheck::kDirectory},
      {"C:\\RG\\TEXT\\", TrustCheck::kDirectory},
      {"C:\\RG\\LOGS\\", TrustCheck::kDirectory},
      {"C:\\RG\\MSGS\\", TrustCheck::kDirectory},
      {"D:\\FD\\", TrustCheck::kDirectory},
      {"E:\\USERS\\", TrustCheck::kDirectory},
      {"C:\\RG\\Renegade.dat", TrustCheck::kFile},
      {"FdNet.dat", TrustCheck::kFile},
      {"Plevorin.Cfg", TrustCheck::kFile},
      {"C:\\RG\\LOGS\\Sysop.log", TrustCheck::kFile},
      {"C:\\RG\\TEXT\\B.ASC", TrustCheck::kFile},
      {"C:\\RG\\DATA\\Users.dat", TrustCheck::kFile},
      {"E:\\USERS\\USERS.DAT", TrustCheck::kFile},
      {"Test.Dat", TrustCheck::kFile},
      {"Users.Bak", TrustCheck::kFile},
      {"KORVMSGS.ZAR", TrustCheck::kFile},
      {"Back.log", TrustCheck::kFile},
      {"/opt/dos/run", TrustCheck::kProgram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FakeBbs bbs;
    bbs.env.Set("VESTRAN_SCREEN_DUMP", "dump.bin");
    bbs.env.Set("COMSPEC", "/opt/dos/run");
    bbs.fs.AddFile("FdNet.dat", "D:\\FD\r\n");
    bbs.fs.AddFile("Plevorin.cfg", RankTableNaming("E:\\USERS\\USERS.DAT"));
    bbs.directories.root = true;
    std::string line;
    if (c.kind == TrustCheck::kDirectory) {
      bbs.directories.MarkOwnedByOther(c.path, "bbs", 1000);
      line = "vestran: will not run as root in a directory another account can write: " + c.path +
             ": " + kOwnedByBbs;
    } else {
      bbs.directories.MarkFileWorldWritable(c.path);
      line = std::string("vestran: will not run as root with ") +
             (c.kind == TrustCheck::kFile ? "a file another account can write: "
                                          : "a COMSPEC program another account can change: ") +
             c.path + ": " + kWorldWritable;
    }
    std::vector<std::string> ran;
    g_ran = &ran;
    EXPECT_EQ(RunVestran(Args({"-L", "-R", "-BK", "-F", "-M", "B", kBbsDir}), bbs.platform,
                         kRecordingTable),
              77);
    g_ran = nullptr;
    EXPECT_EQ(bbs.streams.error, line + "\n");
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(bbs.Log(), "");
    EXPECT_FALSE(bbs.fs.Exists("C:\\RG\\TEXT\\B.ASC"));
    EXPECT_FALSE(bbs.fs.Exists("dump.bin"));
    EXPECT_TRUE(bbs.tones.played.empty());
    EXPECT_EQ(bbs.console.screen().Dump(), Screen().Dump());
  }
}

// The check leaves a missing Renegade.dat to its box, after checking what
// it can: the working directory and the BBS directory.
TEST(StartupTest, AsRootAMissingRenegadeDatStillGetsItsBox) {
  FakeBbs bbs;
  bbs.fs.RemoveFile("C:\\RG\\Renegade.dat");
  bbs.directories.root = true;
  EXPECT_EQ(RunVestran(Args({"-S", "B", kBbsDir}), bbs.platform), 1);
  EXPECT_EQ(bbs.directories.asked,
            (std::vector<TrustCheck>{Dir(""), Dir("C:\\RG\\"), File("C:\\RG\\Renegade.dat")}));
  FakeBbs user;
  user.fs.RemoveFile("C:\\RG\\Renegade.dat");
  EXPECT_EQ(RunVestran(Args({"-S", "B", kBbsDir}), user.platform), 1);
  EXPECT_EQ(bbs.console.screen().Dump(), user.console.screen().Dump());
}

// The same directory is no reason to refuse a run as another user.
TEST(StartupTest, AnotherUserRunsInADirectoryOthersCanWrite) {
  FakeBbs bbs;
  bbs.directories.MarkOwnedByOther("C:\\RG\\TEXT\\");
  EXPECT_EQ(RunVestran(Args({"-I", "B", kBbsDir}), bbs.platform), 0);
  EXPECT_EQ(bbs.Log(), kStartLine + kAccountInfoLine + kCompletion);
}

}  // namespace
}  // namespace vestran
