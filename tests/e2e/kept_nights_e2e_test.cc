// Earlier nights of the backup's archives and of Users.Bak under
// VESTRAN_KEEP_NIGHTS, on the sample BBS: a night is a BBS day (a history
// record of a new day before each run), the names and their bytes after
// each, what a program that COMSPEC names and a run killed at any step of
// the keeping leave, and reports that Back.log cannot take.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/same_bytes.h"

namespace vestran::e2e {
namespace {

using vestran::testing::SameBytes;

const std::vector<std::string> kArgs = {"-M", "-BK", "BULL1", "C:\\RG\\"};
const char* const kKept[] = {"KORVDATA", "KORVLOGS", "KORVMSGS"};

struct SampleTree : Tree {
  SampleTree() {
    WriteSampleTree(*this, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
  }

  // A history record of the day `date` after the others: the BBS's next day.
  void NewDay(const std::string& date) {
    HistoryRecord day;
    day.date = date;
    day.calls = 3;
    Write("C:\\RG\\DATA\\History.Dat",
          Read("C:\\RG\\DATA\\History.Dat") + EncodeHistoryFile({day}));
  }

  RunResult Night(const std::string& nights, const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> env = {{"VESTRAN_KEEP_NIGHTS", nights}};
    env.insert(more.begin(), more.end());
    return RunVestran(kArgs, env);
  }

  // The bytes of every kept file and of those it keeps, by name.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(work())) {
      const std::string name = entry.path().filename();
      if (name.rfind("KORV", 0) == 0 || name.rfind("USERS.B", 0) == 0 || name == "Users.Bak") {
        files[name] = Read(name);
      }
    }
    return files;
  }

