// vestran-setup driven as a sysop would: keys through a pipe (a script) and
// through a pseudo-terminal (raw-mode entry, the terminal given back).
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string EmptyLines(int n) { return Lines(std::vector<std::string>(static_cast<size_t>(n))); }

// A row of the ranking table as typed, `copies` times.
std::string RankRows(const std::vector<std::string>& row, int copies) {
  std::string lines;
  for (int k = 0; k < copies; ++k) lines += Lines(row);
  return lines;
}

// The end of a ranking table: the keys of its window and user file, and
// the lines they are written as.
const std::string kWindowKeys = "200\n10\nC:\\RG\\DATA\\USERS.DAT\n";
const std::string kWindowLines = Lines({"C:\\RG\\DATA\\USERS.DAT", "200", "10"});

// The names in the work folder.
std::vector<std::string> WorkFiles(const Tree& tree) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree.work())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs vestran-setup with `keys` piped into its standard input.
RunResult RunPiped(const Tree& tree, const std::string& keys) {
  {
    std::ofstream out(tree.root() + "/keys", std::ios::binary | std::ios::trunc);
    out << keys;
  }
  return tree.Run("/bin/sh", {"-c", "cat ../keys | exec " VESTRAN_SETUP_BIN});
}

struct PipeCase {
  const char* name;
  std::string keys;
  const char* file;  // the file as the setup program spells it, or null
  std::string bytes;
  int cursor_row;
};

TEST(SetupE2eTest, EveryMenuChoiceThroughAPipe) {
  std::string full_rank = "A\r";
  std::vector<std::string> rank_lines;
  for (int row = 1; row <= 6; ++row) {
    const std::string n = std::to_string(row);
    full_rank += n + "0\r" + "Level " + n + "\r" + n + "5\r";
    rank_lines.insert(rank_lines.end(), {n + "0", "Level " + n, n + "5"});
  }
  full_rank += "255\r5\rC:\\RG\\DATA\\USERS.DAT\r";
  rank_lines.insert(rank_lines.end(), {"C:\\RG\\DATA\\USERS.DAT", "255", "5"});

  std::string full_net = "C\nC:\\FD\n";
  std::vector<std::string> net_lines = {"C:\\FD"};
  for (int k = 1; k <= 14; ++k) {
    full_net += std::to_string(k) + "\nNet " + std::to_string(k) + "\n";
    net_lines.insert(net_lines.end(), {std::to_string(k), "Net " + std::to_string(k)});
  }

  const PipeCase cases[] = {
      {"A, the whole table", full_rank, "Plevorin.cfg", Lines(rank_lines), 24},
      {"a, one row (DOS line ends)",
       "a\r\n300\r\nElite\r\n90\r\n\r\n200\r\n10\r\nC:\\RG\\DATA\\USERS.DAT\r\n", "Plevorin.cfg",
       RankRows({"300", "Elite", "90"}, 6) + kWindowLines, 24},
      {"B", "B\n25\n30\n", "RandUset.dat", Lines({"25", "30"}), 24},
      {"b, converted numbers", "b\n\n$10 credits\n-7\n", "RandUset.dat", Lines({"16", "-7"}), 24},
      {"C, fourteen networks", full_net, "FDNET.dAT", Lines(net_lines), 24},
      {"c, one network", "c\nC:\\FD\n2\nFidoNet\n\n\n", "FDNET.dAT",
       Lines({"C:\\FD", "2", "FidoNet"}) + EmptyLines(26), 24},
      {"empty choice", "\n", nullptr, "", 24},
      {"other text", "Plevorin\n", nullptr, "", 16},
      {"letter and a blank", "A \n", nullptr, "", 16},
  };
  for (const PipeCase& c : cases) {
    Tree tree;
    RunResult run = RunPiped(tree, c.keys);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    // Nothing is drawn when standard output is not a terminal.
    EXPECT_EQ(run.out, "") << c.name;
    if (c.file != nullptr) {
      EXPECT_EQ(WorkFiles(tree), std::vector<std::string>{c.file}) << c.name;
      EXPECT_EQ(tree.Read(c.file), c.bytes) << c.name;
    } else {
      EXPECT_EQ(WorkFiles(tree), std::vector<std::string>{}) << c.name;
    }
    ASSERT_EQ(run.dump.size(), 4002u) << c.name;
    EXPECT_EQ(run.cursor_column(), 1) << c.name;
    EXPECT_EQ(run.cursor_row(), c.cursor_row) << c.name;
  }
}

