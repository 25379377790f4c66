/*
 * Runs RunSetup from the menu to its exit on fakes, with the whole session typed ahead as one
 * string of keys. Each test then looks at what the session left: the exit status, the exact bytes
 * of the settings files, cells of the console's screen, the error stream and the number of
 * keyboard releases. Tables of cases cover sessions that save, sessions that choose nothing, and
 * sessions that are broken off or refused. The remaining tests make one part fail, such as a file
 * write, a lock, a key read or the directory check, and follow the way out that RunSetup takes for
 * it.
 */
#include <gtest/gtest.h>

#include <new>
#include <optional>

#include "dosnames/diagnosis.h"
#include "system/environment.h"
#include "tests/testing/fake_directory_trust.h"
#include "tests/testing/fake_run_locks.h"
#include "tests/testing/fakes.h"
#include "vestran-setup/setup.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;
using testing::FakeKeyboard;
using testing::FakeStreams;
using testing::FakeTones;

// One run of the setup program on fakes.
struct SetupRun {
  // A return in the keys ends one answer, and an answer that is refused uses up its keys, so the
  // next ones answer the same question again.
  explicit SetupRun(const std::string& keys) : keyboard(keys) {}
  int Run() { return RunSetup(ctx); }

  FakeFileSystem fs;
  MapEnvironment env;
  FakeStreams streams;
  FakeTones tones;
  Console console{streams, tones};
  FakeKeyboard keyboard;
  // ctx refers to the members above it and console to streams and tones. Members are built in the
  // order declared, so these two must stay below what they use. A copied SetupRun would still work
  // on the fakes of the first one. The lock and directory checks stay off until a test sets
  // ctx.locks or ctx.directories.
  SetupContext ctx{fs, env, console, keyboard};
};

// Gives the file form of the settings: each line, the last one too, ends in CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The vector holds n empty strings, so the result is n bare CR LF pairs.
std::string EmptyLines(int n) { return Lines(std::vector<std::string>(static_cast<size_t>(n))); }

// The keys that fill the whole ranking table.
std::string FullRankKeys() {
  std::string keys = "A\r";
  for (int row = 1; row <= 6; ++row) {
    keys += std::to_string(row * 100) + "\rLevel " + std::to_string(row) + "\r" +
            std::to_string(row * 10 + 5) + "\r";
  }
  return keys + "250\r10\rC:\\RG\\DATA\\USERS.DAT\r";
}

// The order in the file is not the order of typing: the keys give Max SL, Min SL and then the
// path, while the file has the path first, then 250 and 10.
std::string FullRankFile() {
  std::vector<std::string> lines;
  for (int row = 1; row <= 6; ++row) {
    lines.push_back(std::to_string(row * 100));
    lines.push_back("Level " + std::to_string(row));
    lines.push_back(std::to_string(row * 10 + 5));
  }
  lines.insert(lines.end(), {"C:\\RG\\DATA\\USERS.DAT", "250", "10"});
  return Lines(lines);
}

// Fourteen entries fill the list, so the session ends after the last name without the empty zone
// and name that close a shorter one.
std::string FullNetKeys() {
  std::string keys = "C\rC:\\FD\r";
  for (int k = 1; k <= 14; ++k) keys += std::to_string(k) + "\rNet" + std::to_string(k) + "\r";
  return keys;
}

// A null file means that none of the three settings files may exist afterwards, and bytes then
// stays empty. A case that names a file must also give bytes, because the test dereferences it.
struct MenuCase {
  const char* name;
  std::string keys;
  const char* file;                  // the file written, or null
  std::optional<std::string> bytes;  // its content
  int cursor_row;
};

// Row 1 of the table, as typed, `copies` times: the rows left out are
// copies of the last one given.
std::string RowLines(const std::vector<std::string>& row, int copies) {
  std::string lines;
  for (int k = 0; k < copies; ++k) lines += Lines(row);
  return lines;
}

