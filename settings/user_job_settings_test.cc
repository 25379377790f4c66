// The two settings files of the user jobs: RandUset.Dat and Plevorin.Cfg.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "settings/bonus_settings.h"
#include "settings/rank_table.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;

int ErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

TEST(BonusSettingsTest, ReadsBothAmounts) {
  struct Case {
    std::string file;
    int16_t credits;
    int16_t minutes;
  };
  const Case cases[] = {
      {"25\r\n30\r\n", 25, 30},
      {"-5\r\n0\r\n", -5, 0},
      {"10\r\n", 10, 0},                  // one line: no minutes
      {"", 0, 0},                         // empty file
      {"\r\n\r\n  12 more\r\n7", 12, 7},  // empty lines are no value
      {"40000\r\n$10\r\n", -25536, 16},   // low 16 bits; hexadecimal
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.AddFile("RANDUSET.DAT", c.file);
    BonusSettings settings = ReadBonusSettings(fs);
    EXPECT_EQ(settings.credit_award, c.credits) << c.file;
    EXPECT_EQ(settings.minutes_award, c.minutes) << c.file;
  }
}

TEST(BonusSettingsTest, WordIsNumberFormatErrorAndEncodingReadsBack) {
  FakeFileSystem fs;
  fs.AddFile("RandUset.dat", "ten\r\n");
  EXPECT_EQ(ErrorOf([&] { ReadBonusSettings(fs); }), kInvalidNumericFormat);

  EXPECT_EQ(EncodeBonusSettings({-10, 30}), "-10\r\n30\r\n");
  fs.AddFile("RandUset.dat", EncodeBonusSettings({-32768, 32767}));
  BonusSettings back = ReadBonusSettings(fs);
  EXPECT_EQ(back.credit_award, -32768);
  EXPECT_EQ(back.minutes_award, 32767);
}

std::string TableFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(RankTableTest, ReadsTwentyOneValues) {
  FakeFileSystem fs;
  fs.AddFile("plevorin.cfg", TableFile({"10",
                                        "Validated",
                                        "100",
                                        "50",
                                        "A level name of more than thirty chars",
                                        "120",
                                        "-1",
                                        "Top",
                                        "-1",
                                        "$FF",
                                        "",
                                        "256",
                                        "0",
                                        "Zero",
                                        "0",
                                        "7",
                                        "Seven",
                                        "7",
                                        "C:\\RG\\DATA\\Users.dat",
                                        "200",
                                        "20",
                                        "ignored"}));
  RankTable table = ReadRankTable(fs);
  EXPECT_EQ(table.rows[0].amount_msgs, 10);
  EXPECT_EQ(table.rows[0].level, "Validated");
  EXPECT_EQ(table.rows[0].new_sl, 100);
  EXPECT_EQ(table.rows[1].level, "A level name of more than thir");
  EXPECT_EQ(table.rows[2].amount_msgs, 65535);
  EXPECT_EQ(table.rows[2].new_sl, 255);
  EXPECT_EQ(table.rows[3].amount_msgs, 255);
  EXPECT_EQ(table.rows[3].level, "");
  EXPECT_EQ(table.rows[3].new_sl, 0);
  EXPECT_EQ(table.rows[5].level, "Seven");
  EXPECT_EQ(table.user_file_path, "C:\\RG\\DATA\\Users.dat");
  EXPECT_EQ(table.max_sl, 200);
  EXPECT_EQ(table.min_sl, 20);
}

TEST(RankTableTest, ShortFileReadsZerosAndEmptyTexts) {
  FakeFileSystem fs;
  fs.AddFile("Plevorin.Cfg", TableFile({"10", "Validated", "100"}) + std::string(18, '\n'));
  RankTable table = ReadRankTable(fs);
  EXPECT_EQ(table.rows[0].level, "Validated");
  for (size_t k = 1; k < 6; ++k) {
    EXPECT_EQ(table.rows[k].amount_msgs, 0);
    EXPECT_EQ(table.rows[k].level, "");
    EXPECT_EQ(table.rows[k].new_sl, 0);
  }
  EXPECT_EQ(table.user_file_path, "");
  EXPECT_EQ(table.max_sl, 0);

  fs.AddFile("Plevorin.Cfg", TableFile({"10", "Validated", "many"}));
  EXPECT_EQ(ErrorOf([&] { ReadRankTable(fs); }), kInvalidNumericFormat);
}

}  // namespace
}  // namespace vestran
