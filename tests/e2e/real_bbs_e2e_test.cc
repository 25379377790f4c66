// Runs on the data files of two real boards of the 1.x line
// (tests/data/README.md): a 1.25 board of 2021, its general record, users
// and history where their paths name them, and the general record of a
// development board of 2010.  What the BBS itself would show for them is
// written out below from its stored values.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "fixtures/later_release_files.h"
#include "settings/bonus_settings.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/later_bulletins.h"
#include "tests/testing/same_bytes.h"

namespace vestran::e2e {
namespace {

using namespace later;
using vestran::testing::SameBytes;

std::string DataFile(const std::string& name) {
  std::ifstream in(std::string(E2E_DATA_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_FALSE(bytes.str().empty()) << name;
  return bytes.str();
}

constexpr char kBbsDir[] = "C:\\RENEGADE\\";
constexpr char kUsers[] = "C:\\RENEGADE\\DATA\\USERS.DAT";
constexpr char kHistory[] = "C:\\RENEGADE\\DATA\\HISTORY.DAT";
constexpr char kBulletin[] = "C:\\RENEGADE\\MISC\\BULL1.ASC";
constexpr char kLog[] = "C:\\RENEGADE\\LOGS\\SYSOP.LOG";
constexpr char kBbsName[] = "A Renegade BBS";

// The 1.25 board as it was committed: its three files, an empty sysop log
// and its MISC folder, and the tool's files in the work folder.  It has no
// LASTON.DAT: the BBS deletes that file at every day change.
struct RealBoard : Tree {
  RealBoard() {
    Write("C:\\RENEGADE\\RENEGADE.DAT", DataFile("RENEGADE.DAT"));
    Write(kUsers, users);
    Write(kHistory, DataFile("HISTORY.DAT"));
    Write(kLog, "");
    MakeDir("C:\\RENEGADE\\MISC");
    WriteToolFiles(*this);
  }
  const std::string users = DataFile("USERS.DAT");
};

// Its last history day, 10-25-2021, counted nothing; its general record
// says 1 day, 0 calls, 0 posts, 0 downloads and 0 uploads.  October is no
// one's birth month: the sysop was born 01-01-70, and record 0, the
// new-user template, is never a user.
TEST(RealBoardE2eTest, StatisticsAndBirthdaysOfTheLastHistoryDay) {
  RealBoard board;
  RunResult run = board.RunVestran({"-S", "-B", "BULL1", kBbsDir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(board.Read(kBulletin), StatisticsBulletin(kBbsName, {}, {.days = 1}) +
                                       BirthdaysBulletin(kBbsName, {}, SystemCredit()));
  EXPECT_EQ(LogWithTimePinned(board.Read(kLog)),
            StartLine("10/25/21") + kStatisticsLog + kCompletionLine);
}

// In January the sysop is listed.  The template record copied in as a
// user keeps its birth date "ask the user" (01-01-1902 00:00:01), which is
// no January birthday.
TEST(RealBoardE2eTest, JanuaryListsTheSysopAndNotTheAskDate) {
  RealBoard board;
  board.Write(kUsers, board.users + board.users.substr(0, k1xUserSize));
  LaterHistoryDay day;
  day.date = std::chrono::year(2022) / 1 / 5;
  board.Write(kHistory, DataFile("HISTORY.DAT") + Encode1xHistory({day}));
  RunResult run = board.RunVestran({"-B", "BULL1", kBbsDir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(board.Read(kBulletin),
            BirthdaysBulletin(kBbsName, {"RENEGADE SYSOP"}, bytes::Credit()));
  EXPECT_EQ(LogWithTimePinned(board.Read(kLog)), StartLine("01/05/22") + kCompletionLine);
}

TEST(RealBoardE2eTest, LastCallersWithoutLastonDatArePlaceholders) {
  RealBoard board;
  RunResult run = board.RunVestran({"-L", "BULL1", kBbsDir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(board.Read(kBulletin), LastCallersBulletin(kBbsName, {}));
  EXPECT_EQ(LogWithTimePinned(board.Read(kLog)),
            StartLine("10/25/21") + kLastCallersLog + kCompletionLine);
}

// The ranking and the bonus on the sysop, record 1, change the fields the
// BBS keeps them in and no other byte: the ranking SL at 406 and the city
// and state at 105 (its length byte and characters: the bytes after the
// shorter new text stay as they were, as a Pascal string assignment leaves
// them); the bonus lCredit at 470 and TimeBank at 514 (60 minutes before).
TEST(RealBoardE2eTest, RankingAndBonusChangeTheirFieldsOnly) {
  constexpr size_t kSysop = k1xUserSize;  // record 1
  struct Case {
    const char* switches;
    bool ranks;
  };
  for (const Case& c : {Case{"-M", true}, Case{"-R", false}}) {
    SCOPED_TRACE(c.switches);
    RealBoard board;
    std::string rows;
    for (const char* row :
         {"10\r\nValidated\r\n100\r\n", "50\r\nMember\r\n120\r\n", "100\r\nRegular\r\n140\r\n",
          "200\r\nVeteran\r\n160\r\n", "400\r\nElite\r\n180\r\n", "800\r\nLegend\r\n200\r\n"}) {
      rows += row;
    }
    board.Write("Plevorin.Cfg", rows + kUsers + "\r\n255\r\n20\r\n");
    board.Write("RandUset.Dat", EncodeBonusSettings({10, 15}));
    LaterLastCall call;
    call.user_name = "Renegade Sysop";
    call.location = "Renegade BBS";
    call.caller_number = 7;
    call.user_id = 1;
    call.speed = 57600;
    call.logon_time = PackLocalDateTime(2021, 10, 25, 20, 15, 0);
    call.logoff_time = PackLocalDateTime(2021, 10, 25, 20, 47, 30);
    board.Write("C:\\RENEGADE\\DATA\\LASTON.DAT", EncodeLaterLastCallers({call}));

    RunResult run = board.RunVestran({c.switches, "BULL1", kBbsDir});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::string expected = board.users;
    if (c.ranks) {
      // Messages 0: the first row's level and SL.
      expected[kSysop + 406] = 100;
      expected[kSysop + 105] = 9;
      expected.replace(kSysop + 106, 9, "Validated");
      EXPECT_TRUE(SameBytes(board.Read("Users.Bak"), board.users));
    } else {
      PutI32(expected, kSysop + 470, 10);
      PutI32(expected, kSysop + 514, 75);
      EXPECT_FALSE(board.Exists("Users.Bak"));
      EXPECT_EQ(board.Read("Test.Dat"), "RENEGADE SYSOP\r\n");
    }
    EXPECT_TRUE(SameBytes(board.Read(kUsers), expected, k1xUserSize));
    EXPECT_EQ(LogWithTimePinned(board.Read(kLog)),
              StartLine("10/25/21") + (c.ranks ? "" : kBonusLog) + kCompletionLine);
  }
}

// The 2010 development board names drive F: DataPath F:\RG\DATA\, MiscPath
// F:\RG\MISC\, LogsPath F:\RG\LOGS\; BBSName "The Renegade BBS"; 24 days,
// 0 calls, 2 posts, 14 downloads, 0 uploads.
TEST(RealBoardE2eTest, GeneralRecordOf2010) {
  Tree tree;
  tree.Write("C:\\RG\\RENEGADE.DAT", DataFile("rg119-2010/RENEGADE.DAT"));
  tree.Write("F:\\RG\\LOGS\\SYSOP.LOG", "");
  tree.MakeDir("F:\\RG\\MISC");
  tree.MakeDir("F:\\RG\\DATA");
  WriteToolFiles(tree);
  // Drive F is the tree's drive folder.
  const std::map<std::string, std::string> drive_f = {{"VESTRAN_DRIVE_F", tree.drive_c()}};

  RunResult missing = tree.RunVestran({"-S", "BULL1", "C:\\RG\\"}, drive_f);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.substr(0, missing.err.find('\n')),
            "Runtime error 2 at open F:\\RG\\DATA\\History.Dat.");

  LaterHistoryDay day;
  day.date = std::chrono::year(2010) / 1 / 21;
  tree.Write("F:\\RG\\DATA\\HISTORY.DAT", Encode1xHistory({day}));
  RunResult run = tree.RunVestran({"-S", "BULL1", "C:\\RG\\"}, drive_f);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tree.Read("F:\\RG\\MISC\\BULL1.ASC"),
            StatisticsBulletin("The Renegade BBS", {},
                               {.days = 24, .calls = 0, .posts = 2, .downloads = 14}));
  EXPECT_EQ(LogWithTimePinned(tree.Read("F:\\RG\\LOGS\\SYSOP.LOG")),
            StartLine("01/21/10") + kStatisticsLog + kCompletionLine);
}

}  // namespace
}  // namespace vestran::e2e