// The rank table and the network list keep numbers as typed ("  $1F x" stays as it is), while the
// bonus amounts are converted first, so "007" is written as 7 and "  $10 minutes" as 16.
TEST(SetupTest, MenuChoicesAndTheFilesTheyWrite) {
  const std::string window = "250\r10\rC:\\RG\\DATA\\USERS.DAT\r";
  const std::string window_lines = Lines({"C:\\RG\\DATA\\USERS.DAT", "250", "10"});
  // A network file has 1 + 14 * 2 = 29 lines however short the list is: one network takes 3 and
  // leaves 26 empty. In "empty name ends the list" the zone 2 is still written, so 4 lines are
  // filled and 25 are empty. Where numbers are asked again, the extra answers are the refused
  // ones: 65536, -2 and "many" all go to the first amount before 100 is taken. Choices that are
  // not exactly one known letter leave the cursor on row 16, as RunMenu moves it to row 24 only
  // for an empty choice.
  const MenuCase cases[] = {
      {"rank table, all fields", FullRankKeys(), kRankTableFile, FullRankFile(), 24},
      {"rank table ends its rows at an empty amount", "a\r100\rElite\r50\r\r" + window,
       kRankTableFile, RowLines({"100", "Elite", "50"}, 6) + window_lines, 24},
      {"rank rows copy the last one given", "a\r1\rA\r10\r2\rB\r20\r\r" + window, kRankTableFile,
       Lines({"1", "A", "10"}) + RowLines({"2", "B", "20"}, 5) + window_lines, 24},
      {"blank amount ends the rows", "a\r100\rElite\r50\r   \r" + window, kRankTableFile,
       RowLines({"100", "Elite", "50"}, 6) + window_lines, 24},
      {"empty level name", "a\r100\r\r50\r\r" + window, kRankTableFile,
       RowLines({"100", "", "50"}, 6) + window_lines, 24},
      {"level cut to 30 characters", "a\r1\r" + std::string(40, 'L') + "\r9\r\r" + window,
       kRankTableFile, RowLines({"1", std::string(30, 'L'), "9"}, 6) + window_lines, 24},
      {"rank values written as typed", "a\r  $1F x\rName\r-1 sl\r\r$FF\r 0\rP \r", kRankTableFile,
       RowLines({"  $1F x", "Name", "-1 sl"}, 6) + Lines({"P ", "$FF", " 0"}), 24},
      {"rank numbers that do not fit asked again",
       "a\r65536\r-2\rmany\r100\rElite\r256\r\r50\r\r300\r250\r10\rC:\\RG\\DATA\\USERS.DAT\r",
       kRankTableFile, RowLines({"100", "Elite", "50"}, 6) + window_lines, 24},
      {"bonus", "B\r25\r30\r", kBonusSettingsFile, Lines({"25", "30"}), 24},
      {"bonus numbers converted", "b\r007\r\r  $10 minutes\r", kBonusSettingsFile,
       Lines({"7", "16"}), 24},
      {"bonus numbers that do not fit asked again", "b\r-10\r40000\r30min\r$8000\r",
       kBonusSettingsFile, Lines({"-10", "-32768"}), 24},
      {"network list, one network", "C\rC:\\FD\r1\rFidoNet\r\r\r", kNetworkListFile,
       Lines({"C:\\FD", "1", "FidoNet"}) + EmptyLines(26), 24},
      {"empty zone and name end the list", "c\rC:\\FD\r\r\r", kNetworkListFile,
       Lines({"C:\\FD"}) + EmptyLines(28), 24},
      {"empty name ends the list", "c\rC:\\FD\\\r1\rFido\r2\r\r", kNetworkListFile,
       Lines({"C:\\FD\\", "1", "Fido", "2"}) + EmptyLines(25), 24},
      {"zones that do not fit asked again", "c\rC:\\FD\r70000\r-2\rFido\r1 zone\rFido\r\r\r",
       kNetworkListFile, Lines({"C:\\FD", "1 zone", "Fido"}) + EmptyLines(26), 24},
      {"fourteen networks", FullNetKeys(), kNetworkListFile,
       [] {
         // The full list already has its 29 lines, so no empty ones are added.
         std::vector<std::string> lines = {"C:\\FD"};
         for (int k = 1; k <= 14; ++k) {
           lines.push_back(std::to_string(k));
           lines.push_back("Net" + std::to_string(k));
         }
         return Lines(lines);
       }(),
       24},
      {"empty choice", "\r", nullptr, std::nullopt, 24},
      {"blank before the letter", " A\r", nullptr, std::nullopt, 16},
      {"blank after the letter", "b \r", nullptr, std::nullopt, 16},
      {"two letters", "AB\r", nullptr, std::nullopt, 16},
      {"other letter", "D\r", nullptr, std::nullopt, 16},
  };
  for (const MenuCase& c : cases) {
    SetupRun run(c.keys);
    EXPECT_EQ(run.Run(), 0) << c.name;
    // All three names are looked at in every case, so an editor that also wrote another editor's
    // file would fail here.
    for (const char* name : {kRankTableFile, kBonusSettingsFile, kNetworkListFile}) {
      // The name is compared as a std::string, since comparing two const char pointers would test
      // addresses and not text.
      if (c.file != nullptr && std::string(name) == c.file) {
        EXPECT_EQ(run.fs.Contents(name), *c.bytes) << c.name;
      } else {
        EXPECT_FALSE(run.fs.Exists(name)) << c.name << ": " << name;
      }
    }
    EXPECT_EQ(run.console.screen().cursor_column(), 1) << c.name;
    EXPECT_EQ(run.console.screen().cursor_row(), c.cursor_row) << c.name;
    // Exactly one release is expected: none would leave the keyboard held, and a second would mean
    // that two ways out had run.
    EXPECT_EQ(run.keyboard.releases, 1) << c.name;
    EXPECT_EQ(run.streams.error, "") << c.name;
  }
}

