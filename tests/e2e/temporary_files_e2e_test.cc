// What the files written whole leave behind: a run killed while it writes
// Users.Bak or an archive, the leftovers of a killed run, and the screen
// dump's name taken as written.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "fixtures/record_writers.h"
#include "fixtures/test_bytes.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/zip_files.h"

namespace vestran::e2e {
namespace {

constexpr char kVestranPrefix[] = ".vestran-tmp-";
constexpr char kSetupPrefix[] = ".vestran-setup-tmp-";
const std::string kUsers = "C:\\RG\\DATA\\Users.dat";

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Whether the file system of `dir` makes unnamed files (O_TMPFILE).
bool MakesUnnamedFiles(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Starts `program` in the tree's work folder, as the harness runs it but
// without waiting, and returns its process id.
pid_t Start(const Tree& tree, const std::string& program, const std::vector<std::string>& args,
            const std::string& dump_path = "") {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(tree.work().c_str()) != 0) ::_exit(127);
    ::setenv("VESTRAN_DRIVE_C", tree.drive_c().c_str(), 1);
    ::unsetenv("COMSPEC");
    if (dump_path.empty()) {
      ::unsetenv("VESTRAN_SCREEN_DUMP");
    } else {
      ::setenv("VESTRAN_SCREEN_DUMP", dump_path.c_str(), 1);
    }
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// A file that a running program writes in `dir` to put in place later: an
// unnamed one ("DIR/#INODE (deleted)") or one under vestran's prefix.
struct TemporaryFd {
  std::string proc_path;  // /proc/PID/fd/N
  std::string target;     // what that link names
};

std::optional<TemporaryFd> FindTemporaryFd(pid_t pid, const std::string& dir) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = ::opendir(fds.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<TemporaryFd> found;
  while (dirent* entry = ::readdir(listing)) {
    const std::string proc_path = fds + "/" + entry->d_name;
    char buf[4096];
    ssize_t n = ::readlink(proc_path.c_str(), buf, sizeof buf);
    if (n <= 0) continue;
    const std::string target(buf, static_cast<size_t>(n));
    if (target.compare(0, dir.size() + 1, dir + "/") != 0) continue;
    const std::string name = target.substr(dir.size() + 1);
    const bool unnamed = name[0] == '#' && name.find(" (deleted)") != std::string::npos;
    if (unnamed || name.compare(0, sizeof kVestranPrefix - 1, kVestranPrefix) == 0) {
      found = TemporaryFd{proc_path, target};
      break;
    }
  }
  ::closedir(listing);
  return found;
}

uint64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// A tree whose ranking copies a user file of about 47 MB to Users.Bak, and
// whose backup archives a data folder with 24 MB that does not compress
// (so that well after the kill's 8 MB there is more to write, even when
// the backup is quick and the machine slow to look).
// Last night's Users.Bak and KORVDATA.ZAR are small and stand in the work
// folder.
class KilledWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStandardBbs(tree_);
    tree_.Write("Plevorin.Cfg",
                "10\r\nValidated\r\n100\r\n50\r\nMember\r\n120\r\n100\r\nRegular\r\n140\r\n"
                "200\r\nVeteran\r\n160\r\n400\r\nElite\r\n180\r\n800\r\nLegend\r\n200\r\n" +
                    kUsers + "\r\n200\r\n20\r\n");
    std::vector<UserRecord> users(30000);
    for (size_t i = 0; i < users.size(); ++i) {
      users[i].SetSecurityLevel(static_cast<uint8_t>(21 + i % 180));
      users[i].SetMessageCount(static_cast<uint16_t>(i % 900));
    }
    users_ = EncodeUserFile(users);
    for (int k = 0; k < 6; ++k) {
      tree_.Write("C:\\RG\\DATA\\Big" + std::to_string(k) + ".dat",
                  Noise(4 << 20, static_cast<uint32_t>(k + 1)));
    }
  }

  // The files of a night before.  The large user file only for the
  // ranking, so that the backup's time goes to the noise.
  void ResetLastNight(bool large_user_file = true) {
    tree_.Write(kUsers, large_user_file ? users_ : users_.substr(0, 10 * UserRecord::kSize));
    tree_.Write("Users.Bak", "last night's copy");
    WriteZip(tree_.Path("KORVDATA.ZAR"), {{"Users.dat", "last night's users"}});
    last_archive_ = tree_.Read("KORVDATA.ZAR");
  }