TEST(SetupE2eTest, MenuStaysOnDisplay) {
  Tree tree;
  RunResult run = RunPiped(tree, "x\n");
  ASSERT_EQ(run.dump.size(), 4002u);
  EXPECT_EQ(run.TextAt(31, 7, 48), "Setup Program v2.0");
  EXPECT_EQ(run.TextAt(30, 10, 43), "Plevorin Setup");
  EXPECT_EQ(run.TextAt(25, 15, 26), "x ");
}

TEST(SetupE2eTest, ReplacesAFileWhoseNameDiffersInCase) {
  Tree tree;
  tree.Write("plevorin.CFG", "old\r\n");
  tree.Write("fdnet.dat", "old\r\n");
  tree.Write("RANDUSET.DAT", "1\r\n2\r\n");
  ASSERT_EQ(RunPiped(tree, "a\n5\nFive\n50\n\n" + kWindowKeys).status, 0);
  ASSERT_EQ(RunPiped(tree, "b\n5\n6\n").status, 0);
  ASSERT_EQ(RunPiped(tree, "c\nC:\\FD\n\n\n").status, 0);
  EXPECT_EQ(WorkFiles(tree),
            (std::vector<std::string>{"RANDUSET.DAT", "fdnet.dat", "plevorin.CFG"}));
  EXPECT_EQ(tree.Read("plevorin.CFG"), RankRows({"5", "Five", "50"}, 6) + kWindowLines);
  EXPECT_EQ(tree.Read("RANDUSET.DAT"), Lines({"5", "6"}));
  EXPECT_EQ(tree.Read("fdnet.dat"), Lines({"C:\\FD"}) + EmptyLines(28));
}

struct FailureCase {
  const char* name;
  std::string keys;
  int status;
  std::string err;
};

TEST(SetupE2eTest, EndOfInputLeavesTheEarlierFile) {
  const FailureCase cases[] = {
      {"end of the script in the table", "a\n10\nElite\n", 255, ""},
      {"ctrl-c in the script", "c\nC:\\FD\n1\x03\n\n\n", 255, ""},
      {"end of the script in a number", "b\n25\n\n\n", 255, ""},
      {"end of the script after a word that is not a number", "b\n12abc\n", 255, ""},
  };
  for (const FailureCase& c : cases) {
    Tree tree;
    tree.Write("Plevorin.cfg", "old table\r\n");
    tree.Write("RandUset.dat", "1\r\n2\r\n");
    tree.Write("FDNET.dAT", "old list\r\n");
    RunResult run = RunPiped(tree, c.keys);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.err, tree.Expand(c.err)) << c.name;
    EXPECT_EQ(tree.Read("Plevorin.cfg"), "old table\r\n") << c.name;
    EXPECT_EQ(tree.Read("RandUset.dat"), "1\r\n2\r\n") << c.name;
    EXPECT_EQ(tree.Read("FDNET.dAT"), "old list\r\n") << c.name;
    EXPECT_EQ(WorkFiles(tree).size(), 3u) << c.name;
    EXPECT_EQ(run.dump.size(), 4002u) << c.name;
  }
}

