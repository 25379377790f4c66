// What the setup program writes, read back the way VESTRAN's jobs read the
// three settings files, value by value.
#include <gtest/gtest.h>

#include <array>

#include "platform/environment.h"
#include "platform/error.h"
#include "settings/value_reader.h"
#include "setup/editors.h"
#include "tests/testing/fakes.h"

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
  // The first line of keys answers the menu with an editor's letter, in either case, and the rest
  // goes to that editor. No run locks are passed here, unlike in main.
  SetupContext ctx{fs, env, console, keyboard};
  EXPECT_EQ(RunSetup(ctx), 0) << keys;
  return fs;
}

// The field widths shape the values: 16 bits turn a typed -1 into 65535, and 8 bits turn 256 into
// 0.
struct RankRow {
  uint16_t amount;
  std::string level;
  uint8_t new_sl;
};
// Members stand in file order. The editor asks for Max, Min and then the user file, but writes the
// user file first.
struct RankTable {
  std::array<RankRow, 6> rows;
  std::string user_file;
  uint8_t max_sl;
  uint8_t min_sl;
};

// Plevorin.Cfg: six rows of amount (16 bits), level (30 characters) and SL
// (8 bits); then the user file's name, Max SL and Min SL.
RankTable ReadRankTable(FileSystem& fs) {
  // Each read starts where the last one ended, so the calls below must keep the order in which
  // RunRankSetup writes its lines.
  ValueReader reader = ValueReader::FromFile(fs, "Plevorin.Cfg");
  RankTable table;
  for (RankRow& row : table.rows) {
    // A number read also uses up the rest of its line: after "7 msgs" the next text is "Seven",
    // not " msgs".
    row.amount = reader.ReadNumber16();
    row.level = reader.ReadText(30);
    row.new_sl = reader.ReadNumber8();
  }
  table.user_file = reader.ReadText(255);
  table.max_sl = reader.ReadNumber8();
  table.min_sl = reader.ReadNumber8();
  return table;
}

TEST(SettingsRoundTripTest, RankTableAsTheSysopTypedIt) {
  FakeFileSystem fs = RunWith(
      "A\r"
      "10\rNew User\r20\r"
      "50\rRegular\r30\r"
      "200\rCaf\xC3\xA9 Regular with a name longer than thirty\r40\r"
      "$1F4\rElite\r$FF\r"
      "-1\rOverflow\r256\r"
      "7 msgs\rSeven\r70 sl\r"
      "250\r10\rC:\\RG\\DATA\\USERS.DAT\r");
  RankTable table = ReadRankTable(fs);
  EXPECT_EQ(table.rows[0].amount, 10);
  EXPECT_EQ(table.rows[0].level, "New User");
  EXPECT_EQ(table.rows[0].new_sl, 20);
  EXPECT_EQ(table.rows[2].amount, 200);
  // The two UTF-8 bytes of the accented letter became the single byte 82 hex before the cut, so
  // the 30 characters end at "longe".
  EXPECT_EQ(table.rows[2].level, "Caf\x82 Regular with a name longe");
  // $1F4 is 256 + 240 + 4 = 500.
  EXPECT_EQ(table.rows[3].amount, 500);
  EXPECT_EQ(table.rows[3].new_sl, 255);
  EXPECT_EQ(table.rows[4].amount, 65535);
  EXPECT_EQ(table.rows[4].new_sl, 0);
  EXPECT_EQ(table.rows[5].amount, 7);
  EXPECT_EQ(table.rows[5].level, "Seven");
  EXPECT_EQ(table.rows[5].new_sl, 70);
  EXPECT_EQ(table.user_file, "C:\\RG\\DATA\\USERS.DAT");
  EXPECT_EQ(table.max_sl, 250);
  EXPECT_EQ(table.min_sl, 10);
}