// TextAt takes the first column, the row and the last column, both columns included: 19 to 21
// holds the three digits of "100". Table row 1 lies on screen row 13 and row 6 on row 18. Dots are
// the unfilled cells of a field, so "[10..]" also shows where the Min SL field ends.
TEST(SetupTest, RankFieldsAreTypedAtTheirCells) {
  SetupRun run(FullRankKeys());
  ASSERT_EQ(run.Run(), 0);
  const Screen& screen = run.console.screen();
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(screen.TextAt(19, 12 + row, 21), std::to_string(row * 100));
    EXPECT_EQ(screen.TextAt(30, 12 + row, 36), "Level " + std::to_string(row));
    EXPECT_EQ(screen.TextAt(43, 12 + row, 44), std::to_string(row * 10 + 5));
  }
  EXPECT_EQ(screen.TextAt(16, 21, 21), "[.250]");
  EXPECT_EQ(screen.TextAt(42, 21, 47), "[10..]");
  EXPECT_EQ(screen.TextAt(40, 23, 62), "[.C:\\RG\\DATA\\USERS.DAT.");
  // Only the path is echoed in white; the rest in the default colour.
  EXPECT_EQ(screen.AttributeAt(42, 23), Attribute(kWhite));
  // Column 43 is the first digit of Min SL, since its bracket stands in column 42.
  EXPECT_EQ(screen.AttributeAt(43, 21), Attribute(kLightGrey));
}

// Entries 1 to 7 run down rows 16 to 22 on the left, and 8 to 14 take the same rows 40 columns
// further right. The left zone field begins right after its bracket, while the right one has a dot
// before the number.
TEST(SetupTest, NetworkFieldsAreTypedAtTheirCells) {
  SetupRun run(FullNetKeys());
  ASSERT_EQ(run.Run(), 0);
  const Screen& screen = run.console.screen();
  EXPECT_EQ(screen.TextAt(3, 11, 10), "[C:\\FD..");
  EXPECT_EQ(screen.TextAt(3, 16, 9), "[1.....");
  EXPECT_EQ(screen.TextAt(15, 16, 20), "[.Net1");
  EXPECT_EQ(screen.TextAt(3, 22, 4), "[7");
  EXPECT_EQ(screen.TextAt(15, 22, 20), "[.Net7");
  // Entry 8 comes right after entry 7, at the top of the right column.
  EXPECT_EQ(screen.TextAt(43, 16, 46), "[.8.");
  EXPECT_EQ(screen.TextAt(55, 16, 60), "[.Net8");
  EXPECT_EQ(screen.TextAt(43, 22, 47), "[.14.");
  EXPECT_EQ(screen.TextAt(55, 22, 61), "[.Net14");
}