// Every number field takes only a number that fits it: a word, or a number
// outside the field's range, is asked again at the field, and what is
// written reads back as what the sysop meant.
TEST(SetupE2eTest, NumbersThatDoNotFitAreAskedAgain) {
  const PipeCase cases[] = {
      {"bonus amounts", "b\n40000\n-40000\n2147483648\n$10000\n$8000\n12abc\n7 minutes\n",
       "RandUset.dat", Lines({"-32768", "7"}), 24},
      {"ranking amount and SL",
       "a\n65536\n-2\n99999999999999999999\n10\nElite\n256\n-2\n\n-1\n\n" + kWindowKeys,
       "Plevorin.cfg", RankRows({"10", "Elite", "-1"}, 6) + kWindowLines, 24},
      {"ranking window", "a\n10\nElite\n100\n\n256\n-1\n$100\n20\nC:\\RG\\DATA\\USERS.DAT\n",
       "Plevorin.cfg",
       RankRows({"10", "Elite", "100"}, 6) + Lines({"C:\\RG\\DATA\\USERS.DAT", "-1", "20"}), 24},
      {"zones", "c\nC:\\FD\n70000\n-2\n$10000\nFido\n2\nFidoNet\n\n\n", "FDNET.dAT",
       Lines({"C:\\FD", "2", "FidoNet"}) + EmptyLines(26), 24},
  };
  for (const PipeCase& c : cases) {
    Tree tree;
    RunResult run = RunPiped(tree, c.keys);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(tree.Read(c.file), c.bytes) << c.name;
    ASSERT_EQ(run.dump.size(), 4002u) << c.name;
    // The reason is gone once a number fits.
    EXPECT_EQ(run.TextAt(1, 25, 80), std::string(80, ' ')) << c.name;
  }
}

// The screen after a refused number, left by the end of the script: the
// field as it was before the entry, the cursor on it, the reason below.
TEST(SetupE2eTest, RefusedNumberSaysWhyOnTheLastRow) {
  struct Case {
    std::string keys;
    int column;
    int row;
    std::string field;  // the field's cells from the cursor on, as the screen drew them
    std::string why;
  };
  const Case cases[] = {
      {"b\n40000\n", 56, 10, "     ",
       "40000 is out of range. Type -32768 to 32767 or $0 to $FFFF."},
      {"b\n25\n\n30min\n", 56, 12, "     ",
       "30min is not a number. Type -32768 to 32767 or $0 to $FFFF."},
      {"a\n10\nElite\n256\n", 43, 13, "   ",
       "256 is out of range. Type 0 to 255 (-1 for 255) or $0 to $FF."},
      {"c\nC:\\FD\n70000\n", 4, 16, "......",
       "70000 is out of range. Type 0 to 65535 (-1 for 65535) or $0 to $FFFF."},
  };
  for (const Case& c : cases) {
    Tree tree;
    tree.Write("RandUset.dat", "1\r\n2\r\n");
    RunResult run = RunPiped(tree, c.keys);
    EXPECT_EQ(run.status, 255) << c.keys;
    EXPECT_EQ(run.err, "") << c.keys;
    ASSERT_EQ(run.dump.size(), 4002u) << c.keys;
    EXPECT_EQ(run.TextAt(1, 25, static_cast<int>(c.why.size())), c.why) << c.keys;
    EXPECT_EQ(run.AttributeAt(1, 25), 0x0C) << c.keys;
    EXPECT_EQ(run.cursor_column(), c.column) << c.keys;
    EXPECT_EQ(run.cursor_row(), c.row) << c.keys;
    // What was typed is gone from the field.
    EXPECT_EQ(run.TextAt(c.column, c.row, c.column + static_cast<int>(c.field.size()) - 1), c.field)
        << c.keys;
    EXPECT_EQ(tree.Read("RandUset.dat"), "1\r\n2\r\n") << c.keys;
  }
}

UserRecord RankedUser(const std::string& name, uint8_t sl, uint16_t messages) {
  UserRecord user;
  user.SetName(name);
  user.SetSecurityLevel(sl);
  user.SetMessageCount(messages);
  user.SetLevelName("New User");
  return user;
}

