// Numbers in the settings files that do not fit their fields: the bonus
// amounts are signed 16-bit fields, the ranking's amounts unsigned 16-bit
// and its levels 8-bit, the network list's zones unsigned 16-bit.  A value
// outside its field's range ends the run with error 106 and a line that
// names the file, the line and the range, before the job has changed the
// user file; a value in range, -1 for an unsigned field's largest and a "$"
// value of the field's bits included, is used as it stands.
#include <gtest/gtest.h>

#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

const std::string kUsers = "C:\\RG\\DATA\\Users.dat";

UserRecord User(const std::string& name, int32_t credits, uint16_t minutes, uint8_t sl,
                uint16_t messages) {
  UserRecord user;
  user.SetName(name);
  user.SetCredits(credits);
  user.SetExtraMinutes(minutes);
  user.SetSecurityLevel(sl);
  user.SetMessageCount(messages);
  user.SetLevelName("New User");
  return user;
}

// Rows of the ranking table with `amount` and `sl` as row 1's values and
// the window 200 to 20.
std::string RankTable(const std::string& amount, const std::string& sl,
                      const std::string& last_amount = "800") {
  std::string text = amount + "\r\nValidated\r\n" + sl + "\r\n";
  for (const char* row : {"50\r\nMember\r\n120\r\n", "100\r\nRegular\r\n140\r\n",
                          "200\r\nVeteran\r\n160\r\n", "400\r\nElite\r\n180\r\n"}) {
    text += row;
  }
  return text + last_amount + "\r\nLegend\r\n200\r\n" + kUsers + "\r\n200\r\n20\r\n";
}

// A BBS with a caller to reward, users to rank and all three settings
// files in range.
struct NumbersTree : Tree {
  NumbersTree() {
    WriteStandardBbs(*this);
    LastCallerRecord caller;
    caller.name = "John Doe";
    Write("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile({caller}));
    users = {User("SYSOP", 0, 0, 255, 0), User("JOHN DOE", 100, 30, 50, 5),
             User("CHATTY", 100, 30, 50, 900)};
    Write(kUsers, EncodeUserFile(users));
    Write("RandUset.dat", "10\r\n15\r\n");
    Write("Plevorin.cfg", RankTable("10", "100"));
    std::string networks = "C:\\FD\r\n1\r\nFidoNet\r\n";
    for (int line = 4; line <= 29; ++line) networks += "\r\n";
    Write("FDNET.dAT", networks);
  }
  std::vector<UserRecord> users;
};

TEST(SettingsNumbersE2eTest, NumberOutsideItsFieldEndsTheRunWith106AndItsLine) {
  struct Case {
    const char* name;
    const char* job;
    const char* file;
    std::string bytes;
    std::string err;  // $WORK: Tree::Expand
  };
  const std::string bonus = "-32768 to 32767 or $0 to $FFFF\n";
  const std::string amount = "0 to 65535 (-1 for 65535) or $0 to $FFFF\n";
  const std::string level = "0 to 255 (-1 for 255) or $0 to $FF\n";
  const std::string bonus_error =
      "Runtime error 106 at read RandUset.dat.\n"
      "vestran: cannot read RandUset.dat: $WORK/RandUset.dat: ";
  const std::string rank_error =
      "Runtime error 106 at read Plevorin.Cfg.\n"
      "vestran: cannot read Plevorin.Cfg: $WORK/Plevorin.cfg: ";
  const Case cases[] = {
      {"credits of 40000", "-R", "RandUset.dat", "40000\r\n15\r\n",
       bonus_error + "line 1: 40000 is out of range: " + bonus},
      {"minutes of -40000", "-R", "RandUset.dat", "10\r\n-40000\r\n",
       bonus_error + "line 2: -40000 is out of range: " + bonus},
      {"credits beyond 32 bits", "-R", "RandUset.dat", "2147483648\r\n15\r\n",
       bonus_error + "line 1: 2147483648 is out of range: " + bonus},
      {"credits of 17 bits", "-R", "RandUset.dat", "$10000\r\n15\r\n",
       bonus_error + "line 1: $10000 is out of range: " + bonus},
      {"amount of 65536", "-M", "Plevorin.cfg", RankTable("65536", "100"),
       rank_error + "line 1: 65536 is out of range: " + amount},
      {"SL of 256", "-M", "Plevorin.cfg", RankTable("10", "256"),
       rank_error + "line 3: 256 is out of range: " + level},
      {"amount of -2", "-M", "Plevorin.cfg", RankTable("-2", "100"),
       rank_error + "line 1: -2 is out of range: " + amount},
      {"SL of -2", "-M", "Plevorin.cfg", RankTable("10", "-2"),
       rank_error + "line 3: -2 is out of range: " + level},
      {"zone of 70000", "-F", "FDNET.dAT", "C:\\FD\r\n1\r\nFidoNet\r\n70000\r\nFar\r\n",
       "Runtime error 106 at read FdNet.dat.\n"
       "vestran: cannot read FdNet.dat: $WORK/FDNET.dAT: line 4: 70000 is out of range: " +
           amount},
      {"zone of -2", "-F", "FDNET.dAT", "C:\\FD\r\n-2\r\nFidoNet\r\n",
       "Runtime error 106 at read FdNet.dat.\n"
       "vestran: cannot read FdNet.dat: $WORK/FDNET.dAT: line 2: -2 is out of range: " +
           amount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumbersTree tree;
    tree.Write(c.file, c.bytes);
    RunResult run = tree.RunVestran({c.job, "BULL1", "C:\\RG\\"});
    EXPECT_EQ(run.status, 106);
    // The ranking writes no bulletin; the other jobs leave theirs unfinished.
    EXPECT_EQ(run.err, tree.Expand(c.err) +
                           (std::string(c.job) == "-M" ? "" : UnfinishedBulletinLine(tree)));
    EXPECT_EQ(tree.Read(kUsers), EncodeUserFile(tree.users));
    EXPECT_FALSE(tree.Exists("Users.Bak"));
  }
}

TEST(SettingsNumbersE2eTest, NumbersInRangeAreUsedAsTheyStand) {
  // "$8000" is the bits of -32768: the credits go down by that much.
  NumbersTree bonus;
  bonus.Write("RandUset.dat", "$8000\r\n$F\r\n");
  RunResult run = bonus.RunVestran({"-R", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<UserRecord> awarded = bonus.users;
  awarded[1] = User("JOHN DOE", 100 - 32768, 45, 50, 5);
  EXPECT_EQ(bonus.Read(kUsers), EncodeUserFile(awarded));

  // An amount of -1 is 65535: row 6 then catches every count.
  NumbersTree ranking;
  ranking.Write("Plevorin.cfg", RankTable("10", "-1", "-1"));
  run = ranking.RunVestran({"-M", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<UserRecord> ranked = ranking.users;
  // Five messages: row 1, whose SL of -1 is 255, above the window.
  ranked[1].SetLevelName("Validated");
  ranked[1].SetSecurityLevel(255);
  ranked[2].SetLevelName("Legend");
  ranked[2].SetSecurityLevel(200);
  EXPECT_EQ(ranking.Read(kUsers), EncodeUserFile(ranked));
}

}  // namespace
}  // namespace vestran::e2e