  Tree tree_;
  std::string users_;
  std::string last_archive_;
};

TEST_F(KilledWriteTest, KillWhileWritingLeavesNoStrayFile) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // The moment of the kill, once the temporary file is seen: after it has
    // grown to `grown` bytes, then `delay` later.
    uint64_t grown;
    std::chrono::microseconds delay;
  };
  using std::chrono::microseconds;
  const Case cases[] = {
      {"Users.Bak, at once", {"-M", "BULL1", "C:\\RG\\"}, 0, microseconds(0)},
      {"Users.Bak, 2 ms in", {"-M", "BULL1", "C:\\RG\\"}, 0, microseconds(2000)},
      {"KORVDATA.ZAR, at once", {"-BK", "BULL1", "C:\\RG\\"}, 0, microseconds(0)},
      {"KORVDATA.ZAR, 1 MB in", {"-BK", "BULL1", "C:\\RG\\"}, 1 << 20, microseconds(0)},
      {"KORVDATA.ZAR, 8 MB in", {"-BK", "BULL1", "C:\\RG\\"}, 8 << 20, microseconds(0)},
  };
  const bool unnamed = MakesUnnamedFiles(tree_.work());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool backup = c.args[0] == "-BK";
    ResetLastNight(!backup);
    const std::set<std::string> before = Names(tree_.work());

    pid_t pid = Start(tree_, VESTRAN_BIN, c.args);
    std::optional<TemporaryFd> temp;
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
      temp = FindTemporaryFd(pid, tree_.work());
      if (temp && SizeOf(temp->proc_path) >= c.grown) break;
    }
    std::this_thread::sleep_for(c.delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(temp.has_value()) << "the run ended before its temporary file was seen";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The kill came before the new file took its place: last night's files
    // are whole, and (where the file system allows) the new one never had a
    // name, so nothing at all is left.
    EXPECT_EQ(tree_.Read("Users.Bak"), "last night's copy");
    EXPECT_EQ(tree_.Read("KORVDATA.ZAR"), last_archive_);
    if (unnamed) {
      EXPECT_NE(temp->target.find("/#"), std::string::npos) << temp->target;
      EXPECT_EQ(Names(tree_.work()), before);
    }
    for (const std::string& name : Names(tree_.work())) {
      if (before.count(name) == 0) {
        EXPECT_EQ(name.compare(0, sizeof kVestranPrefix - 1, kVestranPrefix), 0) << name;
      }
    }

    // A whole run afterwards leaves its own files and nothing else.
    RunResult run = tree_.RunVestran(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> expected = before;
    if (backup) expected.insert({"Back.log", "KORVLOGS.ZAR"});
    EXPECT_EQ(Names(tree_.work()), expected);
    if (!backup) {
      EXPECT_EQ(tree_.Read("Users.Bak"), users_);
    } else {
      EXPECT_GT(tree_.Read("KORVDATA.ZAR").size(), size_t{12} << 20);
    }
  }
}

TEST(LeftoverTemporariesE2eTest, EachProgramRemovesOnlyItsOwn) {
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> removed;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"vestran",
       VESTRAN_BIN,
       {"-I", "BULL1", "C:\\RG\\"},
       "",
       {".vestran-tmp-Ab12Cd", ".vestran-tmp-dump-4711"},
       {".vestran-setup-tmp-Xy34Zw", "vestran-tmp-Ab12Cd", "Users.Bak"}},
      {"vestran-setup",
       VESTRAN_SETUP_BIN,
       {},
       "\n",
       {".vestran-setup-tmp-Xy34Zw"},
       {".vestran-tmp-Ab12Cd", ".vestran-tmp-dump-4711", "Users.Bak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteStandardBbs(tree);
    // A killed run's named temporary file is as large as what it wrote.
    for (const std::string& name : c.removed) tree.Write(name, std::string(1 << 20, 'x'));
    for (const std::string& name : c.kept) tree.Write(name, "kept");
    RunResult run = tree.Run(c.program, c.args, {}, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::set<std::string> names = Names(tree.work());
    for (const std::string& name : c.removed) EXPECT_EQ(names.count(name), 0u) << name;
    for (const std::string& name : c.kept) EXPECT_EQ(tree.Read(name), "kept") << name;
  }
}

// VESTRAN_SCREEN_DUMP names a Linux path exactly: a file whose name differs
// only in case is another file and is left alone, on every way out.
TEST(ScreenDumpE2eTest, DumpPathIsTakenAsWritten) {
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string input;
    int status;
  };
  const Case cases[] = {
      {"vestran, a whole run", VESTRAN_BIN, {"-I", "BULL1", "C:\\RG\\"}, "", 0},
      {"vestran, an error box", VESTRAN_BIN, {"BULL1"}, "", 1},
      {"vestran-setup", VESTRAN_SETUP_BIN, {}, "\n", 0},
      {"vestran-setup, end of input", VESTRAN_SETUP_BIN, {}, "b\n", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteStandardBbs(tree);
    // The harness has the dump written to ROOT/screen.dump.
    const std::string other = tree.root() + "/SCREEN.DUMP";
    WriteFile(other, "the sysop's own file");
    RunResult run = tree.Run(c.program, c.args, {}, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.dump.size(), 4002u);
    EXPECT_EQ(Slurp(other), "the sysop's own file");
    for (const std::string& name : Names(tree.root())) {
      EXPECT_EQ(name.find("tmp"), std::string::npos) << name;
    }
  }
}

TEST_F(KilledWriteTest, DumpOfATerminatingSignalIsTakenAsWritten) {
  ResetLastNight();
  const std::string dump = tree_.root() + "/screen.dump";
  const std::string other = tree_.root() + "/Screen.Dump";
  WriteFile(other, "the sysop's own file");
  pid_t pid = Start(tree_, VESTRAN_BIN, {"-M", "BULL1", "C:\\RG\\"}, dump);
  // Ended while it copies the user file, with the status screen on display.
  bool seen = false;
  while (!seen && ::waitpid(pid, nullptr, WNOHANG) == 0) {
    seen = FindTemporaryFd(pid, tree_.work()).has_value();
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(seen);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(SizeOf(dump), 4002u);
  EXPECT_EQ(Slurp(other), "the sysop's own file");
  for (const std::string& name : Names(tree_.root())) {
    EXPECT_EQ(name.find("tmp"), std::string::npos) << name;
  }
  EXPECT_EQ(tree_.Read("Users.Bak"), "last night's copy");
}

}  // namespace
}  // namespace vestran::e2e