// A table of two rows, ended by an empty amount: Max SL, Min SL and the
// path are still asked, the four rows left out are copies of the second,
// and the ranking ranks as with those two rows alone.
TEST(SetupE2eTest, EarlyEndedTableRanksAsItsRows) {
  Tree tree;
  WriteStandardBbs(tree);
  const std::string users = "C:\\RG\\DATA\\Users.dat";
  RunResult setup =
      RunPiped(tree, "a\n10\nValidated\n100\n50\nMember\n120\n\n200\n20\n" + users + "\n");
  ASSERT_EQ(setup.status, 0) << setup.err;
  EXPECT_EQ(tree.Read("Plevorin.cfg"), Lines({"10", "Validated", "100"}) +
                                           RankRows({"50", "Member", "120"}, 5) +
                                           Lines({users, "200", "20"}));
  ASSERT_EQ(setup.dump.size(), 4002u);
  EXPECT_EQ(setup.TextAt(16, 21, 21), "[.200]");
  EXPECT_EQ(setup.TextAt(42, 21, 47), "[20..]");
  EXPECT_EQ(setup.TextAt(40, 23, 62), "[." + users + ".");

  const std::vector<UserRecord> before = {
      RankedUser("SYSOP", 255, 0),  // record 0: never ranked
      RankedUser("NO POSTS", 50, 0), RankedUser("FEW", 50, 10),   RankedUser("SOME", 50, 30),
      RankedUser("MANY", 50, 51),    RankedUser("ABOVE", 250, 0), RankedUser("AT MIN", 20, 0)};
  tree.Write(users, EncodeUserFile(before));
  RunResult run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<UserRecord> after = before;
  for (auto [k, level, sl] : {std::tuple{1, "Validated", 100}, std::tuple{2, "Validated", 100},
                              std::tuple{3, "Member", 120}}) {
    after[k].SetLevelName(level);
    after[k].SetSecurityLevel(static_cast<uint8_t>(sl));
  }
  EXPECT_EQ(tree.Read(users), EncodeUserFile(after));
}

// What would not work is not saved: the earlier file stays byte for byte,
// the screen's last row and a line on standard error say why, and the
// status is 65.
TEST(SetupE2eTest, TableThatWouldNotWorkIsNotSaved) {
  struct Case {
    const char* name;
    std::string keys;
    const char* file;
    std::string err;  // $WORK: Tree::Expand
    std::string why;
  };
  const std::string row = "a\n10\nValidated\n100\n\n";
  const Case cases[] = {
      {"empty path", row + "200\n20\n\n", "Plevorin.cfg",
       "vestran-setup: ranking table not saved: $WORK/Plevorin.cfg: the path to the USER.DAT "
       "file is empty\n",
       "Ranking table not saved: the path to the USER.DAT file is empty."},
      {"empty Max SL", row + "\n", "Plevorin.cfg",
       "vestran-setup: ranking table not saved: $WORK/Plevorin.cfg: Max SL Not to Touch is "
       "empty\n",
       "Ranking table not saved: Max SL Not to Touch is empty."},
      {"empty Min SL", row + "200\n\n", "Plevorin.cfg",
       "vestran-setup: ranking table not saved: $WORK/Plevorin.cfg: Min SL Not to Touch is "
       "empty\n",
       "Ranking table not saved: Min SL Not to Touch is empty."},
      {"no row", "a\n\n", "Plevorin.cfg",
       "vestran-setup: ranking table not saved: $WORK/Plevorin.cfg: the table has no row\n",
       "Ranking table not saved: the table has no row."},
      {"empty FrontDoor path", "c\n\n", "FDNET.dAT",
       "vestran-setup: network list not saved: $WORK/FDNET.dAT: the path to Front Door is "
       "empty\n",
       "Network list not saved: the path to Front Door is empty."},
      {"name without a zone", "c\nC:\\FD\n1\nFidoNet\n\nOthernet\n", "FDNET.dAT",
       "vestran-setup: network list not saved: $WORK/FDNET.dAT: network 2 has a name but no "
       "zone\n",
       "Network list not saved: network 2 has a name but no zone."},
  };
  const std::string earlier = Lines({"10", "Validated", "100"}) +
                              RankRows({"50", "Member", "120"}, 5) +
                              Lines({"C:\\RG\\DATA\\Users.dat", "200", "20", "the sysop's note"});
  for (const Case& c : cases) {
    for (bool file_there : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (file_there ? ", earlier file" : ", no earlier file"));
      Tree tree;
      if (file_there) tree.Write(c.file, earlier);
      RunResult run = RunPiped(tree, c.keys);
      EXPECT_EQ(run.status, 65);
      EXPECT_EQ(run.err, tree.Expand(c.err));
      if (file_there) {
        EXPECT_EQ(tree.Read(c.file), earlier);
        EXPECT_EQ(WorkFiles(tree), std::vector<std::string>{c.file});
      } else {
        EXPECT_EQ(WorkFiles(tree), std::vector<std::string>{});
      }
      ASSERT_EQ(run.dump.size(), 4002u);
      EXPECT_EQ(run.TextAt(1, 25, 80), c.why + std::string(80 - c.why.size(), ' '));
      EXPECT_EQ(run.cursor_column(), 1);
      EXPECT_EQ(run.cursor_row(), 24);
    }
  }
}

