/*
 * Builds the sample BBS in memory and decodes its files with the record classes and the settings
 * reader, so that a disagreement between the bytes and their readers fails a test. The fixture
 * looks a file up by path and cuts it into records; Lines cuts text files at their line ends.
 * Several tests then hold files against each other: callers against users, mail history against
 * the network list, and the template's rows against its first caller row. Nothing here is written
 * to disk.
 */
#include "bbsdata/sample_bbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "bbsdata/config_record.h"
#include "bbsdata/front_door_records.h"
#include "bbsdata/history_record.h"
#include "bbsdata/last_caller_record.h"
#include "bbsdata/user_record.h"
#include "settings/value_reader.h"

namespace vestran {
namespace {

using std::chrono::year;

// googletest constructs the fixture anew for each test, so a test may replace bbs_ without
// touching the others.
class SampleBbsTest : public ::testing::Test {
 protected:
  // The day is fixed so that the tests can compare history dates with literal text.
  SampleBbsTest() : bbs_(BuildSampleBbs(year(1994) / 8 / 14)) {}

  // The match is on exact case and ignores in_work_folder. An unknown path fails the test but
  // yields an empty string, so the test runs on. The reference points into bbs_ and does not
  // outlive a new value of it.
  const std::string& File(const std::string& path) const {
    for (const SampleFile& f : bbs_.files) {
      if (f.path == path) return f.bytes;
    }
    ADD_FAILURE() << "no " << path;
    static const std::string none;
    return none;
  }

