// Root's screen dump: a file of root's own, written only where no other
// account can write, on every way out of both programs.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 65534;
const std::vector<std::string> kAsAnotherAccount = {"--reuid=65534", "--regid=65534",
                                                    "--clear-groups"};

// A directory of root's in the temporary directory, for the dump only.
class DumpDirectory {
 public:
  explicit DumpDirectory(mode_t mode) {
    std::string pattern = (fs::temp_directory_path() / "vestran-dump-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (::chmod(path_.c_str(), mode) != 0) throw std::runtime_error("chmod failed");
  }
  ~DumpDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Every entry of `dir`: owner, mode and bytes.
std::map<std::string, std::string> Entries(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    entries[entry.path().filename().string()] = std::to_string(st.st_uid) + " " +
                                                std::to_string(st.st_mode & 07777) + " " +
                                                std::string(std::istreambuf_iterator<char>(in), {});
  }
  return entries;
}

class RootScreenDumpE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another account";
    saved_umask_ = ::umask(022);
  }
  void TearDown() override {
    if (::geteuid() == 0) ::umask(saved_umask_);
  }

  mode_t saved_umask_ = 0;
};

// The other account's setuid, world-writable file under the dump's name:
// in a sticky world-writable directory (as /tmp) root writes no dump at
// all, says so in one line and ends as it would have; in a directory of
// root's the dump replaces it as a new file of root's, its mode 0644 less
// the umask.  The same for a finished run, a run ended by a signal and a
// setup session.
TEST_F(RootScreenDumpE2eTest, TheDumpIsRootsOwnOrNone) {
  enum class Way { kRun, kSignal, kSetup };
  struct Case {
    const char* what;
    Way way;
    bool sticky;  // the dump's directory: 01777; otherwise root's 0755
    mode_t umask;
  };
  const Case cases[] = {
      {"run, sticky directory", Way::kRun, true, 022},
      {"run ended by SIGTERM, sticky directory", Way::kSignal, true, 022},
      {"setup, sticky directory", Way::kSetup, true, 022},
      {"run, root's directory", Way::kRun, false, 027},
      {"run ended by SIGTERM, root's directory", Way::kSignal, false, 077},
      {"setup, root's directory", Way::kSetup, false, 002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
    // Kills its run in the middle of the ranking's copy.
    tree.Write("kill-run.sh", "#!/bin/sh\nkill -TERM $PPID\nsleep 10\n");
    ASSERT_EQ(::chmod(tree.Path("kill-run.sh").c_str(), 0755), 0);
    DumpDirectory dir(c.sticky ? 01777 : 0755);
    const std::string dump = dir.path() + "/screen.dump";
    if (c.sticky) {
      std::vector<std::string> args = kAsAnotherAccount;
      args.insert(args.end(),
                  {"/bin/sh", "-c", "printf planted >\"$0\" && chmod 6777 \"$0\"", dump});
      ASSERT_EQ(tree.Run("/usr/bin/setpriv", args).status, 0);
    } else {
      // An older file of the other account's, from before the directory
      // was root's alone.
      std::ofstream(dump) << "planted";
      ASSERT_EQ(::chown(dump.c_str(), kOther, kOther), 0);
    }
    ASSERT_EQ(::chmod(dump.c_str(), 06777), 0);
    const auto before = Entries(dir.path());

    ::umask(c.umask);
    RunResult run;
    const char* program = c.way == Way::kSetup ? "vestran-setup" : "vestran";
    switch (c.way) {
      case Way::kRun:
        run = tree.RunVestran({"-S", "BULL1", "C:\\RG\\"}, {{"VESTRAN_SCREEN_DUMP", dump}});
        break;
      case Way::kSignal:
        run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"}, {{"VESTRAN_SCREEN_DUMP", dump},
                                                            {"COMSPEC", tree.Path("kill-run.sh")}});
        break;
      case Way::kSetup:
        run = tree.Run(VESTRAN_SETUP_BIN, {}, {{"VESTRAN_SCREEN_DUMP", dump}}, "b\n5\n6\n");
        break;
    }
    ::umask(022);

    EXPECT_EQ(run.status, c.way == Way::kSignal ? 128 + SIGTERM : 0) << run.err;
    if (c.way == Way::kSetup) {
      EXPECT_EQ(tree.Read("RandUset.Dat"), "5\r\n6\r\n");
    }
    const auto after = Entries(dir.path());
    if (c.sticky) {
      EXPECT_EQ(run.err, std::string(program) +
                             ": will not write the screen dump as root in a directory another "
                             "account can write: " +
                             dir.path() +
                             ": owned by root (uid 0), world-writable; name a file in a "
                             "directory only root can write\n");
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(run.err, "");
      ASSERT_EQ(after.size(), 1u);
      struct stat st;
      ASSERT_EQ(::stat(dump.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(st.st_mode & 07777, 0644 & ~c.umask);
      EXPECT_EQ(st.st_size, 4002);
    }
  }
}

}  // namespace
}  // namespace vestran::e2e
