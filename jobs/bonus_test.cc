/*
 * Checks the random user bonus in two layers. The helpers for the name, the award and the bulletin
 * line are tested alone with edge values, then the whole job runs against a fake BBS whose draws
 * are scripted. In those runs a drawn caller passes through the scratch files into capitals, is
 * matched against the user records and is named in the bulletin. Users.dat, the sysop log and the
 * bulletin are compared afterwards, also when a run breaks off partway.
 */
#include "jobs/bonus.h"

#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "core/bulletin.h"
#include "settings/bonus_settings.h"
#include "system/error.h"
#include "tests/testing/fake_bbs.h"
#include "tests/testing/same_bytes.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::kDataDir;

const std::string kUsers = std::string(kDataDir) + "Users.dat";
const std::string kBulletin = "C:\\RG\\TEXT\\BULL1.ASC";

TEST(LuckyNameTest, CapitalisesOnlyAToZ) {
  // The characters ` { @ [ are the direct neighbours of a, z, A and Z in ASCII, so a range that is
  // one too wide at either end shows up here.
  const std::pair<std::string, std::string> cases[] = {
      {"John Doe", "JOHN DOE"},
      {"", ""},
      {"az AZ 09 `{@[", "AZ AZ 09 `{@["},
      {"j\x81rgen \x84\x94", "J\x81RGEN \x84\x94"},  // code page 437 letters stay
  };
  for (const auto& [name, lucky] : cases) EXPECT_EQ(LuckyName(name), lucky) << name;
}

TEST(AwardTest, AddsWithWrapAround) {
  struct Case {
    int32_t credits;
    uint16_t minutes;
    int16_t award;
    int32_t credits_after;
    uint16_t minutes_after;
  };
  // Minutes are unsigned 16-bit: 3 - 10 = -7 is stored as 65536 - 7 = 65529, while 65530 - 32768 =
  // 32762 needs no wrap. Credits are signed 32-bit, and -2147483647 - 1 is their lowest value,
  // reached by adding 1 to the highest.
  const Case cases[] = {
      {5, 10, 10, 15, 20},
      {5, 3, -10, -5, 65529},
      {2147483647, 65535, 1, -2147483647 - 1, 0},
      {-2147483647 - 1, 0, -1, 2147483647, 65535},
      {0, 65530, -32768, -32768, 32762},
  };
  for (const Case& c : cases) {
    UserRecord user;
    user.SetCredits(c.credits);
    user.SetExtraMinutes(c.minutes);
    UserRecord before = user;
    AwardCredits(user, c.award);
    EXPECT_EQ(user.Credits(), c.credits_after) << c.credits;
    // Checked between the two awards, since after the second one a stray change of the minutes by
    // AwardCredits could no longer be told apart.
    EXPECT_EQ(user.ExtraMinutes(), c.minutes) << "credits only";
    AwardMinutes(user, c.award);
    EXPECT_EQ(user.ExtraMinutes(), c.minutes_after) << c.minutes;
    // Only the two fields' bytes differ.
    for (size_t i = 0; i < UserRecord::kSize; ++i) {
      // ExtraMinutes at 417, Credits at 1551
      bool field = (i >= 417 && i < 417 + 2) || (i >= 1551 && i < 1551 + 4);
      if (!field) {
        // An ASSERT leaves the test at the first stray byte, so the later cases do not run then.
        ASSERT_EQ(user.bytes()[i], before.bytes()[i]) << i;
      }
    }
  }
}

// The name with its blank, "Has been awarded " and "credits & " are coloured separately: first
// character |04, second |12, the rest |15. The numbers get no codes of their own. An empty name
// leaves just the blank, yet all three codes still appear: "|04 |12|15".
TEST(AwardLineTest, Bytes) {
  EXPECT_EQ(AwardLine("JOHN DOE", 10, 15),
            "|15|04J|12O|15HN DOE |04H|12a|15s been awarded 10 |04c|12r|15edits & 15 ");
  EXPECT_EQ(AwardLine("", -5, 0),
            "|15|04 |12|15|04H|12a|15s been awarded -5 |04c|12r|15edits & 0 ");
  EXPECT_EQ(AwardLine("X", -32768, 32767),
            "|15|04X|12 |15|04H|12a|15s been awarded -32768 |04c|12r|15edits & 32767 ");
}

