/*
 * Checks the ranking at two levels: the rule on single user records in memory, and the whole job
 * against a fake BBS with its own files, environment and process runner. Both start from the same
 * example table, which the rule gets directly and the job reads back from a settings file. The job
 * tests compare the user file with one built from the expected records, so a stray change
 * elsewhere in a record fails them too. COMSPEC selects the route of the copy: unset, the built-in
 * copy runs; set, command lines go to the fake process runner, whose results a test can script.
 */
#include "jobs/ranking.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "console/status_screen.h"
#include "system/error.h"
#include "tests/testing/fake_bbs.h"
#include "tests/testing/same_bytes.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::FakeFileSystem;

// The table, the fake file system and the expected command line must agree on this name, since the
// job learns the user file's place from the table.
const std::string kUsers = "C:\\RG\\DATA\\Users.dat";

// The worked example: amounts 10 to 800, new levels 100 to 200, the window
// 20 < SL <= 200.
RankTable ExampleTable() {
  RankTable table;
  const uint16_t amounts[] = {10, 50, 100, 200, 400, 800};
  // Row k + 1 gives level 100 + 20 * k, so row 3 gives 140 and row 6 gives 200. That last one
  // equals MaxSL, so a user raised by row 6 is still in the window when rows 5 to 1 are tried.
  for (size_t k = 0; k < 6; ++k) {
    table.rows[k] = {amounts[k], "Row " + std::to_string(k + 1),
                     static_cast<uint8_t>(100 + 20 * k)};
  }
  table.rows[0].level = "Validated";
  table.user_file_path = kUsers;
  table.max_sl = 200;
  table.min_sl = 20;
  return table;
}

// Takes a 16-bit count and builds the default record layout; a test that needs a larger or
// negative count fills a k1x record itself.
UserRecord User(uint8_t sl, uint16_t messages, const std::string& level_name = "Old name") {
  UserRecord user;
  user.SetName("SOMEONE");
  user.SetSecurityLevel(sl);
  user.SetMessageCount(messages);
  user.SetLevelName(level_name);
  return user;
}

// ExpectRanks starts each case with the level name "Old name", so that text in level_after means
// that no row matched.
struct RankCase {
  uint8_t sl;
  uint16_t messages;
  std::string level_after;
  uint8_t sl_after;
};

// Ranks a fresh record for each case, so no case sees the level an earlier one left.
void ExpectRanks(const RankTable& table, const std::vector<RankCase>& cases, const char* what) {
  for (const RankCase& c : cases) {
    UserRecord user = User(c.sl, c.messages);
    RankUser(table, user);
    // The level is widened to int for the message because a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(user.LevelName(), c.level_after)
        << what << ": SL " << int{c.sl} << ", " << c.messages;
    EXPECT_EQ(user.SecurityLevel(), c.sl_after)
        << what << ": SL " << int{c.sl} << ", " << c.messages;
    // The count is only an input to the rule and must come out unchanged.
    EXPECT_EQ(user.MessageCount(), c.messages);
  }
}