TEST(SetupE2eTest, ClosedInputIsTheBreakKey) {
  // Started with standard input closed (from a cron line or a service), the
  // program has no keys at all: it ends as at the end of a script, within
  // the time limit given here, instead of waiting for ever.
  Tree tree;
  tree.Write("RandUset.dat", "1\r\n2\r\n");
  RunResult run = tree.Run("/bin/sh", {"-c", "exec timeout 10 " VESTRAN_SETUP_BIN " <&-"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tree.Read("RandUset.dat"), "1\r\n2\r\n");
  EXPECT_EQ(run.dump.size(), 4002u);
}

TEST(SetupE2eTest, FileThatCannotBeReplacedEndsWithItsError) {
  Tree tree;
  tree.MakeDir("RandUset.dat");
  RunResult run = RunPiped(tree, "b\n25\n30\n");
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err, tree.Expand("Runtime error 5 at rename RandUset.dat.\n"
                                 "vestran-setup: cannot rename RandUset.dat: $WORK/RandUset.dat: a "
                                 "directory, not a file\n"));
  // No temporary file is left behind.
  EXPECT_EQ(WorkFiles(tree), std::vector<std::string>{"RandUset.dat"});
}

// The three editors, each with the file it writes (as the program spells
// it), the keys of a short entry and what that entry writes.
// "owner NAME, group NAME" of the file at `path`.
std::string OwnerAndGroupOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  const struct passwd* pw = ::getpwuid(st.st_uid);
  const struct group* gr = ::getgrgid(st.st_gid);
  return std::string("owner ") + (pw ? pw->pw_name : std::to_string(st.st_uid)) + ", group " +
         (gr ? gr->gr_name : std::to_string(st.st_gid));
}

struct EditorCase {
  const char* file;
  std::string keys;
  std::string bytes;
};

std::vector<EditorCase> EditorCases() {
  return {
      {"Plevorin.cfg", "a\n5\nFive\n50\n\n" + kWindowKeys,
       RankRows({"5", "Five", "50"}, 6) + kWindowLines},
      {"RandUset.dat", "b\n5\n6\n", Lines({"5", "6"})},
      {"FDNET.dAT", "c\nC:\\FD\n\n\n", Lines({"C:\\FD"}) + EmptyLines(28)},
  };
}

TEST(SetupE2eTest, ReadOnlySettingsFileIsRefusedAndLeft) {
  // As DOS does, also for root; the sysop's own spelling is reported.
  for (const EditorCase& c : EditorCases()) {
    for (bool other_user : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (other_user ? " as another user" : " as this user"));
      Tree tree;
      tree.Write(c.file, "the sysop's settings\r\n");
      const std::string path = tree.Path(c.file);
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      RunResult run;
      if (other_user) {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(tree.work().c_str(), 0777), 0);
        ASSERT_EQ(::chmod(tree.root().c_str(), 0777), 0);
        {
          std::ofstream out(tree.root() + "/keys", std::ios::binary | std::ios::trunc);
          out << c.keys;
        }
        run = tree.Run("/bin/sh", {"-c",
                                   "cat ../keys | exec setpriv --reuid=65534 "
                                   "--regid=65534 --clear-groups " VESTRAN_SETUP_BIN});
      } else {
        run = RunPiped(tree, c.keys);
      }
      EXPECT_EQ(run.status, 5);
      EXPECT_EQ(run.err, "Runtime error 5 at create " + std::string(c.file) +
                             ".\nvestran-setup: cannot create " + c.file + ": " + path +
                             ": the file is read-only (" + OwnerAndGroupOf(path) +
                             ", mode 0444)\n");
      EXPECT_EQ(tree.Read(c.file), "the sysop's settings\r\n");
      EXPECT_EQ(WorkFiles(tree), std::vector<std::string>{c.file});
    }
  }
}