LastCallerRecord Caller(const std::string& name) {
  LastCallerRecord caller;
  caller.name = name;
  return caller;
}

UserRecord User(const std::string& name, int32_t credits, uint16_t minutes) {
  UserRecord user;
  user.SetName(name);
  user.SetCredits(credits);
  user.SetExtraMinutes(minutes);
  // It lies outside both award fields, so comparing whole records shows whether a rewrite carries
  // unrelated bytes through.
  user.mutable_bytes()[700] = 0x5A;  // a byte of the BBS's own
  return user;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each step moves past the two bytes of CR LF. Text after the last line end is not returned, but
  // fails the check below; empty text gives no lines and passes.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text ends in a line end";
  return lines;
}

// Three callers, numbered from 0 for the draw, an award of 10 credits and 15 minutes, and an empty
// bulletin. Each test that runs the job adds its own Users.dat.
struct BonusBbs : FakeBbs {
  BonusBbs() {
    fs.AddFile(std::string(kDataDir) + "Laston.dat",
               EncodeLastCallerFile({Caller("Ann Other"), Caller("John Doe"), Caller("zed")}));
    fs.AddFile("RandUset.dat", EncodeBonusSettings({10, 15}));
    fs.AddFile(kBulletin, "");
  }
};

TEST(BonusJobTest, AwardsEveryExactMatchButRecordZero) {
  BonusBbs bbs;
  // The drawn name becomes JOHN DOE, and the match is exact: "John Doe" and the name with a
  // trailing blank get nothing. Record 0 bears the name but is passed over, and the last record is
  // there to overflow both fields.
  const std::vector<UserRecord> users = {
      User("JOHN DOE", 1, 1),  // record 0: no user
      User("JOHN DOE", 5, 10),  User("John Doe", 5, 10),
      User("JOHN DOE ", 5, 10), User("JOHN DOE", 2147483640, 65530),
  };
  // The four bytes after the last whole record must survive both rewriting passes.
  bbs.fs.AddFile(kUsers, EncodeUserFile(users) + "tail");
  // Draw 1 is the second record of Laston.dat, John Doe.
  bbs.random.next = {1};
  RunContext ctx = bbs.LoadedContext();
  ctx.colours[6] = "|01";  // slots 7, 8, 9 as an earlier job loaded them
  ctx.colours[7] = "|02";
  ctx.colours[8] = "|03";
  RunBonusJob(ctx);

  // The bound is the number of whole records in Laston.dat, so the draw runs from 0 to 2.
  EXPECT_EQ(bbs.random.bounds, std::vector<uint64_t>{3});
  EXPECT_EQ(bbs.fs.Contents("StoreNam.Dat"), "John Doe");
  EXPECT_EQ(bbs.fs.Contents("Test.Dat"), "JOHN DOE\r\n");
  std::vector<UserRecord> expected = users;
  expected[1] = User("JOHN DOE", 15, 25);
  // 2147483640 + 10 wraps to 2147483650 - 4294967296 = -2147483646, and 65530 + 15 to 65545 -
  // 65536 = 9.
  expected[4] = User("JOHN DOE", -2147483646, 9);
  EXPECT_TRUE(testing::SameBytes(bbs.fs.Contents(kUsers), EncodeUserFile(expected) + "tail",
                                 UserRecord::kSize));

  EXPECT_EQ(bbs.Log(), "\xFE Random User Bonus Generated!\r\n");
  std::vector<std::string> lines = Lines(bbs.fs.Contents(kBulletin));
  // Four lines of header, three of the award and three of footer; the footer opens with the same
  // rule that closes the header.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "%CL");
  EXPECT_EQ(lines[1], "|04V|12E|15STRAN 1.8\xE1    \xFE ");
  EXPECT_EQ(lines[2], "|10 \xFE |15 Random User Bonus for : |02The Test Board|10 \xFE");
  EXPECT_EQ(lines[3].substr(0, 11), "|08 |15 |08");
  EXPECT_EQ(lines[4], "|15|04J|12O|15HN DOE |04H|12a|15s been awarded 10 |04c|12r|15edits & 15 ");
  EXPECT_EQ(lines[5], "|04a|12d|15ditional minutes to his account congratulations!");
  EXPECT_EQ(lines[6], " ");
  EXPECT_EQ(lines[7], lines[3]);
  // These colours come from the slots set before the run, unlike the fixed |04, |12 and |15 of the
  // award lines.
  EXPECT_EQ(lines[8], "|01B|02u|03lletin generated by Vestran 1.8");
  EXPECT_EQ(lines[9], "%PA");
  EXPECT_EQ(bbs.console.screen().CharAt(11, kRowBonus), 0xFE);
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowBonus), 0x8A);  // blinking light green
}