// A 1.x message count is 32 bits: above 65535 it counts as 65535, which
// only a row of that amount catches, never as its low 16 bits; a negative
// count is a damaged record and a deleted user no user, neither ranked.
TEST(RankUserTest, LaterCountsAreCappedAndDamagedOrDeletedUsersLeftAlone) {
  RankTable table = ExampleTable();
  // With the cap, 65536 is compared as 65535 and matches row 6 alone, giving level 200. Its low 16
  // bits would be 0, which falls under row 1 and would give "Validated" and 100.
  table.rows[5].amount_msgs = 65535;  // row 6 catches every count
  struct Case {
    const char* what;
    int64_t messages;
    uint16_t flags;
    const char* level_after;
    uint8_t sl_after;
  };
  // The count -1 would be below every amount if it were compared, so the unchanged name and level
  // show that the record was skipped. Flag value 2 keeps a user out of the ranking, while flag
  // value 1 does not.
  const Case cases[] = {
      {"65536, whose low 16 bits are 0", 65536, 0, "Row 6", 200},
      {"70000", 70000, 0, "Row 6", 200},
      {"the largest count", INT32_MAX, 0, "Row 6", 200},
      {"5", 5, 0, "Validated", 100},
      {"a negative count", -1, 0, "Old name", 50},
      {"deleted", 5, 2, "Old name", 50},
      {"locked out", 5, 1, "Validated", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord user(UserRecord::k1x);
    user.SetSecurityLevel(50);
    user.SetMessageCount(c.messages);
    user.SetLevelName("Old name");
    // The flags are written straight into the record's bytes at the place the 1.x layout gives for
    // them.
    SetNumber(UserRecord::k1xLayout["StatusFlags"], user.mutable_bytes().data(), c.flags);
    RankUser(table, user);
    EXPECT_EQ(user.LevelName(), c.level_after);
    EXPECT_EQ(user.SecurityLevel(), c.sl_after);
  }
}

// For level 100 and 75 messages, rows 6 to 3 match: the name ends as "Row 3" and the level goes
// 200, 180, 160, 140. Levels 20 and 21 show that MinSL is exclusive, level 200 that MaxSL is
// inclusive, and 800 against 801 messages that an amount includes its own value.
TEST(RankUserTest, WorkedExample) {
  ExpectRanks(ExampleTable(),
              {
                  {50, 5, "Validated", 100},
                  {100, 75, "Row 3", 140},
                  {150, 900, "Old name", 150},
                  {250, 5, "Old name", 250},
                  {20, 5, "Old name", 20},
                  {200, 5, "Validated", 100},
                  {21, 800, "Row 6", 200},
                  {21, 801, "Old name", 21},
              },
              "example");
}

TEST(RankUserTest, EdgeCases) {
  RankTable zero = ExampleTable();
  // With 0 messages all six rows match for the name, so row 1 names the user, but row 6 sets level
  // 0 first and the later rows no longer match. With 5 messages row 6 is passed over and row 1
  // ends at 100.
  zero.rows[5] = {0, "Row 6", 0};  // sets level 0, below the window
  ExpectRanks(zero, {{50, 0, "Validated", 0}, {50, 5, "Validated", 100}}, "row 6 amount 0");

  RankTable twins = ExampleTable();
  // 40 messages are too many for row 1 but fit both twins; row 2 is tried after row 3 and so has
  // the last word.
  twins.rows[2].amount_msgs = 50;  // rows 2 and 3 alike
  ExpectRanks(twins, {{100, 40, "Row 2", 120}}, "same amounts");

  RankTable top = ExampleTable();
  top.rows[3].amount_msgs = 65535;
  ExpectRanks(top, {{100, 65535, "Row 4", 160}}, "65535 messages");

  RankTable closed = ExampleTable();
  // No level is both above 200 and at most 200, so the window is empty.
  closed.min_sl = 200;
  ExpectRanks(closed, {{100, 5, "Old name", 100}, {200, 5, "Old name", 200}}, "MinSL = MaxSL");

  RankTable outside = ExampleTable();
  // The level goes 200, 180, 250 and stays there, while the name still comes from row 1, because
  // the level rule has finished before any level changes.
  outside.rows[3].new_sl = 250;  // row 4 leaves the window: rows 3 to 1 no more match
  ExpectRanks(outside, {{100, 5, "Validated", 250}}, "new level above MaxSL");
}

TEST(RankUserTest, LevelNameCutToThirty) {
  RankTable table = ExampleTable();
  // Both names are 30 characters long, so the new one fills the field to its last byte.
  table.rows[0].level = std::string(30, 'L');
  UserRecord user = User(50, 5, std::string(30, 'o'));
  RankUser(table, user);
  EXPECT_EQ(user.LevelName(), std::string(30, 'L'));
  // The field (at 166) ends at its 31st byte: the next field is untouched.
  EXPECT_EQ(user.bytes()[166 + 31], 0);
}

// Writes the table in the order the job reads it: amount, level name and new level for each row,
// then the user file, MaxSL and, last, MinSL.
std::string TableFile(const RankTable& table) {
  std::string text;
  for (const RankRow& row : table.rows) {
    text += std::to_string(row.amount_msgs) + "\r\n" + row.level + "\r\n" +
            std::to_string(row.new_sl) + "\r\n";
  }
  return text + table.user_file_path + "\r\n" + std::to_string(table.max_sl) + "\r\n" +
         std::to_string(table.min_sl) + "\r\n";
}

// The member initializer of record0 runs before the constructor's body, so the record is complete
// when the body encodes it.
struct RankBbs : FakeBbs {
  RankBbs() {
    fs.AddFile("Plevorin.cfg", TableFile(ExampleTable()));
    record0.SetSecurityLevel(50);  // would match, but is no user
    fs.AddFile(kUsers, EncodeUserFile({record0, User(50, 5), User(150, 900), User(100, 75)}));
  }
  UserRecord record0 = User(50, 5);
};

std::string RankedFile(const UserRecord& record0) {
  // A shorter level name leaves the field's later bytes as they were.
  UserRecord first = User(50, 5);
  // The expected records are made by overwriting "Old name", not by starting from the new name:
  // "Row 3" then leaves "ame" behind it, as the job does.
  first.SetLevelName("Validated");
  first.SetSecurityLevel(100);
  UserRecord third = User(100, 75);
  third.SetLevelName("Row 3");
  third.SetSecurityLevel(140);
  return EncodeUserFile({record0, first, User(150, 900), third});
}

TEST(RankingJobTest, BuiltInCopyThenRank) {
  RankBbs bbs;
  bbs.fs.AddFile("KEB.DAT", "old output");
  bbs.fs.AddFile("Users.Bak", "old copy");
  // Taken before the run, because the job rewrites the user file; Users.Bak must hold these
  // unranked bytes, which shows that the copy comes first.
  const std::string before = bbs.fs.Contents(kUsers);
  RunContext ctx = bbs.LoadedContext();
  RunRankingJob(ctx);
  EXPECT_TRUE(testing::SameBytes(bbs.fs.Contents("Users.Bak"), before));
  EXPECT_FALSE(bbs.fs.Exists("KEB.DAT"));
  EXPECT_TRUE(
      testing::SameBytes(bbs.fs.Contents(kUsers), RankedFile(bbs.record0), UserRecord::kSize));
  EXPECT_TRUE(bbs.processes.runs.empty());
  EXPECT_EQ(bbs.Log(), "");
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowRanking), 0x8A);
}

