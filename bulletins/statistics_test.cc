/*
 * Runs the statistics job against a fake BBS held in memory and compares what it leaves behind:
 * the bulletin's exact bytes, the sysop log, the status screen and the run's context. The fixture
 * writes the job's input files, a context is loaded from it, and a test may then replace or remove
 * a file before it starts the job. That order lets a test tell figures read by the job from
 * figures already in the context. Number formatting is also checked by direct calls, which reach
 * negative and very large values.
 */
#include "bulletins/statistics.h"

#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "core/bulletin.h"
#include "system/error.h"
#include "tests/testing/bulletin_bytes.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::FakeFileSystem;
namespace bytes = testing::bulletin_bytes;

constexpr char kBulletinFile[] = "C:\\RG\\TEXT\\BULL1.ASC";
constexpr char kHistoryFile[] = "C:\\RG\\DATA\\History.Dat";

// Colour slot n of this system.dat is "{n}".
const std::string kColourFile =
    "{1}\r\n{2}\r\n{3}\r\n{4}\r\n{5}\r\n{6}\r\n{7}\r\n{8}\r\n{9}\r\n{10}\r\n{11}\r\n{12}\r\n"
    "{13}\r\n{14}\r\n{15}\r\n";

const std::string kLogLine = "\xFE System Statistics/ Users Birthdays Generated!\r\n";

struct Bbs : FakeBbs {
  explicit Bbs(const HistoryRecord& day, const std::string& colours = kColourFile) {
    SetLatestDay(day);
    fs.AddFile("system.dat", colours);
    fs.AddFile(kBulletinFile, "");
  }
  // Replaces the whole history file with two records, the given day last. The earlier day keeps
  // its default figures, so a job that took the first record would print the wrong ones. It may be
  // called again after a context is loaded.
  void SetLatestDay(const HistoryRecord& day) {
    HistoryRecord before;
    before.date = "08/13/94";
    fs.AddFile(kHistoryFile, EncodeHistoryFile({before, day}));
  }
  std::string Bulletin() const { return fs.Contents(kBulletinFile); }
};

HistoryRecord Day(uint16_t active_minutes = 0) {
  HistoryRecord day;
  day.date = "08/14/94";
  day.active_minutes = active_minutes;
  return day;
}

// The line of the bulletin that begins with `start`.
std::string LineStartingWith(const std::string& text, const std::string& start) {
  // The newline in the search ties the match to the start of a line, so the very first line of the
  // text is never found. In "%CL\r\nABC\r\n" with start "A", at is 4 and end is 8, and the 3
  // characters from 5 are returned. No match gives "", which then fails the caller's comparison.
  size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "";
  size_t end = text.find("\r\n", at + 1);
  return text.substr(at + 1, end - at - 1);
}

