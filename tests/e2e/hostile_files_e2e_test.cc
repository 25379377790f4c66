// Files that anyone who can write into the BBS tree may put there: links
// to files outside it, FIFOs where files belong, and a user file that a
// fault made long and hollow.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

constexpr uid_t kOtherAccount = 65534;
const std::chrono::year_month_day kToday(std::chrono::year(1994) / 8 / 14);

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The Linux path of the link at `path`: its folder's real path, its name.
std::string LinkPath(const std::string& path) {
  const std::filesystem::path link(path);
  char buffer[PATH_MAX];
  const std::string dir = link.parent_path().string();
  return std::string(::realpath(dir.c_str(), buffer) != nullptr ? buffer : dir) + "/" +
         link.filename().string();
}

std::string AccountOf(uid_t uid) {
  struct passwd* pw = ::getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return pw != nullptr ? std::string(pw->pw_name) + " (" + number + ")" : number;
}

// The sample BBS, and beside its drive a file of root's that no run may
// read or change: what a planted link points to.
struct HostileTree : Tree {
  HostileTree() {
    WriteSampleTree(*this, kToday);
    std::filesystem::create_directories(root() + "/outside");
    target = root() + "/outside/shadow";
    std::ofstream(target, std::ios::binary) << kTargetBytes;
    ::chmod(target.c_str(), 0600);
  }

  // Puts a symbolic link to the outside file in the place of `name` (a DOS
  // name as the tree spells it), owned by `owner`.
  void PlantLink(const std::string& name, uid_t owner) {
    const std::string path = Path(name);
    std::filesystem::remove(path);
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  }

  // Runs a program with at most `seconds` to finish; a run that hangs is
  // killed and ends with 124 (timeout's status).
  RunResult RunWithin(int seconds, const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "") const {
    std::vector<std::string> timed = {"-s", "KILL", std::to_string(seconds), program};
    timed.insert(timed.end(), args.begin(), args.end());
    return Run("/usr/bin/timeout", timed, {}, input);
  }

  static constexpr char kTargetBytes[] = "root:$6$secret:19000:0:99999:7:::\n";
  std::string target;
};

// One written place, the job that writes it and the operation of the report.
struct WrittenPlace {
  const char* name;  // as the sample tree spells it
  const char* program;
  std::vector<std::string> args;
  std::string input;  // standard input (the setup program's keys)
  const char* where;  // of "Runtime error 5 at WHERE."
};

std::vector<WrittenPlace> WrittenPlaces() {
  return {
      {"C:\\RG\\TEXT\\BULL1.ASC",
       VESTRAN_BIN,
       {"-L", "BULL1", "C:\\RG\\"},
       "",
       "create C:\\RG\\TEXT\\BULL1.ASC"},
      {"C:\\RG\\LOGS\\SYSOP.LOG",
       VESTRAN_BIN,
       {"-S", "BULL1", "C:\\RG\\"},
       "",
       "append C:\\RG\\LOGS\\Sysop.log"},
      {"StoreNam.Dat", VESTRAN_BIN, {"-R", "BULL1", "C:\\RG\\"}, "", "create StoreNam.Dat"},
      {"Test.Dat", VESTRAN_BIN, {"-R", "BULL1", "C:\\RG\\"}, "", "create Test.Dat"},
      {"Back.log", VESTRAN_BIN, {"-BK", "BULL1", "C:\\RG\\"}, "", "append Back.log"},
      {"FDNET.DAT", VESTRAN_SETUP_BIN, {}, "c\nC:\\FD\n\n\n", "create FDNET.dAT"},
  };
}

