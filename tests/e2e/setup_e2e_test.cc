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

#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string EmptyLines(int n) { return Lines(std::vector<std::string>(static_cast<size_t>(n))); }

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
      {"a, one row (DOS line ends)", "a\r\n300\r\nElite\r\n90\r\n\r\n", "Plevorin.cfg",
       Lines({"300", "Elite", "90"}) + EmptyLines(18), 24},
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
  ASSERT_EQ(RunPiped(tree, "a\n5\n\n").status, 0);
  ASSERT_EQ(RunPiped(tree, "b\n5\n6\n").status, 0);
  ASSERT_EQ(RunPiped(tree, "c\nC:\\FD\n\n\n").status, 0);
  EXPECT_EQ(WorkFiles(tree),
            (std::vector<std::string>{"RANDUSET.DAT", "fdnet.dat", "plevorin.CFG"}));
  EXPECT_EQ(tree.Read("plevorin.CFG"), Lines({"5"}) + EmptyLines(20));
  EXPECT_EQ(tree.Read("RANDUSET.DAT"), Lines({"5", "6"}));
  EXPECT_EQ(tree.Read("fdnet.dat"), Lines({"C:\\FD"}) + EmptyLines(28));
}

struct FailureCase {
  const char* name;
  std::string keys;
  int status;
  std::string err;
};

TEST(SetupE2eTest, EndOfInputAndNumberErrorLeaveTheEarlierFile) {
  const FailureCase cases[] = {
      {"end of the script in the table", "a\n10\nElite\n", 255, ""},
      {"ctrl-c in the script", "c\nC:\\FD\n1\x03\n\n\n", 255, ""},
      {"end of the script in a number", "b\n25\n\n\n", 255, ""},
      {"word that is not a number", "b\n12abc\n30\n", 106,
       "Runtime error 106 at number entry 12abc.\n"
       "vestran-setup: number entry 12abc: $WORK: invalid numeric format\n"},
      {"number beyond 32 bits", "b\n25\n$100000000\n", 106,
       "Runtime error 106 at number entry $100000000.\n"
       "vestran-setup: number entry $100000000: $WORK: invalid numeric format\n"},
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
      {"Plevorin.cfg", "a\n5\n\n", Lines({"5"}) + EmptyLines(20)},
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

TEST(SetupE2eTest, NumberErrorOnATerminal) {
  Tree tree;
  PtySession session(tree);
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("b\r12abc\r");
  EXPECT_EQ(session.Wait(), 106);
  EXPECT_TRUE(session.TerminalRestored());
  EXPECT_NE(session.output().find("Runtime error 106 at number entry 12abc."), std::string::npos);
  EXPECT_FALSE(tree.Exists("RandUset.dat"));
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