TEST(RankingJobTest, ComspecGetsTheTwoCommandLines) {
  RankBbs bbs;
  bbs.env.Set("COMSPEC", "/usr/local/bin/dosshell");
  RunContext ctx = bbs.LoadedContext();
  RunRankingJob(ctx);
  // The runner only records these lines and copies nothing. The ranking still goes ahead, so the
  // job judges the copy by the program's result and not by whether Users.Bak is there.
  EXPECT_EQ(bbs.processes.runs,
            (std::vector<std::string>{
                "/usr/local/bin/dosshell /C Copy C:\\RG\\DATA\\Users.dat Users.Bak >>KEB.DAT",
                "/usr/local/bin/dosshell /C del keb.dat"}));
  EXPECT_FALSE(bbs.fs.Exists("Users.Bak"));  // the interpreter's business
  EXPECT_TRUE(
      testing::SameBytes(bbs.fs.Contents(kUsers), RankedFile(bbs.record0), UserRecord::kSize));
}

// A Copy that COMSPEC's program failed makes no Users.Bak: the user file is
// left as it is, the sysop hears why, and the job ends as done.  The "del"
// that follows runs all the same, and how it went does not count.
TEST(RankingJobTest, FailedComspecCopyLeavesUserFileAlone) {
  struct Case {
    ProcessResult copy;
    std::string cause;
  };
  const Case cases[] = {
      {ProcessResult::NotStarted(ENOENT), "could not be started: No such file or directory"},
      {ProcessResult::Exited(1), "ended with exit status 1"},
      {ProcessResult::Killed(SIGKILL), "was killed by signal 9 (SIGKILL)"},
  };
  for (const Case& c : cases) {
    RankBbs bbs;
    bbs.env.Set("COMSPEC", "/usr/local/bin/dosshell");
    // Results are used in the order of the runs: the first is the copy's, the second the "del"
    // command's.
    bbs.processes.results = {c.copy, ProcessResult::Exited(0)};
    bbs.fs.AddFile("Users.Bak", "old copy");
    const std::string before = bbs.fs.Contents(kUsers);
    RunContext ctx = bbs.LoadedContext();
    RunRankingJob(ctx);
    EXPECT_EQ(bbs.processes.runs.size(), 2u) << c.cause;
    EXPECT_TRUE(testing::SameBytes(bbs.fs.Contents(kUsers), before)) << c.cause;
    EXPECT_EQ(bbs.fs.Contents("Users.Bak"), "old copy");
    EXPECT_EQ(ctx.notes, std::vector<std::string>{
                             "vestran: Users.Bak not made: Users.Bak: COMSPEC=/usr/local/bin/"
                             "dosshell " +
                             c.cause + "; the ranking left C:\\RG\\DATA\\Users.dat as it was"});
    // The failure is kept in the context as a note and an exit status; the job itself returns
    // without throwing, unlike a failed built-in copy.
    EXPECT_EQ(ctx.first_failure_status, kExitCantCreate);
    EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowRanking), 0x8A);
  }

  RankBbs del_fails;
  del_fails.env.Set("COMSPEC", "/usr/local/bin/dosshell");
  // Here the copy succeeds and only the "del" fails, so the users are ranked and neither a note
  // nor a failure status remains.
  del_fails.processes.results = {ProcessResult::Exited(0), ProcessResult::Exited(1)};
  RunContext ctx = del_fails.LoadedContext();
  RunRankingJob(ctx);
  EXPECT_TRUE(testing::SameBytes(del_fails.fs.Contents(kUsers), RankedFile(del_fails.record0),
                                 UserRecord::kSize));
  EXPECT_TRUE(ctx.notes.empty());
  EXPECT_EQ(ctx.first_failure_status, 0);
}

TEST(RankingJobTest, FailedBuiltInCopyLeavesUserFileAlone) {
  RankBbs bbs;
  bbs.fs.AddFile("Users.Bak", "old copy");
  // The failure comes when the new copy is to replace the old one, so the old Users.Bak must
  // survive.
  bbs.fs.FailOn("Users.Bak", FakeFileSystem::Op::kReplace, kDiskWriteError);
  const std::string before = bbs.fs.Contents(kUsers);
  RunContext ctx = bbs.LoadedContext();
  // Stays 0 if nothing is thrown, which then fails the comparison below.
  int error = 0;
  try {
    RunRankingJob(ctx);
  } catch (const RunError& e) {
    error = e.code();
  }
  EXPECT_EQ(error, kDiskWriteError);
  EXPECT_TRUE(testing::SameBytes(bbs.fs.Contents(kUsers), before));
  EXPECT_EQ(bbs.fs.Contents("Users.Bak"), "old copy");
  // The run-time error is the report: no line of undone work besides it.
  EXPECT_TRUE(ctx.notes.empty());
  EXPECT_EQ(ctx.first_failure_status, 0);
}

// Without its table the job shows its box: missing_settings_test.cc.

}  // namespace
}  // namespace vestran
