// Runs as root refuse directories that another account can write; runs as
// any other user do not look.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 65534;
const std::string kWhat = "will not run as root in a directory another account can write";
constexpr char kCompletionLine[] = "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n";

std::string UserName(uid_t uid) {
  struct passwd* pw = ::getpwuid(uid);
  return pw != nullptr ? pw->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  struct group* gr = ::getgrgid(gid);
  return gr != nullptr ? gr->gr_name : std::to_string(gid);
}

// Every entry of the tree with its kind, owner, mode and bytes, but for the
// harness's own files of standard input and output.
std::map<std::string, std::string> Snapshot(const Tree& tree) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    const std::string path = entry.path().string();
    if (path == tree.root() + "/stdin" || path == tree.root() + "/stdout" ||
        path == tree.root() + "/stderr") {
      continue;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                        std::to_string(st.st_gid) + " ";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      state += std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[path] = state;
  }
  return entries;
}

const std::vector<std::string> kAllJobs = {"-L",  "-S", "-Q", "-I",    "-R",      "-M",
                                           "-BK", "-B", "-F", "BULL1", "C:\\RG\\"};

class RootDirectoriesE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root";
  }
};

// Each directory a run as root uses, and each between it and the drive's
// directory, is refused when another account owns it or may write into it:
// exit 77, the one line, and not a byte of the tree changed.
TEST_F(RootDirectoriesE2eTest, RefusesADirectoryAnotherAccountCanWrite) {
  struct Place {
    const char* what;
    std::string dir;  // a DOS name under drive C, or "" for the work folder
    std::vector<std::string> args;
    bool only_above = false;  // no directory the run works in, only one above them
  };
  const Place places[] = {
      {"data", "C:\\RG\\DATA", {"-S", "BULL1", "C:\\RG\\"}},
      {"text", "C:\\RG\\TEXT", {"-S", "BULL1", "C:\\RG\\"}},
      {"logs", "C:\\RG\\LOGS", {"-S", "BULL1", "C:\\RG\\"}},
      {"messages, for the backup", "C:\\RG\\MSGS", {"-BK", "BULL1", "C:\\RG\\"}},
      {"FrontDoor's, for the mail bulletin", "C:\\FD", {"-f", "BULL1", "C:\\RG\\"}},
      {"the work folder", "", {"-S", "BULL1", "C:\\RG\\"}},
      {"the work folder, too few arguments", "", {"-S"}},
      {"the BBS directory, above data, text and logs", "C:\\RG", {"-I", "BULL1", "C:\\RG\\"}},
      {"the drive's directory, above the BBS", "C:\\", {"-I", "BULL1", "C:\\RG\\"}, true},
  };
  struct Change {
    const char* what;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    std::string cause;
    bool sticky = false;
  };
  const Change changes[] = {
      {"owned by another account", kOther, kOther, 0755,
       "owned by " + UserName(kOther) + " (uid 65534); run vestran as " + UserName(kOther) +
           " instead (in that user's crontab, or with User= in the systemd unit)"},
      {"world-writable", 0, 0, 0777,
       "owned by root (uid 0), world-writable; take that access away (chmod o-w)"},
      {"world-writable and sticky", 0, 0, 01777,
       "owned by root (uid 0), world-writable; take that access away (chmod o-w)", true},
      {"group-writable by another group", 0, kOther, 0775,
       "owned by root (uid 0), group-writable by " + GroupName(kOther) +
           " (gid 65534); take that access away (chmod g-w)"},
  };
  for (const Place& place : places) {
    for (const Change& change : changes) {
      // A sticky directory above is passed (RootsOwnTreeRuns).
      if (place.only_above && change.sticky) continue;
      SCOPED_TRACE(std::string(place.what) + ", " + change.what);
      Tree tree;
      WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
      const std::string dir = place.dir.empty() ? tree.work() : tree.Path(place.dir);
      ASSERT_EQ(::chown(dir.c_str(), change.uid, change.gid), 0);
      ASSERT_EQ(::chmod(dir.c_str(), change.mode), 0);
      const auto before = Snapshot(tree);

      RunResult run = tree.RunVestran(place.args);

      EXPECT_EQ(run.status, 77);
      const std::string linux_dir = place.dir.empty()     ? tree.work()
                                    : place.dir == "C:\\" ? tree.drive_c()
                                                          : dir;
      EXPECT_EQ(run.err, "vestran: " + kWhat + ": " + linux_dir + ": " + change.cause + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.dump, "");
      EXPECT_EQ(Snapshot(tree), before);
    }
  }
}

// Root's own tree runs as always, and so does one where a directory above
// those the run works in is root's, sticky and world-writable (as /tmp is):
// nobody else can take root's directories out of it.
TEST_F(RootDirectoriesE2eTest, RootsOwnTreeRuns) {
  for (const char* sticky : {"", "C:\\"}) {
    SCOPED_TRACE(*sticky == '\0' ? "all 0755" : "the drive's directory sticky and world-writable");
    Tree tree;
    WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
    if (*sticky != '\0') {
      ASSERT_EQ(::chmod(tree.Path(sticky).c_str(), 01777), 0);
    }

    RunResult run = tree.RunVestran(kAllJobs);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string log = tree.Read("C:\\RG\\LOGS\\SYSOP.LOG");
    ASSERT_GE(log.size(), 39u);
    EXPECT_EQ(log.substr(log.size() - 39), kCompletionLine);
  }
}

// Another user's run needs no check: the kernel keeps it to that user's
// rights, and a tree of its own is where it belongs.
TEST_F(RootDirectoriesE2eTest, AnotherUserRunsInItsOwnTree) {
  Tree tree;
  WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kOther, kOther), 0);
  }
  ASSERT_EQ(::chown(tree.root().c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chmod(tree.Path("C:\\RG\\TEXT").c_str(), 0777), 0);
  std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups", VESTRAN_BIN};
  args.insert(args.end(), kAllJobs.begin(), kAllJobs.end());

  RunResult run = tree.Run("/usr/bin/setpriv", args);

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string log = tree.Read("C:\\RG\\LOGS\\SYSOP.LOG");
  ASSERT_GE(log.size(), 39u);
  EXPECT_EQ(log.substr(log.size() - 39), kCompletionLine);
}

// The setup program, as root, writes no settings file into a work folder
// that another account can write.
TEST_F(RootDirectoriesE2eTest, SetupRefusesAWorkFolderAnotherAccountCanWrite) {
  Tree tree;
  tree.Write("RandUset.dat", "1\r\n2\r\n");
  ASSERT_EQ(::chown(tree.work().c_str(), kOther, kOther), 0);
  const auto before = Snapshot(tree);

  RunResult run = tree.Run(VESTRAN_SETUP_BIN, {}, {}, "b\n5\n6\n");

  EXPECT_EQ(run.status, 77);
  EXPECT_EQ(run.err, "vestran-setup: " + kWhat + ": " + tree.work() + ": owned by " +
                         UserName(kOther) + " (uid 65534); run vestran-setup as " +
                         UserName(kOther) + " instead (sudo -u " + UserName(kOther) +
                         " vestran-setup)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Snapshot(tree), before);

  ASSERT_EQ(::chown(tree.work().c_str(), 0, 0), 0);
  run = tree.Run(VESTRAN_SETUP_BIN, {}, {}, "b\n5\n6\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(tree.Read("RandUset.dat"), "5\r\n6\r\n");
}

}  // namespace
}  // namespace vestran::e2e
