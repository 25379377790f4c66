// The two settings files of the user jobs: RandUset.Dat and Plevorin.Cfg.
#include <gtest/gtest.h>

#include "settings/bonus_settings.h"
#include "settings/rank_table.h"
#include "system/error.h"
#include "tests/testing/error_probes.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;

TEST(BonusSettingsTest, ReadsBothAmounts) {
  struct Case {
    std::string file;
    int16_t credits;
    int16_t minutes;
  };
  // In the fifth case the first read skips the empty lines and the blanks, takes 12 and leaves
  // "more" to be skipped before the next value; 7 counts although no line end follows it. $8000 is
  // 32768, too large for a signed decimal, but a hexadecimal word gives the field's 16 bits, which
  // read as -32768.
  const Case cases[] = {
      {"25\r\n30\r\n", 25, 30},
      {"-5\r\n0\r\n", -5, 0},
      {"10\r\n", 10, 0},                  // one line: no minutes
      {"", 0, 0},                         // empty file
      {"\r\n\r\n  12 more\r\n7", 12, 7},  // empty lines are no value
      {"$8000\r\n$10\r\n", -32768, 16},   // hexadecimal: the field's bits
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.AddFile("RANDUSET.DAT", c.file);
    BonusSettings settings = ReadBonusSettings(fs);
    EXPECT_EQ(settings.credit_award, c.credits) << c.file;
    EXPECT_EQ(settings.minutes_award, c.minutes) << c.file;
  }
}

TEST(BonusSettingsTest, WordOrNumberOutOfRangeIsErrorOneHundredSixAndEncodingReadsBack) {
  FakeFileSystem fs;
  // A signed field runs from -32768 to 32767 and a hexadecimal word ends at $FFFF, so 40000,
  // -32769 and $10000 are out of range. -32769 follows a valid 5, so there the second read is the
  // one that throws.
  for (const char* file : {"ten\r\n", "40000\r\n", "5\r\n-32769\r\n", "$10000\r\n"}) {
    fs.AddFile("RandUset.dat", file);
    EXPECT_EQ(ErrorOf([&] { ReadBonusSettings(fs); }), kInvalidNumericFormat) << file;
  }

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
  // Row 2's level is cut at 30 characters and the rest of its line skipped, so 120 is still read
  // as its NewSL. In row 3, -1 gives 65535 for the 16-bit number and 255 for the 8-bit one. Row
  // 4's empty line counts as a text, whereas a number read would skip it. The 22nd line lies past
  // the last value.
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
                                        "-0",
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
  // Three lines and 18 bare line feeds make 21 lines. Row 2's first number read skips all 18 as
  // blanks and meets the end of the file, so the values from there on are zeros and empty texts.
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
}

// A word, or a number outside its field, where the table has a number.
TEST(RankTableTest, NumbersThatDoNotFitAreErrorOneHundredSix) {
  // The short files go wrong within their first three lines; what they lack would read as zeros
  // and empty texts, so the error comes from the word given. $100 is 256, one more than 8 bits
  // hold. The long file has six valid rows, so that 300 is met as MaxSL.
  const std::vector<std::vector<std::string>> files = {
      {"10", "Validated", "many"},
      {"65536", "Validated", "100"},
      {"10", "Validated", "256"},
      {"-2", "Validated", "100"},
      {"10", "Validated", "-2"},
      {"10", "Validated", "$100"},
      // Max SL Not to Touch.
      {"10",
       "Validated",
       "100",
       "0",
       "",
       "0",
       "0",
       "",
       "0",
       "0",
       "",
       "0",
       "0",
       "",
       "0",
       "0",
       "",
       "0",
       "C:\\RG\\DATA\\Users.dat",
       "300",
       "20"},
  };
  for (const std::vector<std::string>& lines : files) {
    FakeFileSystem fs;
    fs.AddFile("Plevorin.Cfg", TableFile(lines));
    EXPECT_EQ(ErrorOf([&] { ReadRankTable(fs); }), kInvalidNumericFormat) << TableFile(lines);
  }
}

// The table with `path` as the user file's name and `level` as row 1's level.
std::string TableWith(const std::string& level, const std::string& path) {
  std::vector<std::string> lines = {"10", level, "100"};
  // The numbers are written as "0" because a number read skips empty lines: it would run on to the
  // path and end in error 106. These 15 lines bring the table to its 21.
  for (int row = 2; row <= 6; ++row) lines.insert(lines.end(), {"0", "", "0"});
  lines.insert(lines.end(), {path, "200", "20"});
  return TableFile(lines);
}