TEST(HostileFilesE2eTest, LinkAnotherAccountPlantedIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another account";
  for (const WrittenPlace& place : WrittenPlaces()) {
    SCOPED_TRACE(place.name);
    HostileTree tree;
    tree.PlantLink(place.name, kOtherAccount);
    const std::string program = std::filesystem::path(place.program).filename().string();

    RunResult run = tree.RunWithin(30, place.program, place.args, place.input);

    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(
        run.err,
        std::string("Runtime error 5 at ") + place.where + ".\n" + program +
            ": will not write through a link another account made: " +
            LinkPath(tree.Path(place.name)) + ": a symbolic link owned by " +
            AccountOf(kOtherAccount) +
            ", in a directory owned by root; remove it or make it yours\n" +
            // The bonus has begun tonight's bulletin; the others fail
            // before one is begun, or write none.
            (!place.args.empty() && place.args[0] == "-R" ? UnfinishedBulletinLine(tree) : ""));
    EXPECT_EQ(Slurp(tree.target), HostileTree::kTargetBytes);
    struct stat st;
    ASSERT_EQ(::lstat(tree.Path(place.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

TEST(HostileFilesE2eTest, LinkTheSysopMadeIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root, whose links these are";
  for (const WrittenPlace& place : WrittenPlaces()) {
    SCOPED_TRACE(place.name);
    HostileTree tree;
    tree.PlantLink(place.name, ::geteuid());

    RunResult run = tree.RunWithin(30, place.program, place.args, place.input);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The run wrote where the link points.
    EXPECT_NE(Slurp(tree.target), HostileTree::kTargetBytes);
    struct stat st;
    ASSERT_EQ(::lstat(tree.Path(place.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

// Read through such a link, a file of root's would end up in a bulletin:
// a file the run needs is error 5 with the same line, an optional one
// gets the job's box for a missing file.
TEST(HostileFilesE2eTest, LinkAnotherAccountPlantedIsNotReadThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another account";
  struct Case {
    const char* name;
    const char* job;
    int status;
    std::string report;  // the report line, or the box, on standard error
    bool detail;         // followed by the line that names the link
    const char* box_of;  // the name the box's line names, for a box
  };
  const Case cases[] = {
      {"C:\\RG\\DATA\\Laston.dat", "-L", 5, "Runtime error 5 at open C:\\RG\\DATA\\Laston.dat.\n",
       true, nullptr},
      {"VESTRAN.DAT", "-Q", 78,
       "FILE MISSING ERROR\nplease make sure the VESTRAN.DAT\nfile is in the same directory\n"
       "as your VESTRAN program   \n",
       false, "Vestran.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostileTree tree;
    tree.PlantLink(c.name, kOtherAccount);

    RunResult run = tree.RunWithin(30, VESTRAN_BIN, {c.job, "BULL1", "C:\\RG\\"});

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(
        run.err,
        c.report +
            (c.detail ? "vestran: will not read through a link another "
                        "account made: " +
                            LinkPath(tree.Path(c.name)) + ": a symbolic link owned by " +
                            AccountOf(kOtherAccount) +
                            ", in a directory owned by root; remove it or "
                            "make it yours\n"
                      : "vestran: cannot read " + std::string(c.box_of) + ": " + tree.Path(c.name) +
                            ": a link another account made: a symbolic link owned "
                            "by " +
                            AccountOf(kOtherAccount) +
                            ", in a directory owned by root; remove it or make it "
                            "yours; see man vestran\n") +
            UnfinishedBulletinLine(tree));
    EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\BULL1.ASC").find("secret"), std::string::npos);
  }
}

// A FIFO in the place of a file that a job reads ends the run at once with
// the error or the box of a file that cannot be read, as a device does.
TEST(HostileFilesE2eTest, FifoInThePlaceOfAFileEndsTheRunAtOnce) {
  struct Case {
    const char* name;  // as the sample tree spells it
    const char* job;
    int status;
    std::string err;
    // What the line after the report or the box says failed, before the
    // FIFO's path, and what follows the cause.
    const char* what;
    const char* end = "";
  };
  const char* manual = "; see man vestran";
  const std::string setup_box = "Please Run the setup program to";
  const Case cases[] = {
      {"C:\\RG\\DATA\\Laston.dat", "-L", 5, "Runtime error 5 at open C:\\RG\\DATA\\Laston.dat.\n",
       "open C:\\RG\\DATA\\Laston.dat"},
      {"VESTRAN.TPL", "-S", 78,
       "FILE MISSING ERROR\nVESTRAN.TPL missing \nplease make sure this file\n"
       "is in the same directory as\nVESTRAN.EXE is in\n",
       "read Vestran.tpl", manual},
      {"Color.dat", "-L", 5, "Runtime error 5 at open Color.dat.\n", "open Color.dat"},
      {"SYSTEM.DAT", "-S", 5, "Runtime error 5 at open system.dat.\n", "open system.dat"},
      {"C:\\RG\\DATA\\HISTORY.DAT", "-S", 5, "Runtime error 5 at open C:\\RG\\DATA\\History.Dat.\n",
       "open C:\\RG\\DATA\\History.Dat"},
      {"C:\\RG\\DATA\\USERS.DAT", "-R", 5, "Runtime error 5 at open C:\\RG\\DATA\\Users.dat.\n",
       "open C:\\RG\\DATA\\Users.dat"},
      {"C:\\RG\\DATA\\USERS.DAT", "-M", 5, "Runtime error 5 at open C:\\RG\\DATA\\USERS.DAT.\n",
       "open C:\\RG\\DATA\\USERS.DAT"},
      {"PLEVORIN.CFG", "-M", 78,
       "Error 105 - Program File\nError, Please run the\nsetup program to setup\nthe Plevorin.\n",
       "read Plevorin.Cfg", manual},
      {"RandUset.Dat", "-R", 78,
       "SETUP ERROR       \nPlease Run the setup program to\nsetup this function *RANDOM "
       "BONUS*\n",
       "read RandUset.Dat", manual},
      {"FDNET.DAT", "-F", 78,
       "SETUP ERROR\nPleae run the setup program to\nsetup this function *FD IN/OUTBOUND MAIL\n",
       "read Fdnet.dat", manual},
      {"C:\\FD\\LASTCALL.FD", "-F", 5, "Runtime error 5 at open C:\\FD\\Lastcall.FD.\n",
       "open C:\\FD\\Lastcall.FD"},
      {"VESTRAN.DAT", "-Q", 78,
       "FILE MISSING ERROR\nplease make sure the VESTRAN.DAT\nfile is in the same directory\n"
       "as your VESTRAN program   \n",
       "read Vestran.dat", manual},
      {"Vestran.qts", "-Q", 5, "Runtime error 5 at open Vestran.qts.\n", "open Vestran.qts"},
      {"C:\\RG\\LOGS\\SYSOP.LOG", "-S", 5, "Runtime error 5 at append C:\\RG\\LOGS\\Sysop.log.\n",
       "append C:\\RG\\LOGS\\Sysop.log"},
      {"C:\\RG\\RENEGADE.DAT", "-S", 1,
       "Renegade.dat file is missing\nare you sure you specified the \nproper path to where its\n"
       "located?.                \n",
       "read C:\\RG\\Renegade.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.job);
    HostileTree tree;
    std::filesystem::remove(tree.Path(c.name));
    ASSERT_EQ(::mkfifo(tree.Path(c.name).c_str(), 0666), 0);
    const auto start = std::chrono::steady_clock::now();

    RunResult run = tree.RunWithin(10, VESTRAN_BIN, {c.job, "BULL1", "C:\\RG\\"});

    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(run.status, c.status);
    // A bulletin job that fails leaves no bulletin of tonight's; start-up
    // fails before it begins one.
    const std::string name = c.name;
    const bool bulletin_begun = std::string(c.job) != "-M" && name != "VESTRAN.TPL" &&
                                name != "C:\\RG\\DATA\\HISTORY.DAT" &&
                                name != "C:\\RG\\LOGS\\SYSOP.LOG" && name != "C:\\RG\\RENEGADE.DAT";
    EXPECT_EQ(run.err, c.err + "vestran: cannot " + c.what + ": " + tree.Path(c.name) +
                           ": a FIFO, not a regular file" + c.end + "\n" +
                           (bulletin_begun ? UnfinishedBulletinLine(tree) : ""));
    struct stat st;
    ASSERT_EQ(::lstat(tree.Path(c.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

// Users.Bak of a user file with a few records at its start and a few at
// 1 GB, nothing between: the copy takes about the space of the original.
TEST(HostileFilesE2eTest, UsersBakOfASparseUserFileStaysSparse) {
  HostileTree tree;
  const std::string users = tree.Path("C:\\RG\\DATA\\USERS.DAT");
  const std::string records = Slurp(users);
  ASSERT_FALSE(records.empty());
  {
    std::fstream file(users, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(1) << 30);
    file.write(records.data(), static_cast<std::streamsize>(records.size()));
  }

  RunResult run = tree.RunWithin(60, VESTRAN_BIN, {"-M", "BULL1", "C:\\RG\\"});

  ASSERT_EQ(run.status, 0) << run.err;
  struct stat original, copy;
  ASSERT_EQ(::stat(users.c_str(), &original), 0);
  ASSERT_EQ(::stat(tree.Path("Users.Bak").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_size, original.st_size);
  // A copy of every byte would take two million blocks of 512 bytes.
  EXPECT_LE(copy.st_blocks, original.st_blocks + 256);
}

}  // namespace
}  // namespace vestran::e2e
