// Runs as root refuse directories that another account can write; runs as
// any other user do not look.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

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

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line of the check's output whose name column holds `dos_name`.
std::string LineNaming(const std::string& output, const std::string& dos_name) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 6 && line.compare(6, dos_name.size() + 1, dos_name + " ") == 0) return line;
  }
  return "";
}

// Puts drive C's folder into the directory `$ROOT/home`, which gets `uid`
// and `mode`; with `link_owner` set the drive's folder there is a link of
// that account's to the real folder `$ROOT/real-c`.  The run's variables.
std::map<std::string, std::string> DriveUnderHome(Tree& tree, uid_t uid, mode_t mode,
                                                  std::optional<uid_t> link_owner = {}) {
  const std::string home = tree.root() + "/home";
  EXPECT_EQ(::mkdir(home.c_str(), 0755), 0);
  if (link_owner) {
    EXPECT_EQ(::rename(tree.drive_c().c_str(), (tree.root() + "/real-c").c_str()), 0);
    EXPECT_EQ(::symlink((tree.root() + "/real-c").c_str(), (home + "/c").c_str()), 0);
    EXPECT_EQ(::lchown((home + "/c").c_str(), *link_owner, *link_owner), 0);
  } else {
    EXPECT_EQ(::rename(tree.drive_c().c_str(), (home + "/c").c_str()), 0);
  }
  EXPECT_EQ(::chown(home.c_str(), uid, uid), 0);
  EXPECT_EQ(::chmod(home.c_str(), mode), 0);
  return {{"VESTRAN_DRIVE_C", home + "/c"}};
}

// Writes a program for COMSPEC, `$ROOT/bin/dosrun`, with `mode`, in a
// directory of `dir_mode`.  The run's variables.
std::map<std::string, std::string> Comspec(Tree& tree, mode_t mode, mode_t dir_mode) {
  const std::string bin = tree.root() + "/bin";
  EXPECT_EQ(::mkdir(bin.c_str(), 0755), 0);
  std::ofstream(bin + "/dosrun") << "#!/bin/sh\nexit 0\n";
  EXPECT_EQ(::chmod((bin + "/dosrun").c_str(), mode), 0);
  EXPECT_EQ(::chmod(bin.c_str(), dir_mode), 0);
  return {{"COMSPEC", bin + "/dosrun"}};
}

// Gives `name` of the tree `uid`, `gid` and `mode`.  No variables.
std::map<std::string, std::string> SetOwnerAndMode(Tree& tree, const std::string& name, uid_t uid,
                                                   gid_t gid, mode_t mode) {
  EXPECT_EQ(::chown(tree.Path(name).c_str(), uid, gid), 0) << name;
  EXPECT_EQ(::chmod(tree.Path(name).c_str(), mode), 0) << name;
  return {};
}