TEST(CounterTextTest, PadsToFourAndNeverCuts) {
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0   "},
      {7, "7   "},
      {123, "123 "},
      {9999, "9999"},
      {12345, "12345"},
      {65535, "65535"},
      {-1, "-1  "},
      {-999, "-999"},
      {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(CounterText(value), text) << value;
}

// The later releases' 32-bit counts, negative ones among them.
TEST(StatisticsTest, PercentageOfThirtyTwoBitMinutes) {
  // The last two rows differ by one minute in magnitude, which tips the rounding: (2147483647 * 25
  // + 18) / 36 is 1491308088 tenths, while 2147483648 gives 1491308089. The second magnitude does
  // not fit in 32 signed bits, so the function has to widen before it negates.
  const std::pair<int32_t, std::string> cases[] = {
      {-18, " -1.3"},
      {-360, "-25.0"},
      {-1440, "-100.0"},
      {65536, "4551.1"},
      {INT32_MAX, "149130808.8"},
      {INT32_MIN, "-149130808.9"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(PercentText(minutes), text) << minutes;
  EXPECT_EQ(ActivityBar(-1), std::string(1, '\xFE'));  // -1 div 50 is 0
  EXPECT_EQ(ActivityBar(-50), "");
  EXPECT_EQ(ActivityBar(INT32_MAX), std::string(255, '\xFE'));
}

TEST(StatisticsTest, ActivityBarAndPercentage) {
  struct Case {
    uint16_t minutes;
    size_t blocks;
    std::string percent;
  };
  // The block counts follow minutes / 50 + 1 in whole numbers, up to 255: 49 gives 1, 50 gives 2,
  // 12699 gives 254. The percentages round in tenths: 18 minutes give (450 + 18) / 36 = 13, hence
  // "  1.3".
  const Case cases[] = {
      {0, 1, "  0.0"},       {18, 1, "  1.3"},       {49, 1, "  3.4"},    {50, 2, "  3.5"},
      {360, 8, " 25.0"},     {1440, 29, "100.0"},    {2000, 41, "138.9"}, {12699, 254, "881.9"},
      {12700, 255, "881.9"}, {65535, 255, "4551.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentText(c.minutes), c.percent) << c.minutes;
    Bbs bbs(Day(c.minutes));
    RunContext ctx = bbs.LoadedContext();
    RunStatisticsJob(ctx);
    std::string bar(c.blocks, '\xFE');
    // A colour code is expected even when no block is left for it. With one block substr(1, 1)
    // starts at the end of the string and gives "", but substr(2) would throw, hence the
    // condition.
    std::string coloured_bar = "|02" + bar.substr(0, 1) + "|10" + bar.substr(1, 1) + "|15" +
                               (c.blocks > 2 ? bar.substr(2) : "");
    EXPECT_EQ(LineStartingWith(bbs.Bulletin(), "{7}P"),
              "{7}P{8}R{9}IV. EMAIL : |010|09 |11  " + std::string(9, ' ') +
                  "{10}S{11}Y{12}STEM ACTIVITY : " + coloured_bar + "|12" + c.percent + "%")
        << c.minutes;
  }
}

TEST(StatisticsTest, WritesBothPages) {
  HistoryRecord day = Day(360);
  day.calls = 7;
  day.new_users = 12345;
  day.public_posts = 65535;
  day.private_mail = 3;
  day.feedback = 1;
  day.downloads = 20;
  day.download_kbytes = -1;
  day.uploads = 4;
  day.upload_kbytes = 2048;
  day.errors = 0;
  Bbs bbs(day);
  RunContext ctx = bbs.LoadedContext();
  // The new totals go into a separate record and from there to the file, not into ctx, so the
  // expected figures show which of the two the job used.
  ConfigRecord config = ctx.config;
  config.SetTotalDaysActive(65535);
  config.SetTotalCalls(-1);
  config.SetTotalPosts(2147483647);
  // Written as a subtraction because 2147483648 does not fit in an int, so the lowest value has no
  // direct int literal.
  config.SetTotalDownloads(-2147483647 - 1);
  config.SetTotalUploads(0);
  // The job reads the configuration afresh.
  bbs.fs.AddFile("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
  RunStatisticsJob(ctx);

  const std::string separator = "|01-|09=|15-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n";
  const std::string footer = bytes::kRule + bytes::Credit("{7}", "{8}", "{9}") + "%PA\r\n";
  // Counters are padded to four characters and then split over three colours: 7 becomes "|017|09
  // |11  " and 12345 becomes "|011|092|11345". Totals are unpadded in one colour, so "|0165535" is
  // "|01" followed by 65535.
  const std::string expected =
      "%CL\r\n" + bytes::kBanner + bytes::kRule +
      bytes::Title(bytes::kStatisticsTitle, "The Test Board") + bytes::kRule + separator +
      "{1}S{2}Y{3}STEM CALLS: |017|09 |11  \r\n"
      "{7}N{8}E{9}W USERS   : |011|092|11345\r\n"
      "{13}P{14}U{15}BLIC MAIL : |016|095|11535\r\n"
      "{7}P{8}R{9}IV. EMAIL : |013|09 |11           {10}S{11}Y{12}STEM ACTIVITY : "
      "|02\xFE|10\xFE|15\xFE\xFE\xFE\xFE\xFE\xFE|12 25.0%\r\n"
      "{1}F{2}E{3}EDBACK    : |011|09 |11  \r\n"
      "{4}D{5}O{6}WNLOADS   : |012|090|11  \r\n"
      "{13}D{14}O{15}WNLOADS-K : |01-|091|11  {4}K{5}b{6}ytes\r\n"
      "{10}U{11}P{12}LOADS     : |014|09 |11  \r\n"
      "{7}U{8}P{9}LOADS-K   : |012|090|1148{1}K{2}b{3}ytes\r\n"
      "{1}E{2}R{3}RORS      : |010|09 |11  \r\n" +
      footer + "%CL\r\n" + separator + "{1}O{2}t{3}her System Information\r\n" + separator +
      "{13}T{14}o{15}tal Days Active     :|0165535\r\n"
      "{1}T{2}o{3}tal System Calls    :|01-1\r\n"
      "{7}T{8}o{9}tal # of Posts      :|012147483647\r\n"
      "{1}T{2}o{3}tal # of Downloads  :|01-2147483648\r\n"
      "{4}T{5}o{6}tal # of Uploads    :|010\r\n" +
      footer;
  EXPECT_EQ(bbs.Bulletin(), expected);
  EXPECT_EQ(bbs.Log(), kLogLine);
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowStatistics), 0x8A);
  // Later bulletins of the run inherit the colours.
  EXPECT_EQ(ctx.colours[6], "{7}");
}

TEST(StatisticsTest, ShortColourFileLeavesLabelsPlain) {
  Bbs bbs(Day(), "{1}\r\n{2}\r\n{3}\r\n");
  RunContext ctx = bbs.LoadedContext();
  // Old values in the slots show that a short file empties those it does not reach. Slots 7 to 9
  // are then "", so the NEW USERS line begins with its bare text, while FEEDBACK still has slots 1
  // to 3.
  ctx.colours.fill("old");
  RunStatisticsJob(ctx);
  EXPECT_EQ(LineStartingWith(bbs.Bulletin(), "NEW"), "NEW USERS   : |010|09 |11  ");
  EXPECT_EQ(LineStartingWith(bbs.Bulletin(), "{1}F"), "{1}F{2}E{3}EDBACK    : |010|09 |11  ");
  EXPECT_EQ(ctx.colours[3], "");
}

TEST(StatisticsTest, ReadsTheLatestDayAfresh) {
  Bbs bbs(Day(0));
  RunContext ctx = bbs.LoadedContext();
  HistoryRecord next = Day(1440);
  next.date = "08/15/94";
  bbs.SetLatestDay(next);
  RunStatisticsJob(ctx);
  EXPECT_NE(LineStartingWith(bbs.Bulletin(), "{7}P").find("|12100.0%"), std::string::npos);
  EXPECT_EQ(ctx.latest_history.date, "08/15/94");
}

TEST(StatisticsTest, FailuresKeepWhatWasWritten) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> break_it;
    int code;
    std::string bulletin;
    std::string log;
  };
  // The expected output follows the job's order: the log line, then "%CL", then the colours, the
  // configuration and the history. A missing log therefore leaves both outputs empty, and the
  // other failures leave the log line and "%CL" but no banner.
  const Case cases[] = {
      {"system.dat missing", [](FakeFileSystem& fs) { fs.RemoveFile("system.dat"); }, kFileNotFound,
       "%CL\r\n", kLogLine},
      {"History.Dat gone", [](FakeFileSystem& fs) { fs.RemoveFile(kHistoryFile); }, kFileNotFound,
       "%CL\r\n", kLogLine},
      {"Renegade.dat short",
       [](FakeFileSystem& fs) { fs.AddFile("C:\\RG\\Renegade.dat", std::string(9470, '\0')); },
       kDiskReadError, "%CL\r\n", kLogLine},
      {"Sysop.log missing", [](FakeFileSystem& fs) { fs.RemoveFile(testing::kSysopLog); },
       kFileNotFound, "", ""},
  };
  for (const Case& c : cases) {
    Bbs bbs(Day());
    RunContext ctx = bbs.LoadedContext();
    // The file is broken after the context is loaded, so the error has to come from the job's own
    // access to it, inside the try.
    c.break_it(bbs.fs);
    try {
      RunStatisticsJob(ctx);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
    }
    EXPECT_EQ(bbs.Bulletin(), c.bulletin) << c.name;
    EXPECT_EQ(bbs.Log(), c.log) << c.name;
    // The tick comes after the log line.
    EXPECT_EQ(bbs.console.screen().CharAt(11, kRowStatistics) == 0xFE, !c.log.empty()) << c.name;
  }
}

}  // namespace
}  // namespace vestran