// The frame cells at columns 54 and 61 are part of the check, so a number that moved or ran over
// its box would show. The digits begin at column 56. The blank after \xBA also ends the hex
// escape, which would otherwise take in the digits after it.
TEST(SetupTest, BonusNumbersAreTypedAtTheirCells) {
  SetupRun run("b\r25\r30\r");
  ASSERT_EQ(run.Run(), 0);
  EXPECT_EQ(run.console.screen().TextAt(54, 10, 61), std::string("\xBA 25   \xBA"));
  EXPECT_EQ(run.console.screen().TextAt(54, 12, 61), std::string("\xBA 30   \xBA"));
}

// An empty error means that nothing at all may reach the error stream, as for the break key, where
// the status alone tells what happened.
struct FailureCase {
  const char* name;
  std::string keys;
  int status;
  std::string error;
  std::string last_row;  // the screen's last row, as far as it is given
};

// An editor must not touch its file until every answer has been accepted, so whatever stops it
// halfway leaves the old bytes in place.
TEST(SetupTest, BreakAndRefusedSettingsLeaveTheEarlierFiles) {
  const std::string rank_row = "a\r100\rElite\r50\r\r";
  const std::string rank_not_saved = "vestran-setup: ranking table not saved: Plevorin.cfg: ";
  const std::string net_not_saved = "vestran-setup: network list not saved: FDNET.dAT: ";
  // Running out of keys ends with 255 just as the break character \x03 does. A blank answer to Min
  // SL or the path counts as empty. An empty zone ends the list only if the name is empty too:
  // with "Othernet" after it, the list is refused. "30min" is no number because no blank parts the
  // digits from the word.
  const FailureCase cases[] = {
      {"break in the rank table", "a\r100\rElite\x03", 255, "", ""},
      {"end of input in the rank table", "A\r100\rElite\r", 255, "", ""},
      {"break in the bonus", "b\r25\r\x03", 255, "", ""},
      {"break in the network list", "c\rC:\\FD\r1\r", 255, "", ""},
      {"end of input after a refused number", "b\r25\r30min\r", 255, "",
       "30min is not a number. Type -32768 to 32767 or $0 to $FFFF."},
      {"no row", "a\r\r", 65, rank_not_saved + "the table has no row\n",
       "Ranking table not saved: the table has no row."},
      {"empty Max SL", rank_row + "\r", 65, rank_not_saved + "Max SL Not to Touch is empty\n",
       "Ranking table not saved: Max SL Not to Touch is empty."},
      {"empty Min SL", rank_row + "250\r \r", 65, rank_not_saved + "Min SL Not to Touch is empty\n",
       "Ranking table not saved: Min SL Not to Touch is empty."},
      {"empty path", rank_row + "250\r10\r\r", 65,
       rank_not_saved + "the path to the USER.DAT file is empty\n",
       "Ranking table not saved: the path to the USER.DAT file is empty."},
      {"blank path", rank_row + "250\r10\r   \r", 65,
       rank_not_saved + "the path to the USER.DAT file is empty\n",
       "Ranking table not saved: the path to the USER.DAT file is empty."},
      {"empty FrontDoor path", "c\r\r", 65, net_not_saved + "the path to Front Door is empty\n",
       "Network list not saved: the path to Front Door is empty."},
      {"name without a zone", "c\rC:\\FD\r1\rFido\r\rOthernet\r", 65,
       net_not_saved + "network 2 has a name but no zone\n",
       "Network list not saved: network 2 has a name but no zone."},
  };
  for (const FailureCase& c : cases) {
    SetupRun run(c.keys);
    // The old files are spelled in another letter case than the constants used to read them below,
    // so a setup that wrote a second file beside the old one would be noticed.
    run.fs.AddFile("plevorin.CFG", "old table\r\n");
    run.fs.AddFile("RANDUSET.DAT", "1\r\n2\r\n");
    run.fs.AddFile("Fdnet.dat", "old list\r\n");
    run.env.Set("VESTRAN_SCREEN_DUMP", "screen.dmp");
    EXPECT_EQ(run.Run(), c.status) << c.name;
    EXPECT_EQ(run.streams.error, c.error) << c.name;
    EXPECT_EQ(run.fs.Contents(kRankTableFile), "old table\r\n") << c.name;
    EXPECT_EQ(run.fs.Contents(kBonusSettingsFile), "1\r\n2\r\n") << c.name;
    EXPECT_EQ(run.fs.Contents(kNetworkListFile), "old list\r\n") << c.name;
    EXPECT_EQ(run.keyboard.releases, 1) << c.name;
    // RunSetup writes the dump before it reports its diagnostics, so equal contents also show that
    // those lines leave the screen as it was.
    EXPECT_EQ(run.fs.Contents("screen.dmp"), run.console.screen().Dump()) << c.name;
    // One cell more than the message is read and must be blank, so remains of a longer text would
    // fail. With an empty last_row only column 1 is looked at.
    EXPECT_EQ(run.console.screen().TextAt(1, 25, static_cast<int>(c.last_row.size()) + 1),
              c.last_row + " ")
        << c.name;
    // After a refusal the cursor waits on row 24, just above the message on row 25. The cases that
    // end with 255 make no promise about it.
    if (c.status == 65) {
      EXPECT_EQ(run.console.screen().cursor_column(), 1) << c.name;
      EXPECT_EQ(run.console.screen().cursor_row(), 24) << c.name;
    }
  }
}

