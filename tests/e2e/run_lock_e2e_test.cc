// One run at a time, and no run on another BBS release's user file: the
// refusals of the built programs on generated trees.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "fixtures/record_writers.h"
#include "settings/bonus_settings.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kUsers = "C:\\RG\\DATA\\Users.dat";
const std::string kLog = "C:\\RG\\LOGS\\Sysop.log";

std::string RankTable() {
  return "10\r\nValidated\r\n100\r\n50\r\nMember\r\n120\r\n100\r\nRegular\r\n140\r\n"
         "200\r\nVeteran\r\n160\r\n400\r\nElite\r\n180\r\n800\r\nLegend\r\n200\r\n" +
         kUsers + "\r\n200\r\n20\r\n";
}

// A BBS on which -L, -R and -M all do their work.
void WriteUserJobsBbs(Tree& tree) {
  WriteStandardBbs(tree);
  LastCallerRecord caller;
  caller.name = "John Doe";
  tree.Write("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile({caller}));
  std::vector<UserRecord> users(4);
  for (size_t i = 0; i < users.size(); ++i) {
    users[i].SetName(i == 2 ? "JOHN DOE" : "USER " + std::to_string(i));
    users[i].SetSecurityLevel(50);
    users[i].SetMessageCount(static_cast<uint16_t>(i * 30));
  }
  tree.Write(kUsers, EncodeUserFile(users));
  tree.Write("RandUset.dat", EncodeBonusSettings({10, 15}));
  tree.Write("Plevorin.Cfg", RankTable());
  std::string colours;
  for (int i = 1; i <= 15; ++i)
    colours += "|" + std::to_string(i % 10) + std::to_string(i % 10) + "\r\n";
  tree.Write("Color.dat", colours);
}

// Every file under the tree's root with its bytes.
std::map<std::string, std::string> Snapshot(const Tree& tree) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    if (path == tree.root() + "/stdin" || path == tree.root() + "/stdout" ||
        path == tree.root() + "/stderr") {
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    files[path] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteScript(Tree& tree, const std::string& name, const std::string& body) {
  tree.Write(name, "#!/bin/sh\n" + body);
  ::chmod(tree.Path(name).c_str(), 0755);
}

const char kHeldTail[] =
    R"(: another run holds it \(pid [0-9]+, (vestran|vestran-setup)\); try again when it has finished
)";

// A second program started while a run is going on (from the run's own
// COMSPEC, during the ranking's copy) refuses with 75 and touches nothing;
// the first run ends as it would have alone.
TEST(RunLockE2eTest, SecondRunDuringARunRefuses) {
  struct Case {
    const char* what;
    std::string command;  // the second program, run by COMSPEC
    std::string line;     // what its standard error must match
  };
  const Case cases[] = {
      {"vestran from the same working directory", "cd \"$WORK\" && \"$VESTRAN\" -L B2 'C:\\RG\\'",
       "vestran: cannot lock the working directory: WORK"},
      {"vestran from another working directory on the same BBS",
       "cd \"$WORK/../work2\" && \"$VESTRAN\" -L B2 'C:\\RG\\'",
       "vestran: cannot lock Renegade.dat: C/RG/Renegade.dat"},
      {"vestran-setup in the working directory", "cd \"$WORK\" && \"$SETUP\" </dev/null",
       "vestran-setup: cannot lock the working directory: WORK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same run alone, to compare with.
    Tree alone;
    WriteUserJobsBbs(alone);
    RunResult expected = alone.RunVestran({"-L", "-M", "B1", "C:\\RG\\"});
    ASSERT_EQ(expected.status, 0) << expected.err;

    Tree tree;
    WriteUserJobsBbs(tree);
    fs::create_directories(tree.root() + "/work2");
    fs::copy_file(tree.Path("Vestran.tpl"), tree.root() + "/work2/Vestran.tpl");
    WriteScript(tree, "second.sh",
                "case \"$1\" in\n  \"/C Copy\"*)\n    (" + c.command +
                    ") >/dev/null 2>\"$WORK/../second.err\"\n"
                    "    echo $? >\"$WORK/../second.status\"\n    ;;\nesac\n");
    RunResult run =
        tree.RunVestran({"-L", "-M", "B1", "C:\\RG\\"}, {{"COMSPEC", tree.Path("second.sh")},
                                                         {"WORK", tree.work()},
                                                         {"VESTRAN", VESTRAN_BIN},
                                                         {"SETUP", VESTRAN_SETUP_BIN}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Slurp(tree.root() + "/second.status"), "75\n");
    std::string pattern = c.line + kHeldTail;
    pattern = std::regex_replace(pattern, std::regex("WORK"), tree.work());
    pattern = std::regex_replace(pattern, std::regex("C/RG"), tree.drive_c() + "/RG");
    const std::string err = Slurp(tree.root() + "/second.err");
    EXPECT_TRUE(std::regex_match(err, std::regex(pattern))) << err;
    // The first run's bulletin, log and user file as if it had run alone; the
    // second left no bulletin and no dump of its own.
    EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\B1.ASC"), alone.Read("C:\\RG\\TEXT\\B1.ASC"));
    EXPECT_FALSE(tree.Exists("C:\\RG\\TEXT\\B2.ASC"));
    EXPECT_EQ(tree.Read(kUsers), alone.Read(kUsers));
    const std::string log = tree.Read(kLog);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
    EXPECT_EQ(run.dump.substr(4000), std::string("\x02\x17", 2));
  }
}

// A run started while the sysop has vestran-setup open waits for another
// night rather than read settings that are being written.
TEST(RunLockE2eTest, RunDuringSetupRefuses) {
  Tree tree;
  WriteUserJobsBbs(tree);
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  pid_t setup = ::fork();
  ASSERT_GE(setup, 0);
  if (setup == 0) {
    ::dup2(keys[0], 0);
    ::close(keys[1]);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(tree.work().c_str()) != 0) ::_exit(127);
    ::execl(VESTRAN_SETUP_BIN, VESTRAN_SETUP_BIN, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(keys[0]);
  // Setup holds the lock once it waits for its menu key.
  bool held = false;
  for (int i = 0; i < 500 && !held; ++i) {
    int fd = ::open(tree.work().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held);
  const auto before = Snapshot(tree);
  RunResult run = tree.RunVestran({"-L", "-R", "-M", "B1", "C:\\RG\\"});
  ::close(keys[1]);  // the end of setup's keys: the break key, exit 255
  int wstatus = 0;
  ::waitpid(setup, &wstatus, 0);
  EXPECT_EQ(WEXITSTATUS(wstatus), 255);

  EXPECT_EQ(run.status, 75);
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex(std::regex_replace(
                   std::string("vestran: cannot lock the working directory: WORK") + kHeldTail,
                   std::regex("WORK"), tree.work()))))
      << run.err;
  EXPECT_NE(run.err.find("vestran-setup"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.dump, "");
  EXPECT_EQ(Snapshot(tree), before);
}

// A user file whose layout the run cannot be sure of is never rewritten:
// the bonus and the ranking refuse before anything is written, and a run
// without them reads as always.
TEST(RunLockE2eTest, AUserFileOfAnUnsureLayoutIsNotRewritten) {
  std::ifstream real(E2E_DATA_DIR "/RENEGADE.DAT", std::ios::binary);
  const std::string real_config(std::istreambuf_iterator<char>(real), {});
  ASSERT_EQ(real_config.size(), 11392u);
  struct Case {
    const char* what;
    std::string config;  // Renegade.dat's bytes
    const char* job;
    std::string path;  // of the refused file, under the drive folder
    std::string cause;
  };
  // This release's record at a size no release writes: the jobs would find
  // every file they need.
  const std::string padded = EncodeConfigFile(StandardConfig()) + std::string(10000 - 9471, '\0');
  const Case cases[] = {
      {"a size of no release, bonus in lower case", padded, "-r", "/RG/Renegade.dat",
       "Renegade.dat is 10000 bytes, the size of no BBS release this program knows (the "
       "mid-1990s release writes 9471, Y2Ka2 9473, 1.x 11392 to 11473); its user file is read, "
       "never rewritten"},
      {"a 1.x record of no known size, ranking", real_config + std::string(100, '\0'), "-M",
       "/RG/Renegade.dat",
       "Renegade.dat is 11492 bytes, a 1.x layout of no known size; its user file is read, never "
       "rewritten"},
      {"a 1.x user file with a partial record, bonus", real_config, "-R",
       "/RENEGADE/DATA/USERS.DAT",
       "1129 bytes, not a whole number of 1.x user records of 562 bytes: a layout of another "
       "release"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteUserJobsBbs(tree);
    tree.Write("C:\\RENEGADE\\DATA\\USERS.DAT", std::string(562 * 2 + 5, 'u'));
    tree.Write("C:\\RG\\Renegade.dat", c.config);
    const auto before = Snapshot(tree);
    RunResult run = tree.RunVestran({"-L", c.job, "B1", "C:\\RG\\"});
    EXPECT_EQ(run.status, 65);
    EXPECT_EQ(run.err, "vestran: will not rewrite the user file: " + tree.drive_c() + c.path +
                           ": " + c.cause + "\n");
    EXPECT_EQ(run.dump, "");
    EXPECT_EQ(Snapshot(tree), before);
  }
  // Without those jobs the run reads the first 9471 bytes, as always.
  Tree tree;
  WriteUserJobsBbs(tree);
  tree.Write("C:\\RG\\Renegade.dat", padded);
  RunResult run = tree.RunVestran({"-L", "B1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(tree.Exists("C:\\RG\\TEXT\\B1.ASC"));
}

}  // namespace
}  // namespace vestran::e2e
