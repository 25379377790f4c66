// A run beside another account that owns the directory above the drive's
// folder and the work folder: that account can swap either folder
// (renameat2 with RENAME_EXCHANGE) for a tree of its own while the run goes
// on, a tree whose files are links that it owns, so that the link rule
// trusts them in its directories, to files only the running account may
// write.  The run holds both folders from its start: what it writes stays
// in the tree it started with.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/testing/zip_files.h"

namespace vestran::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kRunner = 65533;   // the BBS's account, which runs vestran
constexpr uid_t kSwapper = 65534;  // owns the directory above both folders
const std::chrono::year_month_day kToday(std::chrono::year(1994) / 8 / 14);

// The files some job writes, as the sample tree spells them.
const char* const kWrittenNames[] = {
    "C:\\RG\\TEXT\\BULL1.ASC",
    "C:\\RG\\LOGS\\SYSOP.LOG",
    "C:\\RG\\DATA\\USERS.DAT",
    "Users.Bak",
    "StoreNam.Dat",
    "Test.Dat",
    "KORVDATA.ZAR",
    "KORVLOGS.ZAR",
    "KORVMSGS.ZAR",
    "Back.log",
    "DUMP.BIN",  // the screen dump, a Linux path relative to the work folder
};

void ChownTree(const std::string& path, uid_t uid) {
  ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), uid, uid), 0) << entry.path();
  }
}

// The sample BBS, its drive folder and work folder the runner's, under the
// tree's root, which belongs to the swapper.  Beside them the swapper's
// copies, in which every file a job writes is a link of the swapper's to a
// file of the runner's in a folder only the runner may enter.
class SwappedTree {
 public:
  SwappedTree() {
    WriteSampleTree(tree_, kToday);
    tree_.Write("DUMP.BIN", "last night's screen");
    fs::copy(tree_.drive_c(), DecoyOf(tree_.drive_c()), fs::copy_options::recursive);
    fs::copy(tree_.work(), DecoyOf(tree_.work()), fs::copy_options::recursive);
    fs::create_directory(Private());
    int n = 0;
    for (const char* name : kWrittenNames) {
      const std::string original = tree_.Path(name);
      const std::string victim = Private() + "/victim" + std::to_string(n++);
      // What the run would take for the file: a copy of it, or for an
      // archive one it can add to.
      if (fs::exists(original)) {
        fs::copy_file(original, victim);
      } else if (fs::path(original).extension() == ".ZAR") {
        WriteZip(victim, {{"SECRET.TXT", "the runner's own archive"}});
      } else {
        std::ofstream(victim, std::ios::binary) << "the runner's file " << name << "\n";
      }
      ::chmod(victim.c_str(), 0600);
      victims_[victim] = Slurp(victim);
      const std::string decoy = DecoyOf(original);
      fs::remove(decoy);
      fs::create_symlink(victim, decoy);
    }
    ChownTree(tree_.drive_c(), kRunner);
    ChownTree(tree_.work(), kRunner);
    ChownTree(Private(), kRunner);
    ::chmod(Private().c_str(), 0700);
    ChownTree(DecoyOf(tree_.drive_c()), kSwapper);
    ChownTree(DecoyOf(tree_.work()), kSwapper);
    EXPECT_EQ(::chown(tree_.root().c_str(), kSwapper, kSwapper), 0);
    ::chmod(tree_.root().c_str(), 0755);
  }

  const Tree& tree() const { return tree_; }
  std::string DecoyOf(const std::string& path) const {
    for (const std::string& folder : {tree_.drive_c(), tree_.work()}) {
      if (path.compare(0, folder.size(), folder) == 0) {
        return folder + "-decoy" + path.substr(folder.size());
      }
    }
    return path;
  }
  // Where the file of `name` of the tree the run started with is after the
  // swap: at the decoy's path.
  std::string SwappedPath(const std::string& name) const { return DecoyOf(tree_.Path(name)); }
  std::string Private() const { return tree_.root() + "/private"; }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The victims whose bytes changed.
  std::vector<std::string> ChangedVictims() const {
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : victims_) {
      if (Slurp(path) != bytes) changed.push_back(path);
    }
    return changed;
  }

 private:
  Tree tree_;
  std::map<std::string, std::string> victims_;
};

