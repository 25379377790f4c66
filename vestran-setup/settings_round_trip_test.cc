// What the setup program writes, read back by the readers of VESTRAN's jobs.
#include <gtest/gtest.h>

#include <array>

#include "settings/bonus_settings.h"
#include "settings/network_list.h"
#include "settings/rank_table.h"
#include "system/environment.h"
#include "system/error.h"
#include "tests/testing/fakes.h"
#include "vestran-setup/setup.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;
using testing::FakeKeyboard;
using testing::FakeStreams;
using testing::FakeTones;

// Runs the setup program on `keys` and returns the file system it left.
FakeFileSystem RunWith(const std::string& keys) {
  FakeFileSystem fs;
  MapEnvironment env;
  FakeStreams streams;
  FakeTones tones;
  Console console(streams, tones);
  FakeKeyboard keyboard(keys);
  // The lock and directory pointers of SetupContext are left out, so RunSetup passes over both
  // checks and goes straight to the menu.
  SetupContext ctx{fs, env, console, keyboard};
  // A wrong status is reported together with its keys but does not stop the test, so the reader
  // still runs on whatever was left.
  EXPECT_EQ(RunSetup(ctx), 0) << keys;
  return fs;
}

// The reader turns the typed text into numbers: $1F4 is 1*256 + 15*16 + 4 = 500, -1 is 65535 as an
// amount and 255 as an SL, and "7 msgs" counts as 7. The SL 256 is refused and asked again, which
// is why -1 follows it in the keys. The UTF-8 é becomes the single byte \x82 before the level is
// cut, so "longe" ends at character 30. Six full rows need no empty amount after them.
TEST(SettingsRoundTripTest, RankTableAsTheSysopTypedIt) {
  FakeFileSystem fs = RunWith(
      "A\r"
      "10\rNew User\r20\r"
      "50\rRegular\r30\r"
      "200\rCaf\xC3\xA9 Regular with a name longer than thirty\r40\r"
      "$1F4\rElite\r$FF\r"
      "-1\rOverflow\r256\r-1\r"
      "7 msgs\rSeven\r70 sl\r"
      "250\r10\rC:\\RG\\DATA\\USERS.DAT\r");
  RankTable table = ReadRankTable(fs);
  EXPECT_EQ(table.rows[0].amount_msgs, 10);
  EXPECT_EQ(table.rows[0].level, "New User");
  EXPECT_EQ(table.rows[0].new_sl, 20);
  EXPECT_EQ(table.rows[2].amount_msgs, 200);
  EXPECT_EQ(table.rows[2].level, "Caf\x82 Regular with a name longe");
  EXPECT_EQ(table.rows[3].amount_msgs, 500);
  EXPECT_EQ(table.rows[3].new_sl, 255);
  EXPECT_EQ(table.rows[4].amount_msgs, 65535);
  EXPECT_EQ(table.rows[4].new_sl, 255);
  EXPECT_EQ(table.rows[5].amount_msgs, 7);
  EXPECT_EQ(table.rows[5].level, "Seven");
  EXPECT_EQ(table.rows[5].new_sl, 70);
  EXPECT_EQ(table.user_file_path, "C:\\RG\\DATA\\USERS.DAT");
  EXPECT_EQ(table.max_sl, 250);
  EXPECT_EQ(table.min_sl, 10);
}

// The rows left out are read as the last row given again.
TEST(SettingsRoundTripTest, ShortRankTableReadsItsLastRowAgain) {
  // The second return after 50 is an empty amount: it ends the rows, and 250 is then taken as Max
  // SL.
  FakeFileSystem fs = RunWith("a\r10\rNew User\r20\r100\rElite\r50\r\r250\r10\rC:\\U.DAT\r");
  RankTable table = ReadRankTable(fs);
  EXPECT_EQ(table.rows[0].amount_msgs, 10);
  EXPECT_EQ(table.rows[0].level, "New User");
  EXPECT_EQ(table.rows[0].new_sl, 20);
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(table.rows[i].amount_msgs, 100) << i;
    EXPECT_EQ(table.rows[i].level, "Elite") << i;
    EXPECT_EQ(table.rows[i].new_sl, 50) << i;
  }
  EXPECT_EQ(table.user_file_path, "C:\\U.DAT");
  EXPECT_EQ(table.max_sl, 250);
  EXPECT_EQ(table.min_sl, 10);
}

