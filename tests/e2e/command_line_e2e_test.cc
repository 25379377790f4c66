// Command lines as a sysop mistypes them, run by the built program on the
// sample BBS: an argument among the switches that is no switch, or one
// after the BBS directory, gets its line on standard error and is passed
// over; a command line that asks for no job does nothing and ends with 64;
// --check, --help and --version count wherever they stand among the
// switches.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>

#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

constexpr char kBulletin[] = "C:\\RG\\TEXT\\BULL1.ASC";
constexpr char kSysopLog[] = "C:\\RG\\LOGS\\SYSOP.LOG";
constexpr char kUsers[] = "C:\\RG\\DATA\\USERS.DAT";
const std::string kLastNight = "%CLlast night's bulletin\r\n%PA\r\n";
const std::string kSwitches = "the switches are -L -S -Q -I -R -M -BK -B -F";
const std::string kNoJob =
    "vestran: no switch asks for a job, so nothing was done; " + kSwitches + "\n";

std::string NotASwitch(const std::string& arg) {
  return "vestran: " + arg + " is not a switch, ignored; " + kSwitches + "\n";
}

// The sample BBS with last night's bulletin.
void WriteTree(Tree& tree) {
  WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
  tree.Write(kBulletin, kLastNight);
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The sysop log with the run's time stamps as "hh:mm:ss".
std::string MaskedLog(const Tree& tree) {
  static const std::regex stamp("@ [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\r\n");
  return std::regex_replace(tree.Read(kSysopLog), stamp, "@ hh:mm:ss\r\n");
}

TEST(CommandLineE2eTest, LinesThatRunNoJobWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string out;  // what standard output begins with; "" for nothing
  };
  const std::string dir = "C:\\RG\\";
  const Case cases[] = {
      {{"-X", "BULL1", dir}, 64, NotASwitch("-X") + kNoJob, ""},
      {{"-LL", "BULL1", dir}, 64, NotASwitch("-LL") + kNoJob, ""},
      {{"--L", "BULL1", dir}, 64, NotASwitch("--L") + kNoJob, ""},
      {{"/L", "BULL1", dir}, 64, NotASwitch("/L") + kNoJob, ""},
      {{"-Bk", "BULL1", dir}, 64, NotASwitch("-Bk") + kNoJob, ""},
      {{"--check", "-X", "BULL1", dir}, 64, NotASwitch("-X") + kNoJob, ""},
      // A check run, wherever --check stands among the switches.
      {{"-L", "-R", "--check", "BULL1", dir}, 0, "", "ok  "},
      {{"-L", "--help", "-S", "BULL1", dir}, 0, "", "Usage: vestran "},
      {{"-L", "-S", "--version", "BULL1", dir}, 0, "", "vestran " VESTRAN_VERSION "\nCopyright"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Tree tree;
    WriteTree(tree);
    const std::string log = tree.Read(kSysopLog);
    const std::string users = tree.Read(kUsers);
    const std::set<std::string> work = Names(tree.work());

    RunResult run = tree.RunVestran(c.args);

    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_EQ(run.err, c.err);
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    }
    EXPECT_EQ(tree.Read(kBulletin), kLastNight);
    EXPECT_EQ(tree.Read(kSysopLog), log);
    EXPECT_EQ(tree.Read(kUsers), users);
    EXPECT_EQ(Names(tree.work()), work);
    EXPECT_EQ(run.dump, "");
  }
}

// What is no switch is passed over with its line after the run, and the
// run does what the rest of the line asks, as if it were not there.
TEST(CommandLineE2eTest, WhatIsNoSwitchIsPassedOverWithItsLine) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> same_as;  // the line without what is passed over
  };
  const std::string dir = "C:\\RG\\";
  const std::vector<std::string> nine_i(9, "-I");
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = nine_i;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {{"-X", "-L", "BULL1", dir}, NotASwitch("-X"), {"-L", "BULL1", dir}},
      // Twelve arguments: the base name and the directory are the tenth and
      // the eleventh, and a switch after them starts no job.
      {with({"BULL1", dir, "-L"}), NotASwitch("-L"), with({"BULL1", dir})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Tree tree;
    WriteTree(tree);
    Tree twin;
    WriteTree(twin);

    RunResult run = tree.RunVestran(c.args);
    RunResult without = twin.RunVestran(c.same_as);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.err, "");
    EXPECT_NE(tree.Read(kBulletin), kLastNight);
    EXPECT_EQ(tree.Read(kBulletin), twin.Read(kBulletin));
    EXPECT_EQ(MaskedLog(tree), MaskedLog(twin));
    EXPECT_EQ(run.dump, without.dump);
  }
}

}  // namespace
}  // namespace vestran::e2e