  template <typename Record>
  std::vector<Record> Records(const std::string& path) const {
    const std::string& bytes = File(path);
    EXPECT_EQ(bytes.size() % Record::kSize, 0u) << path;
    std::vector<Record> records;
    // A trailing partial record fails the check above, and the loop condition keeps it from being
    // decoded past the end of the bytes.
    for (size_t at = 0; at + Record::kSize <= bytes.size(); at += Record::kSize) {
      records.push_back(Record::Decode(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    }
    return records;
  }

  // UserRecord is made by a constructor instead of a static Decode, so Records cannot serve here.
  // Record 0 is part of the result, and callers that want only users start at index 1.
  std::vector<UserRecord> Users() const {
    const std::string& bytes = File("RG/DATA/USERS.DAT");
    EXPECT_EQ(bytes.size() % UserRecord::kSize, 0u);
    std::vector<UserRecord> users;
    for (size_t at = 0; at + UserRecord::kSize <= bytes.size(); at += UserRecord::kSize) {
      users.emplace_back(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    }
    return users;
  }

  SampleBbs bbs_;
};

// Returns the lines without their CR LF. "a\r\nb\r\n" gives "a" and "b" and leaves start at 6, the
// size; text after the last CR LF is not returned but fails the check. Empty text gives no lines
// and passes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

TEST_F(SampleBbsTest, NamesAreSpelledAsADosTreeHasThem) {
  // The folder flag is part of the key, so a file with the right name in the wrong folder still
  // fails.
  std::set<std::pair<bool, std::string>> names;
  for (const SampleFile& f : bbs_.files) names.insert({f.in_work_folder, f.path});
  for (const char* path :
       {"RG/RENEGADE.DAT", "RG/DATA/USERS.DAT", "RG/DATA/HISTORY.DAT", "RG/DATA/Laston.dat",
        "RG/LOGS/SYSOP.LOG", "FD/Outbound.his", "FD/inbound.his", "FD/LASTCALL.FD"}) {
    EXPECT_TRUE(names.count({false, path})) << path;
  }
  for (const char* path : {"VESTRAN.TPL", "Color.dat", "SYSTEM.DAT", "VESTRAN.DAT", "Vestran.qts",
                           "FDNET.DAT", "RandUset.Dat", "PLEVORIN.CFG"}) {
    EXPECT_TRUE(names.count({true, path})) << path;
  }
}

TEST_F(SampleBbsTest, ConfigurationNamesTheTree) {
  const std::string& bytes = File("RG/RENEGADE.DAT");
  // This must stop the test: the copy below has no bound of its own, and a longer file would run
  // past the end of raw.
  ASSERT_EQ(bytes.size(), ConfigRecord::kSize);
  std::array<uint8_t, ConfigRecord::kSize> raw;
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  ConfigRecord config(raw);
  EXPECT_EQ(config.DataPath(), "C:\\RG\\DATA\\");
  EXPECT_EQ(config.TextPath(), "C:\\RG\\TEXT\\");
  EXPECT_EQ(config.LogsPath(), "C:\\RG\\LOGS\\");
  EXPECT_EQ(config.MsgPath(), "C:\\RG\\MSGS\\");
  EXPECT_EQ(config.BbsName(), kSampleBbsName);
  EXPECT_GT(config.TotalCalls(), config.TotalDaysActive());
}

TEST_F(SampleBbsTest, HistoryEndsOnTheDayGivenAndCrossesMonths) {
  std::vector<HistoryRecord> days = Records<HistoryRecord>("RG/DATA/HISTORY.DAT");
  ASSERT_EQ(days.size(), 21u);
  // Twenty-one days that end on 14 August reach back 20 days, to 25 July, and so cross a month
  // end.
  EXPECT_EQ(days.back().date, "08/14/94");
  EXPECT_EQ(days.front().date, "07/25/94");

  // In a leap year, two days before 2 March is 29 February. Collecting the dates in a set also
  // shows that no day occurs twice, since 21 records must give 21 dates.
  bbs_ = BuildSampleBbs(year(2024) / 3 / 2);
  std::set<std::string> dates;
  for (const HistoryRecord& d : Records<HistoryRecord>("RG/DATA/HISTORY.DAT")) {
    dates.insert(d.date);
    EXPECT_GT(d.calls, 0);
  }
  EXPECT_EQ(dates.size(), 21u);
  EXPECT_TRUE(dates.count("02/29/24"));
  EXPECT_TRUE(dates.count("03/02/24"));
}

TEST_F(SampleBbsTest, UsersHaveBirthdaysInEveryMonth) {
  std::vector<UserRecord> users = Users();
  ASSERT_GE(users.size(), 25u);
  EXPECT_EQ(users[0].Name(), "");  // record 0 is no user
  std::map<std::string, int> months;
  std::set<std::string> names;
  for (size_t i = 1; i < users.size(); ++i) {
    ++months[users[i].BirthMonth()];
    EXPECT_TRUE(names.insert(users[i].Name()).second) << users[i].Name();
    EXPECT_FALSE(users[i].LevelName().empty());
  }
  // Twelve different keys, with "01" the smallest and "12" the largest in text order, rule out an
  // empty month, "00" and "13".
  EXPECT_EQ(months.size(), 12u);
  EXPECT_EQ(months.begin()->first, "01");
  EXPECT_EQ(months.rbegin()->first, "12");
}

// The random bonus draws one of these and looks the name up in capitals.
TEST_F(SampleBbsTest, EveryCallerIsAUserAndOneIsHighlighted) {
  std::set<std::string> users;
  for (const UserRecord& u : Users()) users.insert(u.Name());
  std::vector<LastCallerRecord> callers = Records<LastCallerRecord>("RG/DATA/Laston.dat");
  ASSERT_EQ(callers.size(), 10u);
  int highlighted = 0;
  for (size_t i = 0; i < callers.size(); ++i) {
    std::string upper = callers[i].name;
    // Only a to z change, by the ASCII distance of 32 ('a' 97 becomes 'A' 65); other characters
    // are compared as they are.
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    EXPECT_TRUE(users.count(upper)) << callers[i].name;
    EXPECT_EQ(callers[i].call_time.size(), 8u) << "the template's columns stay aligned";
    if (i > 0) {
      // Numbers fall by one from record to record, so the first record holds the latest call.
      EXPECT_EQ(callers[i].caller_number, callers[i - 1].caller_number - 1);
    }
    highlighted += callers[i].highlight_flag == 1;
  }
  EXPECT_EQ(highlighted, 1);
}

// Any position before a file's margin must still have two "~" after it.
TEST_F(SampleBbsTest, QuoteFilesAreLongerThanTheirMargins) {
  for (const auto& [path, margin] : {std::pair<const char*, size_t>{"VESTRAN.DAT", 310},
                                     std::pair<const char*, size_t>{"Vestran.qts", 1551}}) {
    const std::string& text = File(path);
    // Needed before the subtraction below, which would wrap around on a shorter file.
    ASSERT_GT(text.size(), margin) << path;
    // The tail from the last position that lies before the margin. With 1000 bytes and a margin of
    // 310 it starts at 689 and keeps 311 characters. An earlier start sees at least the same
    // tildes, so testing this one is enough.
    const std::string last_reach = text.substr(text.size() - margin - 1);
    EXPECT_GE(std::count(last_reach.begin(), last_reach.end(), '~'), 2) << path;
    EXPECT_EQ(text.find("~~"), std::string::npos) << "no empty entries in " << path;
    // Every entry, including the one opened by the first tilde, starts with
    // text rather than a line end; only the closing tilde is followed by one.
    const size_t last = text.rfind('~');
    // The loop stops before the last tilde, so at + 1 is inside the text.
    for (size_t at = text.find('~'); at < last; at = text.find('~', at + 1)) {
      EXPECT_NE(text[at + 1], '\r') << "an entry that starts with a line end in " << path;
    }
  }
}

// A line of the template as the caller sees it once the bulletin is made:
// pipe codes take no room, and each caller code the width of its field for
// the sample's callers (five-digit numbers, eight-character times).
std::string AsShown(const std::string& line) {
  const std::map<char, size_t> widths = {{'C', 5}, {'N', 20}, {'L', 20}, {'T', 11}, {'B', 5}};
  std::string shown;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '|' && i + 2 < line.size() && isdigit(line[i + 1]) && isdigit(line[i + 2])) {
      // Together with the loop's own step this passes over three characters, the bar and both
      // digits.
      i += 2;
    } else if (line[i] == '@' && i + 1 < line.size() && widths.count(line[i + 1])) {
      // The increment also consumes the code letter. "|09@C@T" comes out as 5 + 11 = 16
      // characters; an "@" before a letter not in the table is kept as text.
      shown += std::string(widths.at(line[++i]), 'x');
    } else {
      shown += line[i];
    }
  }
  return shown;
}

// Where the column lines of a shown line are: the bars, the crossings and
// the joints of the closing rule.
std::vector<size_t> ColumnLines(const std::string& shown) {
  std::vector<size_t> at;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\xB3' || shown[i] == '\xC5' || shown[i] == '\xC1') at.push_back(i);
  }
  return at;
}

TEST_F(SampleBbsTest, TemplateAndColourFiles) {
  std::vector<std::string> lines = Lines(File("VESTRAN.TPL"));
  std::vector<std::string> callers;
  for (const std::string& line : lines) {
    // Rows with an "@" are taken as caller rows; the heading and the closing line have none.
    if (line.find('@') != std::string::npos) callers.push_back(line);
  }
  ASSERT_EQ(callers.size(), 8u);
  for (const std::string& line : callers) {
    for (const char* code : {"@C", "@N", "@L", "@T"}) {
      EXPECT_NE(line.find(code), std::string::npos) << code;
    }
    EXPECT_EQ(line.substr(line.size() - 2), "@B") << "@B moves on to the next caller";
  }
  // A heading above the callers and a closing line below them, as the
  // bulletin has no closing rule of its own; every column line of the
  // heading and the rules stands where the callers' bars stand.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2], callers[0]);
  EXPECT_EQ(lines[9], callers[7]);
  const std::vector<size_t> columns = ColumnLines(AsShown(callers[0]));
  EXPECT_EQ(columns.size(), 4u);
  for (const std::string& line : lines) {
    // Comparing whole vectors demands the same number of column lines as well as the same places.
    EXPECT_EQ(ColumnLines(AsShown(line)), columns) << AsShown(line);
    EXPECT_LE(AsShown(line).size(), 79u) << "fits the caller's screen";
  }
  EXPECT_EQ(AsShown(lines[10]).size(), AsShown(callers[0]).size());
  for (const char* path : {"Color.dat", "SYSTEM.DAT"}) {
    std::vector<std::string> colours = Lines(File(path));
    ASSERT_EQ(colours.size(), 15u) << path;
    for (const std::string& c : colours) {
      EXPECT_TRUE(c.size() == 3 && c[0] == '|' && isdigit(c[1]) && isdigit(c[2])) << c;
    }
  }
}

// The settings files read as the jobs read them, and fit the BBS files.
TEST_F(SampleBbsTest, SettingsFilesReadAsTheJobsReadThem) {
  // One path line and fourteen pairs of zone and name make 1 + 14 * 2 = 29 lines. The reader moves
  // on with each call, so the values must be read in file order.
  ASSERT_EQ(Lines(File("FDNET.DAT")).size(), 29u);
  ValueReader networks(File("FDNET.DAT"), "FdNet.dat");
  EXPECT_EQ(networks.ReadText(255), "C:\\FD");
  std::map<uint16_t, std::string> zones;
  for (int k = 0; k < 14; ++k) {
    uint16_t zone = networks.ReadNumber16();
    zones.emplace(zone, networks.ReadText(255));
  }
  for (const char* path : {"FD/Outbound.his", "FD/inbound.his"}) {
    const MailHistoryRecord latest = Records<MailHistoryRecord>(path).back();
    // Looking up an unknown zone inserts an empty name, which is what makes the check fail.
    EXPECT_FALSE(zones[latest.zone].empty()) << path << " names a known network";
  }
  EXPECT_EQ(File("FD/LASTCALL.FD").size(), 7 * MailerStatsRecord::kSize);

  ValueReader bonus(File("RandUset.Dat"), "RandUset.Dat");
  EXPECT_GT(bonus.ReadNumber16(), 0);
  EXPECT_GT(bonus.ReadNumber16(), 0);

  // Six rows of three values and three closing values make 6 * 3 + 3 = 21 lines.
  ASSERT_EQ(Lines(File("PLEVORIN.CFG")).size(), 21u);
  ValueReader ranking(File("PLEVORIN.CFG"), "Plevorin.Cfg");
  uint16_t previous_amount = 0;
  for (int row = 0; row < 6; ++row) {
    uint16_t amount = ranking.ReadNumber16();
    // Amounts must rise strictly, and as the comparison starts from 0 the first must be above 0.
    EXPECT_GT(amount, previous_amount);
    previous_amount = amount;
    EXPECT_FALSE(ranking.ReadText(30).empty());
    // The value is not checked, but it must be read to bring the reader to the next row.
    ranking.ReadNumber8();
  }
  EXPECT_EQ(ranking.ReadText(255), "C:\\RG\\DATA\\USERS.DAT");
  EXPECT_EQ(ranking.ReadNumber8(), 200);
  EXPECT_EQ(ranking.ReadNumber8(), 10);
}

}  // namespace
}  // namespace vestran