TEST(RankTableTest, TheUserFileNameLosesItsTrailingBlanksLevelNamesKeepTheirs) {
  struct Case {
    std::string path_line;
    std::string path;
  };
  const Case cases[] = {
      {"C:\\RG\\DATA\\Users.dat   ", "C:\\RG\\DATA\\Users.dat"},
      {"C:\\RG\\DATA\\Users.dat", "C:\\RG\\DATA\\Users.dat"},
      {"  C:\\My Data\\Users.dat ", "  C:\\My Data\\Users.dat"},  // only the end's blanks
      {"C:\\RG\\Users.dat\t", "C:\\RG\\Users.dat\t"},             // only blanks
      {"    ", ""},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.AddFile("Plevorin.Cfg", TableWith("Validated  ", c.path_line));
    RankTable table = ReadRankTable(fs);
    EXPECT_EQ(table.user_file_path, c.path) << c.path_line;
    EXPECT_EQ(table.rows[0].level, "Validated  ");
    EXPECT_EQ(table.max_sl, 200);
  }
  // The name is cut to its capacity before the blanks go.
  FakeFileSystem fs;
  // The line has 261 characters; its first 255 are 250 letters and 5 blanks, and those blanks then
  // go. Trimmed first, it would lose nothing, because it ends in "q", and the cut would leave the
  // 5 blanks.
  fs.AddFile("Plevorin.Cfg", TableWith("x", std::string(250, 'p') + std::string(10, ' ') + "q"));
  EXPECT_EQ(ReadRankTable(fs).user_file_path, std::string(250, 'p'));
}

// Settings files followed by far more than their values: the values read
// as without it, and the file is read only as far as they go.
TEST(UserJobSettingsTest, WhatFollowsTheValuesIsNeverRead) {
  // The tail is over 8 MiB, so reading either file whole would take far more than the single fetch
  // per file counted below.
  const std::string tail = std::string(4 << 20, '\0') + "\r\n" + std::string(4 << 20, 'x');
  FakeFileSystem fs;
  fs.AddFile("RandUset.dat", EncodeBonusSettings({25, -3}) + tail);
  fs.AddFile("Plevorin.Cfg", TableWith("Validated", "C:\\RG\\DATA\\Users.dat") + tail);
  int reads = fs.read_calls();
  BonusSettings bonus = ReadBonusSettings(fs);
  EXPECT_EQ(bonus.credit_award, 25);
  EXPECT_EQ(bonus.minutes_award, -3);
  RankTable table = ReadRankTable(fs);
  EXPECT_EQ(table.user_file_path, "C:\\RG\\DATA\\Users.dat");
  EXPECT_EQ(table.min_sl, 20);
  EXPECT_EQ(fs.read_calls() - reads, 2);  // one block of each
}

// Lines far longer than any value: each is read past to the next value.
TEST(UserJobSettingsTest, HugeLinesReadAsTheirFirstCharacters) {
  const std::string huge(3 << 20, 'L');
  FakeFileSystem fs;
  // The run of zeros is kept as one, so the word is "025" and stays under the 16 characters at
  // which a number is cut; with the zeros kept in full, 25 would be lost.
  fs.AddFile("RandUset.dat", std::string(3 << 20, '0') + "25 " + huge + "\r\n" + "7\r\n");
  BonusSettings bonus = ReadBonusSettings(fs);
  EXPECT_EQ(bonus.credit_award, 25);
  EXPECT_EQ(bonus.minutes_award, 7);

  // A capacity of 30 takes "Validated" and 21 of the L's; NewSL reading as 100 shows that the rest
  // of that line was skipped.
  fs.AddFile("Plevorin.Cfg", TableWith("Validated" + huge, std::string(1000, 'P')));
  RankTable table = ReadRankTable(fs);
  EXPECT_EQ(table.rows[0].level, "Validated" + std::string(21, 'L'));
  EXPECT_EQ(table.rows[0].new_sl, 100);
  EXPECT_EQ(table.user_file_path, std::string(255, 'P'));
  EXPECT_EQ(table.max_sl, 200);
  EXPECT_EQ(table.min_sl, 20);
}

}  // namespace
}  // namespace vestran