  ino_t Inode(const std::string& name) const {
    struct stat st {};
    ::stat(Path(name).c_str(), &st);
    return st.st_ino;
  }
};

// The names of a night's files: the archives and Users.Bak, with their
// kept nights `from` to `to`.
std::vector<std::string> Names(int to) {
  std::vector<std::string> names = {"Users.Bak"};
  for (const char* stem : kKept) names.push_back(std::string(stem) + ".ZAR");
  for (int night = 1; night <= to; ++night) {
    const std::string digits = (night < 10 ? "0" : "") + std::to_string(night);
    names.push_back("USERS.B" + digits);
    for (const char* stem : kKept) names.push_back(std::string(stem) + ".Z" + digits);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> KeysOf(const std::map<std::string, std::string>& files) {
  std::vector<std::string> keys;
  for (const auto& [name, bytes] : files) keys.push_back(name);
  return keys;
}

TEST(KeptNightsE2eTest, ThreeNightsWithTwoKept) {
  SampleTree tree;
  ASSERT_EQ(tree.Night("2").status, 0);
  const std::map<std::string, std::string> first = tree.Files();
  EXPECT_EQ(KeysOf(first), Names(0));

  tree.NewDay("08/15/94");
  tree.Write("C:\\RG\\MSGS\\NEWMAIL.MSG", "a message of the second night\r\n");
  RunResult run = tree.Night("2");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::map<std::string, std::string> second = tree.Files();
  EXPECT_EQ(KeysOf(second), Names(1));
  for (const char* stem : kKept) {
    EXPECT_TRUE(
        SameBytes(second.at(std::string(stem) + ".Z01"), first.at(std::string(stem) + ".ZAR")))
        << stem;
  }
  EXPECT_TRUE(SameBytes(second.at("USERS.B01"), first.at("Users.Bak")));
  EXPECT_NE(second.at("KORVMSGS.ZAR"), first.at("KORVMSGS.ZAR"));
  const std::string report = tree.Read("Back.log");
  EXPECT_NE(report.find("  Kept: KORVMSGS.ZAR of 08/14/94 as KORVMSGS.Z01\r\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("  Kept: Users.Bak of 08/14/94 as USERS.B01\r\n"), std::string::npos);

  // A second run of the same day moves no night.
  ASSERT_EQ(tree.Night("2").status, 0);
  for (const char* stem : kKept) {
    EXPECT_TRUE(
        SameBytes(tree.Read(std::string(stem) + ".Z01"), first.at(std::string(stem) + ".ZAR")));
  }

  // The third night changes nothing in the message folder: its archive is
  // last night's file, under both names.
  tree.NewDay("08/16/94");
  const std::map<std::string, std::string> before_third = tree.Files();
  ASSERT_EQ(tree.Night("2").status, 0);
  const std::map<std::string, std::string> third = tree.Files();
  EXPECT_EQ(KeysOf(third), Names(2));
  for (const char* stem : kKept) {
    const std::string s(stem);
    EXPECT_TRUE(SameBytes(third.at(s + ".Z01"), before_third.at(s + ".ZAR"))) << stem;
    EXPECT_TRUE(SameBytes(third.at(s + ".Z02"), first.at(s + ".ZAR"))) << stem;
  }
  EXPECT_EQ(tree.Inode("KORVMSGS.ZAR"), tree.Inode("KORVMSGS.Z01"));
  EXPECT_TRUE(SameBytes(third.at("USERS.B02"), first.at("Users.Bak")));

  // Fewer nights: the surplus goes at once.
  ASSERT_EQ(tree.Night("1").status, 0);
  EXPECT_EQ(KeysOf(tree.Files()), Names(1));
  EXPECT_NE(tree.Read("Back.log").find("  Removed: KORVDATA.Z02, beyond the 1 night kept\r\n"),
            std::string::npos);

  // Unset, nothing is kept and nothing kept is touched.
  tree.NewDay("08/17/94");
  const std::map<std::string, std::string> kept = tree.Files();
  ASSERT_EQ(tree.Night("").status, 0);
  for (const char* stem : kKept) {
    EXPECT_TRUE(
        SameBytes(tree.Read(std::string(stem) + ".Z01"), kept.at(std::string(stem) + ".Z01")));
  }
}

TEST(KeptNightsE2eTest, AValueThatIsNoNumberOfNightsKeepsNothingAndSaysSo) {
  SampleTree tree;
  ASSERT_EQ(tree.Night("2").status, 0);
  tree.NewDay("08/15/94");
  const RunResult run = tree.Night("a week");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "vestran: VESTRAN_KEEP_NIGHTS=a week: not a number of nights from 0 to 99; no earlier "
            "night kept\n");
  EXPECT_EQ(KeysOf(tree.Files()), Names(0));
}

// A program that writes Users.Bak and the archives in place, as DOS's Copy
// and an archiver updating an archive do: last night's copies are kept
// whole, under their kept names, before it runs.
TEST(KeptNightsE2eTest, AProgramThatWritesInPlaceKeepsLastNightsCopyWhole) {
  SampleTree tree;
  tree.Write("comspec.sh",
             "#!/bin/sh\n"
             "case \"$1\" in\n"
             "  \"/C Copy \"*) printf 'copied tonight' >> Users.Bak ;;\n"
             "  /CPkzip*) set -- $1; printf 'updated tonight' >> \"$2\" ;;\n"
             "esac\n");
  ::chmod(tree.Path("comspec.sh").c_str(), 0755);
  ASSERT_EQ(tree.Night("2").status, 0);
  const std::map<std::string, std::string> first = tree.Files();
  tree.NewDay("08/15/94");
  const RunResult run = tree.Night("2", {{"COMSPEC", tree.Path("comspec.sh")}});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(tree.Read("USERS.B01"), first.at("Users.Bak")));
  EXPECT_EQ(tree.Read("Users.Bak"), "copied tonight");
  for (const char* stem : kKept) {
    EXPECT_TRUE(
        SameBytes(tree.Read(std::string(stem) + ".Z01"), first.at(std::string(stem) + ".ZAR")));
    EXPECT_EQ(tree.Read(std::string(stem) + ".ZAR"), "updated tonight");
  }
}

// A damaged older archive is kept apart as .BAD by the archiver: it is no
// night, and the kept nights of that archive stay as they were.
TEST(KeptNightsE2eTest, ADamagedOlderArchiveIsNoNight) {
  SampleTree tree;
  ASSERT_EQ(tree.Night("2").status, 0);
  const std::string damaged = "not an archive any more";
  tree.Write("KORVMSGS.ZAR", damaged);
  tree.NewDay("08/15/94");
  const RunResult run = tree.Night("2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(tree.Read("KORVMSGS.BAD"), damaged));
  EXPECT_FALSE(tree.Exists("KORVMSGS.Z01"));
  EXPECT_TRUE(tree.Exists("KORVDATA.Z01"));
  EXPECT_NE(
      tree.Read("Back.log").find("  Not kept: KORVMSGS.ZAR of 08/14/94, which was damaged\r\n"),
      std::string::npos);
}

// An archive whose name is a link the sysop made keeps its nights beside
// the link's target, where the archive really is.
TEST(KeptNightsE2eTest, TheNightsOfALinkedArchiveGoBesideItsTarget) {
  SampleTree tree;
  const std::string shelf = tree.root() + "/shelf";
  ASSERT_TRUE(std::filesystem::create_directory(shelf));
  std::filesystem::create_symlink(shelf + "/data-backup.zip", tree.Path("KORVDATA.ZAR"));
  ASSERT_EQ(tree.Night("2").status, 0);
  const std::string first = tree.Read("KORVDATA.ZAR");
  tree.NewDay("08/15/94");
  const RunResult run = tree.Night("2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("KORVDATA.ZAR")));
  EXPECT_FALSE(tree.Exists("KORVDATA.Z01"));
  EXPECT_TRUE(tree.Exists("KORVLOGS.Z01"));
  std::ifstream kept(shelf + "/KORVDATA.Z01", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_TRUE(SameBytes(bytes, first));
  EXPECT_TRUE(std::filesystem::exists(shelf + "/NIGHTS.DAT"));
}

// Runs a night under strace, killed at the `when`th call of `call`; false
// when the run ended before that call.
bool KilledNight(SampleTree& tree, const std::string& call, int when, RunResult& run) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> args = {
      "-qq",      "-f",
      "-o",       "/dev/null",
      "-e",       "trace=" + call,
      "-e",       "inject=" + call + ":signal=KILL:when=" + std::to_string(when),
      VESTRAN_BIN};
  args.insert(args.end(), kArgs.begin(), kArgs.end());
  run = tree.Run("/usr/bin/strace", args,
                 {{"VESTRAN_KEEP_NIGHTS", "2"},
                  {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}});
  return run.status == 128 + SIGKILL || run.status == 137;
}

// A run killed at any link, rename or removal: every name holds a whole
// night's file, and the next run comes to what a run never killed does.
TEST(KeptNightsE2eTest, ARunKilledAtAnyStepIsRepairedByTheNext) {
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace (package strace)";
  // Three nights, then the fourth's run: the oldest kept night goes.
  auto three_nights = [](SampleTree& tree) {
    for (const char* day : {"08/15/94", "08/16/94", "08/17/94"}) {
      EXPECT_EQ(tree.Night("2").status, 0);
      tree.NewDay(day);
    }
  };
  SampleTree control;
  three_nights(control);
  ASSERT_EQ(control.Night("2").status, 0);
  const std::vector<std::string> expected = KeysOf(control.Files());

  for (const char* call : {"linkat", "renameat,renameat2,rename", "unlinkat,unlink"}) {
    for (int when = 1;; ++when) {
      SampleTree tree;
      three_nights(tree);
      const std::map<std::string, std::string> older = tree.Files();
      RunResult run;
      const bool killed = KilledNight(tree, call, when, run);
      if (!killed) {
        ASSERT_EQ(run.status, 0) << call << " " << when << ": " << run.err;
        // The keeping's own steps were among those killed.
        EXPECT_GT(when, 4) << call;
        break;
      }
      SCOPED_TRACE(std::string(call) + " #" + std::to_string(when));
      // Every file under a kept name is one of the older nights' whole
      // files.
      for (const auto& [name, bytes] : tree.Files()) {
        if (name.find(".Z0") == std::string::npos && name.find(".B0") == std::string::npos)
          continue;
        bool whole = false;
        for (const auto& [older_name, older_bytes] : older) whole = whole || bytes == older_bytes;
        EXPECT_TRUE(whole) << name;
      }
      ASSERT_EQ(tree.Night("2").status, 0);
      EXPECT_EQ(KeysOf(tree.Files()), expected);
      for (const char* stem : kKept) {
        const std::string s(stem);
        EXPECT_TRUE(SameBytes(tree.Read(s + ".Z01"), older.at(s + ".ZAR"))) << stem;
        EXPECT_TRUE(SameBytes(tree.Read(s + ".Z02"), older.at(s + ".Z01"))) << stem;
      }
      EXPECT_TRUE(SameBytes(tree.Read("USERS.B01"), older.at("Users.Bak")));
    }
  }
}

}  // namespace
}  // namespace vestran::e2e