TEST(SetupE2eTest, SettingsFileThatIsALinkIsWrittenThrough) {
  for (const EditorCase& c : EditorCases()) {
    SCOPED_TRACE(c.file);
    Tree tree;
    // The sysop keeps the real file with the BBS's other settings.
    tree.Write("C:\\RG\\settings.txt", "old settings\r\n");
    const std::string target = tree.Path("C:\\RG\\settings.txt");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
      // Root's, as a run as root needs it, in a group of another account's
      // that may only read it.
      ASSERT_EQ(::chown(target.c_str(), 0, 65534), 0);
    }
    const std::string link = tree.Path(c.file);
    ASSERT_EQ(::symlink("../c/RG/settings.txt", link.c_str()), 0);

    RunResult run = RunPiped(tree, c.keys);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tree.Read("C:\\RG\\settings.txt"), c.bytes);
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(WorkFiles(tree), std::vector<std::string>{c.file});
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("C:\\RG"))) {
      beside.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{"settings.txt"});
  }
}

// vestran-setup on a pseudo-terminal of 80x25.
class PtySession {
 public:
  explicit PtySession(const Tree& tree) : dump_path_(tree.root() + "/screen.dump") {
    // The terminal's mode before the program starts: the line discipline's
    // defaults, as a fresh terminal has them.
    int m = -1;
    int s = -1;
    if (::openpty(&m, &s, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    ::tcgetattr(s, &before_);
    ::close(m);
    ::close(s);
    winsize size = {25, 80, 0, 0};
    pid_ = ::forkpty(&master_, nullptr, &before_, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      if (::chdir(tree.work().c_str()) != 0) ::_exit(127);
      ::setenv("VESTRAN_DRIVE_C", tree.drive_c().c_str(), 1);
      ::setenv("VESTRAN_SCREEN_DUMP", dump_path_.c_str(), 1);
      ::setenv("TERM", "xterm", 1);
      ::execl(VESTRAN_SETUP_BIN, VESTRAN_SETUP_BIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::filesystem::remove(dump_path_);
  }

  ~PtySession() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Waits until the program has put the terminal in raw mode and drawn its
  // menu.
  bool WaitForRawMode() {
    for (int i = 0; i < 500; ++i) {
      termios now;
      Drain(10);
      if (::tcgetattr(master_, &now) == 0 && !(now.c_lflag & (ICANON | ECHO | ISIG)) &&
          output_.find("Setup Program v2.0") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  void Type(const std::string& keys) {
    size_t done = 0;
    while (done < keys.size()) {
      ssize_t put = ::write(master_, keys.data() + done, keys.size() - done);
      if (put <= 0) throw std::runtime_error("write to pty");
      done += static_cast<size_t>(put);
    }
  }

  void Signal(int signal) { ::kill(pid_, signal); }

  // Waits for the program to end and returns its exit status (128 +
  // signal when a signal ended it).
  int Wait() {
    for (int i = 0; i < 1000; ++i) {
      Drain(10);
      int wstatus = 0;
      if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) {
        exited_ = true;
        Drain(10);
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      }
      // A terminal whose other end has closed does not make the wait above
      // wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  // Whether the terminal is in the mode it had before the program.
  bool TerminalRestored() const {
    termios after;
    if (::tcgetattr(master_, &after) != 0) return false;
    return after.c_iflag == before_.c_iflag && after.c_oflag == before_.c_oflag &&
           after.c_cflag == before_.c_cflag && after.c_lflag == before_.c_lflag &&
           std::equal(std::begin(after.c_cc), std::end(after.c_cc), std::begin(before_.c_cc));
  }

  const std::string& output() const { return output_; }

  RunResult Dump() const {
    RunResult result;
    std::ifstream in(dump_path_, std::ios::binary);
    result.dump.assign(std::istreambuf_iterator<char>(in), {});
    return result;
  }

 private:
  void Drain(int wait_ms) {
    pollfd fd = {master_, POLLIN, 0};
    while (::poll(&fd, 1, wait_ms) > 0 && (fd.revents & POLLIN)) {
      char buf[4096];
      ssize_t got = ::read(master_, buf, sizeof buf);
      if (got <= 0) return;
      output_.append(buf, static_cast<size_t>(got));
      wait_ms = 0;
    }
  }

  std::string dump_path_;
  termios before_{};
  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string output_;
};

TEST(SetupE2eTest, RawModeEntryOnATerminal) {
  Tree tree;
  PtySession session(tree);
  ASSERT_TRUE(session.WaitForRawMode());
  // The path with a typo taken back over a placeholder dot; a name typed,
  // cleared with Esc and typed again with a character from outside ASCII;
  // a cursor key on the next zone and Enter on it and its name.
  session.Type("c\r");
  session.Type("C:\\FDX\x7f\r");
  session.Type("1\r");
  session.Type("Fido\x1bR\xC3\xA9seau\r");
  session.Type("\x1b[A\x1b[15~\r\r");
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_TRUE(session.TerminalRestored());
  EXPECT_EQ(tree.Read("FDNET.dAT"), Lines({"C:\\FD", "1", "R\x82seau"}) + EmptyLines(26));

  RunResult dump = session.Dump();
  ASSERT_EQ(dump.dump.size(), 4002u);
  EXPECT_EQ(dump.TextAt(3, 11, 11), "[C:\\FD ..");
  EXPECT_EQ(dump.TextAt(15, 16, 25), "[.R\x82seau...");
  EXPECT_EQ(dump.cursor_column(), 1);
  EXPECT_EQ(dump.cursor_row(), 24);
  // The screen was drawn on the terminal in UTF-8.
  EXPECT_NE(session.output().find("Setup Program v2.0"), std::string::npos);
  EXPECT_NE(session.output().find("\xC3\xA9"), std::string::npos);
}

TEST(SetupE2eTest, CtrlCOnATerminal) {
  Tree tree;
  tree.Write("Plevorin.cfg", "old table\r\n");
  PtySession session(tree);
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("a\r100\rEli\x03");
  EXPECT_EQ(session.Wait(), 255);
  EXPECT_TRUE(session.TerminalRestored());
  EXPECT_EQ(tree.Read("Plevorin.cfg"), "old table\r\n");
  EXPECT_EQ(WorkFiles(tree), std::vector<std::string>{"Plevorin.cfg"});
  RunResult dump = session.Dump();
  ASSERT_EQ(dump.dump.size(), 4002u);
  EXPECT_EQ(dump.TextAt(30, 13, 33), "Eli ");
  EXPECT_EQ(dump.cursor_column(), 33);
  EXPECT_EQ(dump.cursor_row(), 13);
}

TEST(SetupE2eTest, RefusedNumberOnATerminal) {
  Tree tree;
  PtySession session(tree);
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("b\r12abc\r25\r30\r");
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_TRUE(session.TerminalRestored());
  EXPECT_NE(session.output().find("12abc is not a number. Type -32768 to 32767 or $0 to $FFFF."),
            std::string::npos);
  EXPECT_EQ(tree.Read("RandUset.dat"), Lines({"25", "30"}));
  EXPECT_EQ(session.Dump().dump.size(), 4002u);
}

TEST(SetupE2eTest, TerminatingSignalsGiveTheTerminalBack) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    Tree tree;
    tree.Write("RandUset.dat", "1\r\n2\r\n");
    PtySession session(tree);
    ASSERT_TRUE(session.WaitForRawMode()) << signal;
    session.Type("b\r25\r");
    // Let the program read the keys typed so far before the signal comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.Signal(signal);
    // SIGINT is the break key; the others end the program as they would
    // any other.
    EXPECT_EQ(session.Wait(), signal == SIGINT ? 255 : 128 + signal) << signal;
    EXPECT_TRUE(session.TerminalRestored()) << signal;
    EXPECT_EQ(tree.Read("RandUset.dat"), "1\r\n2\r\n") << signal;
    EXPECT_EQ(session.Dump().dump.size(), 4002u) << signal;
  }
}

}  // namespace
}  // namespace vestran::e2e