// Numbers wrap to 16 signed bits only when typed in hex: $8000 gives 32768 - 65536 = -32768, while
// 40000 and -40000 are asked again. An empty answer is asked again too, so in the fourth case 3 is
// the third try at the minutes.
TEST(SettingsRoundTripTest, BonusAmounts) {
  struct Case {
    std::string keys;
    int16_t credits;
    int16_t minutes;
  } cases[] = {
      {"B\r25\r30\r", 25, 30},
      {"b\r007\r+5\r", 7, 5},
      {"b\r$10\r12 min\r", 16, 12},
      {"b\r-10\r\r\r3\r", -10, 3},
      {"b\r40000\r-40000\r2147483648\r$8000\r-32768\r", -32768, -32768},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs = RunWith(c.keys);
    BonusSettings settings = ReadBonusSettings(fs);
    EXPECT_EQ(settings.credit_award, c.credits) << c.keys;
    EXPECT_EQ(settings.minutes_award, c.minutes) << c.keys;
  }
}

// Fdnet.dat as the FrontDoor mail job opens it.
NetworkList ReadNetworkList(FileSystem& fs) { return vestran::ReadNetworkList(fs, "FdNet.dat"); }

// The reader asks for FdNet.dat, whatever letter case setup gave the name, so this also rests on
// names being matched without regard to case. Of the three returns at the end, one closes the name
// and two give the empty zone and name that end the list.
TEST(SettingsRoundTripTest, NetworkListWithOneNetwork) {
  FakeFileSystem fs = RunWith("C\rC:\\FD\r1\rFidoNet\r\r\r");
  NetworkList list = ReadNetworkList(fs);
  EXPECT_EQ(list.front_door_path, "C:\\FD");
  EXPECT_EQ(list.entries[0].zone, 1);
  EXPECT_EQ(list.entries[0].description, "FidoNet");
  for (int k = 1; k < 14; ++k) {
    EXPECT_EQ(list.entries[k].zone, 0) << k;
    EXPECT_EQ(list.entries[k].description, "") << k;
  }
}

// Fourteen networks fill every slot, so no empty pair follows them. Zones ten times the entry
// number would show up an entry number read as a zone.
TEST(SettingsRoundTripTest, FullNetworkList) {
  std::string keys = "c\rD:\\MAILER\\FD\r";
  for (int k = 1; k <= 14; ++k)
    keys += std::to_string(k * 10) + "\rNet " + std::to_string(k) + "\r";
  FakeFileSystem fs = RunWith(keys);
  NetworkList list = ReadNetworkList(fs);
  EXPECT_EQ(list.front_door_path, "D:\\MAILER\\FD");
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(list.entries[k].zone, (k + 1) * 10) << k;
    EXPECT_EQ(list.entries[k].description, "Net " + std::to_string(k + 1)) << k;
  }
}

TEST(SettingsRoundTripTest, ZonesAsTheSysopTypedThem) {
  FakeFileSystem fs = RunWith("c\rC:\\FD\r70000\r-1\rAll ones\r$10 hex\rSixteen\r\r\r");
  NetworkList list = ReadNetworkList(fs);
  // The cast makes the check hold for the bit pattern of -1, whether zone is a signed or an
  // unsigned 16-bit field. 70000 was refused before it, so entry 0 comes from the second answer.
  EXPECT_EQ(static_cast<uint16_t>(list.entries[0].zone), 65535);
  EXPECT_EQ(list.entries[0].description, "All ones");
  EXPECT_EQ(list.entries[1].zone, 16);
  EXPECT_EQ(list.entries[1].description, "Sixteen");
  EXPECT_EQ(list.entries[2].zone, 0);
}

}  // namespace
}  // namespace vestran