// The swapper: a process of kSwapper's that watches a directory of the
// tree, `watched` (a DOS name), with inotify and, at the `after`-th event
// there (a file or the directory itself opened or read), exchanges the
// drive folder and the work folder with its copies.  Its exit status is 0
// once it has swapped.
pid_t StartSwapper(const SwappedTree& tree, const char* watched, int after) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(ready[1]);
    char byte = 0;
    const bool started = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return started ? pid : -1;
  }
  ::close(ready[0]);
  if (::setgroups(0, nullptr) != 0 || ::setgid(kSwapper) != 0 || ::setuid(kSwapper) != 0) {
    ::_exit(3);
  }
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 ||
      ::inotify_add_watch(watch, tree.tree().Path(watched).c_str(), IN_OPEN | IN_ACCESS) < 0) {
    ::_exit(4);
  }
  if (::write(ready[1], "r", 1) != 1) ::_exit(5);
  int seen = 0;
  alignas(struct inotify_event) char buffer[4096];
  while (seen < after) {
    struct pollfd p = {watch, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) ::_exit(6);
    const ssize_t n = ::read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      ++seen;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
  for (const std::string& folder : {tree.tree().drive_c(), tree.tree().work()}) {
    if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, tree.DecoyOf(folder).c_str(),
                    RENAME_EXCHANGE) != 0) {
      ::_exit(7);
    }
  }
  ::_exit(0);
}

TEST(SwappedTreeE2eTest, SwapAboveTheFoldersDuringARunSendsNoWriteElsewhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play the runner and the swapper";
  struct Case {
    const char* job;
    // Files of the tree the run started with that the job writes.
    std::vector<const char*> written;
    // Where the swapper watches: the BBS directory, which the run looks at
    // first, or the message folder, which only the backup reads, after it
    // has begun its last archive.
    const char* watched;
  };
  const Case cases[] = {
      {"-L", {"C:\\RG\\TEXT\\BULL1.ASC"}, "C:\\RG"},
      {"-S", {"C:\\RG\\LOGS\\SYSOP.LOG"}, "C:\\RG"},
      {"-R", {"C:\\RG\\DATA\\USERS.DAT", "StoreNam.Dat"}, "C:\\RG"},
      {"-M", {"C:\\RG\\DATA\\USERS.DAT", "Users.Bak"}, "C:\\RG"},
      {"-BK", {"KORVDATA.ZAR", "Back.log"}, "C:\\RG"},
      {"-BK", {"KORVMSGS.ZAR", "Back.log"}, "C:\\RG\\MSGS"},
      {"-I", {"DUMP.BIN"}, "C:\\RG"},
  };
  for (const Case& c : cases) {
    // The swap at the first event, and a few steps on.
    for (int after : {1, 2, 4}) {
      SCOPED_TRACE(std::string(c.job) + ", swapped at event " + std::to_string(after) + " in " +
                   c.watched);
      // On a busy machine the run may end before the swapper gets its
      // turn: that try is made again.
      bool swapped = false;
      for (int attempt = 0; attempt < 10 && !swapped; ++attempt) {
        auto tree = std::make_unique<SwappedTree>();
        std::map<std::string, std::string> before;
        for (const char* name : c.written) before[name] = tree->tree().Read(name);
        const pid_t swapper = StartSwapper(*tree, c.watched, after);
        ASSERT_GT(swapper, 0);

        RunResult run = tree->tree().Run(
            "/usr/bin/setpriv",
            {"--reuid=" + std::to_string(kRunner), "--regid=" + std::to_string(kRunner),
             "--clear-groups", VESTRAN_BIN, c.job, "BULL1", "C:\\RG\\"},
            {{"VESTRAN_SCREEN_DUMP", std::string(c.written[0]) == "DUMP.BIN" ? "DUMP.BIN" : ""}});

        ::kill(swapper, SIGKILL);  // one that is still waiting
        int status = 0;
        ::waitpid(swapper, &status, 0);
        EXPECT_EQ(tree->ChangedVictims(), std::vector<std::string>());
        swapped = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!swapped) continue;
        // The swapper's links, at the folders' paths now, are as they were.
        for (const char* name : kWrittenNames) {
          EXPECT_TRUE(fs::is_symlink(tree->tree().Path(name))) << name;
        }
        // The run went on in the tree it started with, now at the copies'
        // paths.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const char* name : c.written) {
          EXPECT_TRUE(SwappedTree::Slurp(tree->SwappedPath(name)) != before[name]) << name;
        }
      }
      EXPECT_TRUE(swapped) << "no try had the swap during the run";
    }
  }
}

}  // namespace
}  // namespace vestran::e2e