TEST(SetupTest, FileErrorEndsWithItsNumber) {
  SetupRun run("b\r25\r30\r");
  run.fs.AddFile("RandUset.Dat", "1\r\n2\r\n");
  // The failure is set on the replacing of the file, after both numbers have been accepted, so the
  // old contents must survive a write that was really begun.
  run.fs.FailOn(kBonusSettingsFile, FakeFileSystem::Op::kReplace, 101);
  EXPECT_EQ(run.Run(), 101);
  // The report comes first, from Finish, and the line for the sysop follows it, because RunSetup
  // prints its notes last.
  EXPECT_EQ(run.streams.error,
            "Runtime error 101 at create RandUset.dat.\n"
            "vestran-setup: cannot create RandUset.dat: RandUset.dat: disk write error\n");
  EXPECT_EQ(run.fs.Contents(kBonusSettingsFile), "1\r\n2\r\n");
  EXPECT_EQ(run.keyboard.releases, 1);
}

// While a run of vestran holds the working directory, setup asks nothing,
// draws nothing and writes nothing.
TEST(SetupTest, RefusesWhileARunHoldsTheWorkingDirectory) {
  SetupRun run("B\r25\r15\r");
  testing::FakeRunLocks locks;
  // The empty name stands for the working directory, which is also why the message below has
  // nothing between its two colons.
  locks.Set("", LockAttempt::kHeld, "pid 9, vestran");
  run.ctx.locks = &locks;
  run.env.Set("VESTRAN_SCREEN_DUMP", "dump.bin");
  EXPECT_EQ(run.Run(), 75);
  EXPECT_EQ(run.streams.error,
            "vestran-setup: cannot lock the working directory: : another run holds it (pid 9, "
            "vestran); try again when it has finished\n");
  EXPECT_EQ(run.streams.output, "");
  EXPECT_FALSE(run.fs.Exists("RandUset.dat"));
  // A dump was asked for, yet a refusal returns before Finish, where dumps are written.
  EXPECT_FALSE(run.fs.Exists("dump.bin"));
  // The lock is tried once and not waited for.
  EXPECT_EQ(locks.tried, std::vector<std::string>{""});
}