// What another account can change around a run as root stops it: a
// directory above the tree up to "/", a sticky one above it whose entry is
// that account's, a file that names the run's directories, a file the run
// writes into, the program COMSPEC names or its directory.  The run exits
// 77 with the one line and changes nothing; the check run fails the line
// of the name concerned and exits 78.
TEST_F(RootDirectoriesE2eTest, RefusesWhatAnotherAccountCanChange) {
  const std::string nobody = UserName(kOther);
  const std::string kFile = "will not run as root with a file another account can write";
  const std::string kProgram =
      "will not run as root with a COMSPEC program another account can change";
  const std::string kWorldWritableFile =
      "owned by root (uid 0), mode 0666, world-writable; take that access away (chmod go-w)";
  struct Case {
    const char* what;
    std::function<std::map<std::string, std::string>(Tree&)> set_up;  // gives the variables
    std::vector<std::string> args;
    std::string what_failed;
    std::string path;  // Linux path; "$ROOT", "$C" and "$WORK" stand for the tree's
    bool a_file;       // the path is a file (else a directory)
    std::string cause;
    std::string check_name;  // the check's line that fails
  };
  const Case cases[] = {
      {"the drive folder's parent is another account's",
       [](Tree& t) { return DriveUnderHome(t, kOther, 0755); },
       {"-S", "BULL1", "C:\\RG\\"},
       kWhat,
       "$ROOT/home",
       false,
       "owned by " + nobody + " (uid 65534); run vestran as " + nobody +
           " instead (in that user's crontab, or with User= in the systemd unit)",
       "C:\\RG\\"},
      {"a sticky parent of the drive folder, the folder another account's link",
       [](Tree& t) { return DriveUnderHome(t, 0, 01777, kOther); },
       {"-S", "BULL1", "C:\\RG\\"},
       kWhat,
       "$ROOT/home",
       false,
       "owned by root (uid 0), world-writable; take that access away (chmod o-w)",
       "C:\\RG\\"},
      {"Renegade.dat world-writable",
       [](Tree& t) { return SetOwnerAndMode(t, "C:\\RG\\RENEGADE.DAT", 0, 0, 0666); },
       {"-S", "BULL1", "C:\\RG\\"},
       kFile,
       "$C/RG/RENEGADE.DAT",
       true,
       kWorldWritableFile,
       "C:\\RG\\Renegade.dat"},
      {"Plevorin.Cfg world-writable, with -M",
       [](Tree& t) { return SetOwnerAndMode(t, "PLEVORIN.CFG", 0, 0, 0666); },
       {"-M", "BULL1", "C:\\RG\\"},
       kFile,
       "$WORK/PLEVORIN.CFG",
       true,
       kWorldWritableFile,
       "Plevorin.Cfg"},
      {"Fdnet.dat world-writable, with -F",
       [](Tree& t) { return SetOwnerAndMode(t, "FDNET.DAT", 0, 0, 0666); },
       {"-F", "BULL1", "C:\\RG\\"},
       kFile,
       "$WORK/FDNET.DAT",
       true,
       kWorldWritableFile,
       "Fdnet.dat"},
      {"Sysop.log group-writable by another group",
       [](Tree& t) { return SetOwnerAndMode(t, "C:\\RG\\LOGS\\SYSOP.LOG", 0, kOther, 0664); },
       {"-S", "BULL1", "C:\\RG\\"},
       kFile,
       "$C/RG/LOGS/SYSOP.LOG",
       true,
       "owned by root (uid 0), mode 0664, group-writable by " + GroupName(kOther) +
           " (gid 65534); take that access away (chmod go-w)",
       "C:\\RG\\LOGS\\Sysop.log"},
      {"the bulletin world-writable",
       [](Tree& t) {
         t.Write("C:\\RG\\TEXT\\BULL1.ASC", "last night's");
         return SetOwnerAndMode(t, "C:\\RG\\TEXT\\BULL1.ASC", 0, 0, 0666);
       },
       {"-S", "BULL1", "C:\\RG\\"},
       kFile,
       "$C/RG/TEXT/BULL1.ASC",
       true,
       kWorldWritableFile,
       "C:\\RG\\TEXT\\BULL1.ASC"},
      {"last night's archive another account's, with -BK",
       [](Tree& t) {
         t.Write("KORVDATA.ZAR", "");
         return SetOwnerAndMode(t, "KORVDATA.ZAR", kOther, kOther, 0644);
       },
       {"-BK", "BULL1", "C:\\RG\\"},
       kFile,
       "$WORK/KORVDATA.ZAR",
       true,
       "owned by " + nobody + " (uid 65534), mode 0644; make it root's (chown root)",
       "KORVDATA.ZAR"},
      {"a world-writable COMSPEC program, with -M",
       [](Tree& t) { return Comspec(t, 0777, 0755); },
       {"-M", "BULL1", "C:\\RG\\"},
       kProgram,
       "$ROOT/bin/dosrun",
       true,
       "owned by root (uid 0), mode 0777, world-writable; take that access away (chmod go-w)",
       "COMSPEC"},
      {"a COMSPEC program in a world-writable directory, with -BK",
       [](Tree& t) { return Comspec(t, 0755, 0777); },
       {"-BK", "BULL1", "C:\\RG\\"},
       kProgram,
       "$ROOT/bin",
       false,
       "owned by root (uid 0), world-writable; take that access away (chmod o-w)",
       "COMSPEC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
    const std::map<std::string, std::string> env = c.set_up(tree);
    const auto before = Snapshot(tree);
    const std::string path = tree.Expand(c.path);

    RunResult run = tree.RunVestran(c.args, env);

    EXPECT_EQ(run.status, 77);
    EXPECT_EQ(run.err, "vestran: " + c.what_failed + ": " + path + ": " + c.cause + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.dump, "");
    EXPECT_EQ(Snapshot(tree), before);

    std::vector<std::string> check_args = {"--check"};
    check_args.insert(check_args.end(), c.args.begin(), c.args.end());
    RunResult check = tree.RunVestran(check_args, env);

    EXPECT_EQ(check.status, 78) << check.out;
    const std::string line = LineNaming(check.out, c.check_name);
    EXPECT_TRUE(line.starts_with("FAIL")) << check.out;
    EXPECT_NE(line.find(std::string("another account can write ") + (c.a_file ? "" : "into ") +
                        path + " and this runs as root: " + c.cause),
              std::string::npos)
        << line;
    EXPECT_EQ(Snapshot(tree), before);
  }
}

// Root's own tree runs as always, and so does one where a directory above
// those the run works in is root's, sticky and world-writable (as /tmp is):
// nobody else can take root's directories out of it.
TEST_F(RootDirectoriesE2eTest, RootsOwnTreeRuns) {
  struct Case {
    const char* what;
    std::function<std::map<std::string, std::string>(Tree&)> set_up;  // gives the variables
  };
  const Case cases[] = {
      {"all 0755", [](Tree&) { return std::map<std::string, std::string>(); }},
      {"the drive's directory sticky and world-writable",
       [](Tree& t) { return SetOwnerAndMode(t, "C:\\", 0, 0, 01777); }},
      {"the drive's folder root's, in a sticky directory (as /tmp)",
       [](Tree& t) { return DriveUnderHome(t, 0, 01777); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
    const std::map<std::string, std::string> env = c.set_up(tree);

    RunResult run = tree.RunVestran(kAllJobs, env);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string log = env.empty() ? tree.Read("C:\\RG\\LOGS\\SYSOP.LOG")
                                        : Slurp(env.at("VESTRAN_DRIVE_C") + "/RG/LOGS/SYSOP.LOG");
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
// that another account can write, nor starts while a settings file is
// another account's to change.
TEST_F(RootDirectoriesE2eTest, SetupRefusesWhatAnotherAccountCanWrite) {
  const std::string nobody = UserName(kOther);
  struct Case {
    const char* what;
    std::string name;  // changed to another account's, or world-writable
    uid_t uid;
    mode_t mode;
    std::string line;  // after "vestran-setup: ", with "$WORK" for the work folder
  };
  const Case cases[] = {
      {"the work folder another account's", "", kOther, 0755,
       kWhat + ": $WORK: owned by " + nobody + " (uid 65534); run vestran-setup as " + nobody +
           " instead (sudo -u " + nobody + " vestran-setup)"},
      {"the settings file it writes world-writable", "RandUset.dat", 0, 0666,
       "will not run as root with a file another account can write: $WORK/RandUset.dat: owned by "
       "root (uid 0), mode 0666, world-writable; take that access away (chmod go-w)"},
      {"another settings file another account's", "FDNET.DAT", kOther, 0644,
       "will not run as root with a file another account can write: $WORK/FDNET.DAT: owned by " +
           nobody + " (uid 65534), mode 0644; make it root's (chown root)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    tree.Write("RandUset.dat", "1\r\n2\r\n");
    tree.Write("FDNET.DAT", "C:\\FD\r\n");
    const std::string changed = c.name.empty() ? tree.work() : tree.Path(c.name);
    ASSERT_EQ(::chown(changed.c_str(), c.uid, c.uid), 0);
    ASSERT_EQ(::chmod(changed.c_str(), c.mode), 0);
    const auto before = Snapshot(tree);

    RunResult run = tree.Run(VESTRAN_SETUP_BIN, {}, {}, "b\n5\n6\n");

    EXPECT_EQ(run.status, 77);
    EXPECT_EQ(run.err, "vestran-setup: " + tree.Expand(c.line) + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Snapshot(tree), before);

    ASSERT_EQ(::chown(changed.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(changed.c_str(), c.name.empty() ? 0755 : 0644), 0);
    run = tree.Run(VESTRAN_SETUP_BIN, {}, {}, "b\n5\n6\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tree.Read("RandUset.dat"), "5\r\n6\r\n");
  }
}

}  // namespace
}  // namespace vestran::e2e