TEST(BonusJobTest, TwoStartsDrawTwice) {
  BonusBbs bbs;
  bbs.fs.AddFile(kUsers,
                 EncodeUserFile({User("", 0, 0), User("ZED", 0, 0), User("ANN OTHER", 0, 0)}));
  // Draws zed first, then Ann Other.
  bbs.random.next = {2, 0};
  RunContext ctx = bbs.LoadedContext();
  RunBonusJob(ctx);
  RunBonusJob(ctx);
  EXPECT_EQ(bbs.random.bounds, (std::vector<uint64_t>{3, 3}));
  // Had the second run used the first one's scratch files, ZED would hold 20 credits and 30
  // minutes and ANN OTHER none.
  EXPECT_TRUE(testing::SameBytes(
      bbs.fs.Contents(kUsers),
      EncodeUserFile({User("", 0, 0), User("ZED", 10, 15), User("ANN OTHER", 10, 15)}),
      UserRecord::kSize));
  EXPECT_EQ(bbs.Log(),
            "\xFE Random User Bonus Generated!\r\n\xFE Random User Bonus Generated!\r\n");
}

// Without its award settings the job shows its box: missing_settings_test.cc.

TEST(BonusJobTest, FailuresAfterTheLogLine) {
  struct Case {
    const char* what;
    std::function<void(BonusBbs&)> set_up;
    int error;
  };
  // Each case breaks one input. With only record 0 in Users.dat the job fails because a user is
  // read before the end is tested for.
  const Case cases[] = {
      {"empty Laston.dat",
       [](BonusBbs& b) {
         // Too short for one whole record: the count is 0, record 0 is read all the same, and that
         // read runs past the end.
         b.fs.AddFile(std::string(kDataDir) + "Laston.dat", std::string(91, 'x'));
       },
       kDiskReadError},
      {"settings not numbers", [](BonusBbs& b) { b.fs.AddFile("RandUset.dat", "ten\r\n"); },
       kInvalidNumericFormat},
      {"only record 0",
       [](BonusBbs& b) { b.fs.AddFile(kUsers, EncodeUserFile({User("JOHN DOE", 0, 0)})); },
       kDiskReadError},
      {"no Users.dat", [](BonusBbs& b) { b.fs.RemoveFile(kUsers); }, kFileNotFound},
  };
  for (const Case& c : cases) {
    BonusBbs bbs;
    const std::string users = EncodeUserFile({User("", 0, 0), User("ANN OTHER", 0, 0)});
    bbs.fs.AddFile(kUsers, users);
    // Applied after the good files are in place, so that it can replace or remove them.
    c.set_up(bbs);
    // Taken after the set-up, so the comparison is with the file as the job found it.
    const std::string users_before = bbs.fs.Contents(kUsers);
    RunContext ctx = bbs.LoadedContext();
    int error = 0;
    try {
      RunBonusJob(ctx);
    } catch (const RunError& e) {
      error = e.code();
    }
    EXPECT_EQ(error, c.error) << c.what;
    // The line is written before the draw, so every one of these failures leaves it behind.
    EXPECT_EQ(bbs.Log(), "\xFE Random User Bonus Generated!\r\n") << c.what;
    EXPECT_TRUE(testing::SameBytes(bbs.fs.Contents(kUsers), users_before, UserRecord::kSize))
        << c.what;
    // The bulletin is begun only after both passes over the users, so it is still as empty as the
    // set-up made it.
    EXPECT_EQ(bbs.fs.Contents(kBulletin), "") << c.what;
  }
}

}  // namespace
}  // namespace vestran