// The first key read throws, which RunSetup meets in its catch-all branch: it runs Finish and then
// throws the same exception on. Both halves are checked, the exception outside and the release and
// dump inside.
TEST(SetupTest, UnforeseenExitStillGivesTheKeyboardBack) {
  struct SignalKeyboard : FakeKeyboard {
    Key ReadKey() override { throw TerminatedBySignal(15); }
  };
  // The fakes are set up by hand because SetupRun holds a plain FakeKeyboard and has no place for
  // this one.
  FakeFileSystem fs;
  MapEnvironment env;
  env.Set("VESTRAN_SCREEN_DUMP", "screen.dmp");
  FakeStreams streams;
  FakeTones tones;
  Console console{streams, tones};
  SignalKeyboard keyboard;
  SetupContext ctx{fs, env, console, keyboard};
  EXPECT_THROW(RunSetup(ctx), TerminatedBySignal);
  EXPECT_EQ(keyboard.releases, 1);
  EXPECT_TRUE(fs.Exists("screen.dmp"));
}

// RunSetup prepares the report and the line before it opens the menu, so its bad_alloc branch only
// moves finished strings. The exception thrown from the first key read leads there.
TEST(SetupTest, OutOfMemoryIsRuntimeError203) {
  struct StarvedKeyboard : FakeKeyboard {
    Key ReadKey() override { throw std::bad_alloc(); }
  };
  FakeFileSystem fs;
  MapEnvironment env;
  env.Set("VESTRAN_SCREEN_DUMP", "screen.dmp");
  FakeStreams streams;
  FakeTones tones;
  Console console{streams, tones};
  StarvedKeyboard keyboard;
  SetupContext ctx{fs, env, console, keyboard};
  EXPECT_EQ(RunSetup(ctx), 203);
  // The lone dot is the working directory as the fake file system names it.
  EXPECT_EQ(streams.error,
            "Runtime error 203 at allocate memory.\nvestran-setup: cannot allocate "
            "memory: .: " +
                HeapOverflowCause() + "\n");
  EXPECT_EQ(keyboard.releases, 1);
  EXPECT_TRUE(fs.Exists("screen.dmp"));
}

// As root, setup writes no settings file into a working directory that
// another account can write; as another user it goes on there.
TEST(SetupTest, AsRootRefusesAWorkingDirectoryAnotherAccountCanWrite) {
  for (bool root : {true, false}) {
    SCOPED_TRACE(root ? "root" : "another user");
    SetupRun run("B\r25\r15\r");
    testing::FakeDirectoryTrust directories;
    directories.root = root;
    // Only the directory is marked, so a refusal here cannot come from one of the settings files.
    directories.MarkOwnedByOther("", "nobody", 65534);
    run.ctx.directories = &directories;
    run.env.Set("VESTRAN_SCREEN_DUMP", "dump.bin");
    if (root) {
      EXPECT_EQ(run.Run(), 77);
      EXPECT_EQ(run.streams.error,
                "vestran-setup: will not run as root in a directory another account can write: : "
                "owned by nobody (uid 65534); run vestran-setup as nobody instead (sudo -u nobody "
                "vestran-setup)\n");
      EXPECT_EQ(run.streams.output, "");
      EXPECT_FALSE(run.fs.Exists("RandUset.dat"));
      EXPECT_FALSE(run.fs.Exists("dump.bin"));
      EXPECT_EQ(run.keyboard.releases, 1);
      // RunSetup lists four checks, the directory and three files, but the first one that fails
      // ends them, so only the directory has been asked about.
      EXPECT_EQ(directories.asked, (std::vector<TrustCheck>{{TrustCheck::kDirectory, ""}}));
    } else {
      EXPECT_EQ(run.Run(), 0);
      EXPECT_EQ(run.fs.Contents(kBonusSettingsFile), "25\r\n15\r\n");
      // For an account other than root nothing is even asked, and the marked directory does not
      // stop the session.
      EXPECT_TRUE(directories.asked.empty());
    }
  }
}

}  // namespace
}  // namespace vestran