TEST(SettingsRoundTripTest, ShortRankTableReadsAsZerosAndEmptyTexts) {
  FakeFileSystem fs = RunWith("a\r100\rElite\r50\r\r");
  RankTable table = ReadRankTable(fs);
  EXPECT_EQ(table.rows[0].amount, 100);
  EXPECT_EQ(table.rows[0].level, "Elite");
  EXPECT_EQ(table.rows[0].new_sl, 50);
  // The empty amount of the second row ended the entry. The editor still wrote a line for each
  // field it did not ask, and a number read that finds only empty lines up to the end gives 0.
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(table.rows[i].amount, 0) << i;
    EXPECT_EQ(table.rows[i].level, "") << i;
    EXPECT_EQ(table.rows[i].new_sl, 0) << i;
  }
  EXPECT_EQ(table.user_file, "");
  EXPECT_EQ(table.max_sl, 0);
  EXPECT_EQ(table.min_sl, 0);
}

TEST(SettingsRoundTripTest, RankAmountThatIsNotANumberStopsTheReader) {
  FakeFileSystem fs = RunWith("a\rmany\rElite\r50\r\r");
  // The editor stores amounts as typed and does not check them, so RunWith succeeds and the error
  // comes at the first number read.
  EXPECT_THROW(ReadRankTable(fs), RunError);
}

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
      {"b\r40000\r-32768\r", -25536, -32768},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs = RunWith(c.keys);
    ValueReader reader = ValueReader::FromFile(fs, "RandUset.Dat");
    // The cast brings back the sign: the 16 bits kept of 40000 read as 40000 - 65536 = -25536.
    EXPECT_EQ(static_cast<int16_t>(reader.ReadNumber16()), c.credits) << c.keys;
    EXPECT_EQ(static_cast<int16_t>(reader.ReadNumber16()), c.minutes) << c.keys;
  }
}

struct NetworkList {
  std::string path;
  std::array<std::pair<int16_t, std::string>, 14> entries;
};

// Fdnet.dat: the path, then fourteen zones (16 bits) and names.
NetworkList ReadNetworkList(FileSystem& fs) {
  ValueReader reader = ValueReader::FromFile(fs, "FdNet.dat");
  NetworkList list;
  list.path = reader.ReadText(255);
  // Bound by reference, so the assignments fill list.entries itself.
  for (auto& [zone, name] : list.entries) {
    zone = static_cast<int16_t>(reader.ReadNumber16());
    name = reader.ReadText(255);
  }
  return list;
}

TEST(SettingsRoundTripTest, NetworkListWithOneNetwork) {
  // The two empty lines at the end are the zone and the name of the second entry: the editor asks
  // for both before it stops.
  FakeFileSystem fs = RunWith("C\rC:\\FD\r1\rFidoNet\r\r\r");
  NetworkList list = ReadNetworkList(fs);
  EXPECT_EQ(list.path, "C:\\FD");
  EXPECT_EQ(list.entries[0].first, 1);
  EXPECT_EQ(list.entries[0].second, "FidoNet");
  for (int k = 1; k < 14; ++k) {
    EXPECT_EQ(list.entries[k].first, 0) << k;
    EXPECT_EQ(list.entries[k].second, "") << k;
  }
}

TEST(SettingsRoundTripTest, FullNetworkList) {
  std::string keys = "c\rD:\\MAILER\\FD\r";
  // No empty pair is typed at the end, because the editor stops by itself after the fourteenth
  // entry.
  for (int k = 1; k <= 14; ++k)
    keys += std::to_string(k * 10) + "\rNet " + std::to_string(k) + "\r";
  FakeFileSystem fs = RunWith(keys);
  NetworkList list = ReadNetworkList(fs);
  EXPECT_EQ(list.path, "D:\\MAILER\\FD");
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(list.entries[k].first, (k + 1) * 10) << k;
    EXPECT_EQ(list.entries[k].second, "Net " + std::to_string(k + 1)) << k;
  }
}

TEST(SettingsRoundTripTest, NetworkNameWithoutZoneIsReadAsTheZone) {
  // The zone's empty line is skipped by the number read, which then meets
  // the name: a number name is taken as the zone, a word stops the reader.
  FakeFileSystem number_name = RunWith("c\rC:\\FD\r\r42\r");
  // The editor asks for the name even after an empty zone and writes both, so the file holds an
  // empty line and then 42.
  EXPECT_EQ(ReadNetworkList(number_name).entries[0].first, 42);
  FakeFileSystem fs = RunWith("c\rC:\\FD\r\rFidoNet\r");
  EXPECT_THROW(ReadNetworkList(fs), RunError);
}

}  // namespace
}  // namespace vestran
