// Runs of build/vestran with the bulletin switches on a generated BBS; the
// whole bulletin file and the sysop log are compared byte for byte.
#include <gtest/gtest.h>

#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/bulletin_bytes.h"

namespace vestran::e2e {
namespace {

namespace bytes = testing::bulletin_bytes;

// The run gets only the argument BULL1 and the directory C:\RG\; the tests expect the output under
// TEXT with the extension .ASC.
constexpr char kBulletinFile[] = "C:\\RG\\TEXT\\BULL1.ASC";
constexpr char kSysopLog[] = "C:\\RG\\LOGS\\Sysop.log";

LastCallerRecord Caller(int32_t number, const std::string& name, const std::string& location,
                        const std::string& speed, const std::string& time, uint8_t flag = 0) {
  LastCallerRecord r;
  r.caller_number = number;
  r.name = name;
  r.location = location;
  r.speed = speed;
  r.call_time = time;
  r.highlight_flag = flag;
  return r;
}

UserRecord User(const std::string& name, const std::string& birth_date) {
  UserRecord user;
  user.SetName(name);
  user.SetBirthDate(birth_date);
  return user;
}

// The standard tree plus everything the four bulletins read.
void WriteBulletinBbs(Tree& tree) {
  ConfigRecord config = StandardConfig();
  config.SetTotalDaysActive(1234);
  // A negative total checks that the sign is printed: the second statistics page expects "|01-1",
  // sign and digit in one colour.
  config.SetTotalCalls(-1);
  config.SetTotalPosts(4321);
  config.SetTotalDownloads(2000);
  config.SetTotalUploads(150);
  WriteStandardBbs(tree, config);

  // The day before holds only a date, so its counters stay at their defaults. The figures expected
  // in kStatistics are those of 08/14/94, the date the run logs as its start.
  std::vector<HistoryRecord> days(2);
  days[0].date = "08/13/94";
  days[1].date = "08/14/94";
  // 360 of the 1440 minutes in a day is the 25.0% expected beside the activity bar.
  days[1].active_minutes = 360;
  days[1].calls = 42;
  days[1].new_users = 3;
  days[1].public_posts = 17;
  days[1].private_mail = 5;
  days[1].feedback = 1;
  days[1].errors = 0;
  days[1].uploads = 2;
  days[1].downloads = 12;
  days[1].upload_kbytes = 1024;
  days[1].download_kbytes = 56789;
  tree.Write("C:\\RG\\DATA\\History.Dat", EncodeHistoryFile(days));

  // Eight callers for a template with three rows: only 1207, 1206 and 1205 may appear, newest
  // first, and the five fillers must not.
  std::vector<LastCallerRecord> callers;
  for (int n = 0; n < 5; ++n) {
    callers.push_back(Caller(1200 + n, "Old Caller", "Nowhere", "1200", "08:00"));
  }
  callers.push_back(Caller(1205, "Cy", "Paris", "2400", "21:03"));
  callers.push_back(Caller(1206, "Ann Arbor", "Ann Arbor, MI", "14400", "22:10"));
  // The flag changes the colours of the name alone: this caller gets |02, |10, |10 where the other
  // two get |04, |05, |06.
  callers.push_back(Caller(1207, "Sysop Sam", "Home Base", "28800", "23:59", 1));
  tree.Write("C:\\RG\\DATA\\LASTON.DAT", EncodeLastCallerFile(callers));

  // With a run date of 08/14/94 the list must match on the month. Ann Arbor (08/30) and Cy (08/01)
  // are in it; Bob's 12/08 has 08 only as the day. The first record carries the run date itself
  // and still must not appear.
  tree.Write("C:\\RG\\DATA\\USERS.DAT",
             EncodeUserFile({User("", "08/14/94"), User("Ann Arbor", "08/30/71"),
                             User("Bob", "12/08/75"), User("Cy", "08/01/80")}));

  tree.Write("Vestran.tpl",
             "Last callers:\r\n@C @N @L @T @B\r\n@C @N @L @T @B\r\n@C @N @L @T @B\r\n");
  tree.Write("COLOR.DAT",
             "|01\r\n|02\r\n|03\r\n|04\r\n|05\r\n|06\r\n|07\r\n|08\r\n|09\r\n|10\r\n|11\r\n|12\r\n"
             "|13\r\n|14\r\n|15\r\n");
  // The colours run backwards here, so entry n prints as |16-n, while in COLOR.DAT it prints as
  // |n. Reading the wrong one of the two files would therefore change the expected bytes.
  tree.Write("System.Dat",
             "|15\r\n|14\r\n|13\r\n|12\r\n|11\r\n|10\r\n|09\r\n|08\r\n|07\r\n|06\r\n|05\r\n|04\r\n"
             "|03\r\n|02\r\n|01\r\n");
}

// Each field is split over three colours: first character, second character, rest. Caller 1207
// becomes "|011|022|0307 ", that is 1, 2 and 07. Short values are padded after the third code, as
// with the name "Cy" or the speed 2400. The columns follow the template's order, time before
// speed.
const std::string kLastCallers =
    "%CL" + bytes::kBanner + bytes::kRule +
    bytes::Title(bytes::kLastCallersTitle, "Vestran Test BBS") + bytes::kRule +
    "Last callers:\r\n"
    "|011|022|0307 |02S|10y|10sop Sam            |07H|08o|09me Base            "
    "|132|143|15:59    |102|118|12800\r\n"
    "|011|022|0306 |04A|05n|06n Arbor            |07A|08n|09n Arbor, MI        "
    "|132|142|15:10    |101|114|12400\r\n"
    "|011|022|0305 |04C|05y|06                   |07P|08a|09ris                "
    "|132|141|15:03    |102|114|1200 \r\n" +
    bytes::Credit("|07", "|08", "|09") + "%PA\r\n";

const std::string kStatisticsCredit = bytes::Credit("|09", "|08", "|07");
const std::string kSeparator = "|01-|09=|15-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n";

// Counters are padded to four characters and split over three colours: 42 gives 4, 2 and two
// blanks, 5 gives 5, a blank and two blanks. A longer number is not cut: 56789 gives 5, 6 and 789.
// The totals on the second page have one colour and no padding.
const std::string kStatistics =
    "%CL\r\n" + bytes::kBanner + bytes::kRule +
    bytes::Title(bytes::kStatisticsTitle, "Vestran Test BBS") + bytes::kRule + kSeparator +
    "|15S|14Y|13STEM CALLS: |014|092|11  \r\n"
    "|09N|08E|07W USERS   : |013|09 |11  \r\n"
    "|03P|02U|01BLIC MAIL : |011|097|11  \r\n"
    "|09P|08R|07IV. EMAIL : |015|09 |11           |06S|05Y|04STEM ACTIVITY : "
    "|02\xFE|10\xFE|15\xFE\xFE\xFE\xFE\xFE\xFE|12 25.0%\r\n"
    "|15F|14E|13EDBACK    : |011|09 |11  \r\n"
    "|12D|11O|10WNLOADS   : |011|092|11  \r\n"
    "|03D|02O|01WNLOADS-K : |015|096|11789|12K|11b|10ytes\r\n"
    "|06U|05P|04LOADS     : |012|09 |11  \r\n"
    "|09U|08P|07LOADS-K   : |011|090|1124|15K|14b|13ytes\r\n"
    "|15E|14R|13RORS      : |010|09 |11  \r\n" +
    bytes::kRule + kStatisticsCredit + "%PA\r\n" + "%CL\r\n" + kSeparator +
    "|15O|14t|13her System Information\r\n" + kSeparator +
    "|03T|02o|01tal Days Active     :|011234\r\n"
    "|15T|14o|13tal System Calls    :|01-1\r\n"
    "|09T|08o|07tal # of Posts      :|014321\r\n"
    "|15T|14o|13tal # of Downloads  :|012000\r\n"
    "|12T|11o|10tal # of Uploads    :|01150\r\n" +
    bytes::kRule + kStatisticsCredit + "%PA\r\n";

const std::string kBorder =
    "|01\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\r\n";

// The third colour code is written even when the name has no third letter, so Cy's line ends in a
// bare "|15".
const std::string kBirthdays = "%CL\r\n" + bytes::kBanner + bytes::kRule +
                               bytes::Title(bytes::kBirthdaysTitle, "Vestran Test BBS") +
                               bytes::kRule + kBorder +
                               "|04A|12n|15n Arbor\r\n"
                               "|04C|12y|15\r\n" +
                               kBorder + kStatisticsCredit + "%PA\r\n";

const std::string kAccountInfo =
    bytes::AccountInfoScreen("Vestran Test BBS") + kStatisticsCredit + "%PA\r\n";

const std::string kStartLine = "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ hh:mm:ss\r\n";
// The blank after \xFE also ends the escape: C++ takes all hex digits that follow \x as part of
// it.
const std::string kLastCallersLog =
    "\xFE Last few callers Generated!\r\n"
    "\xFE FrontDoor 2.00+ Inbound/Outbound <MAIL> Imported\r\n";
// This line comes from -S alone, although it names the birthdays too: it is expected once with -S
// and -B together, and once with -S without -B.
const std::string kStatisticsLog = "\xFE System Statistics/ Users Birthdays Generated!\r\n";
const std::string& kAccountInfoLog = bytes::kAccountInfoLog;
const std::string kCompletionLine = "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n";

// The log with the start line's time stamp, after checking its HH:MM:SS
// shape, replaced by "hh:mm:ss".
std::string LogWithTimeStampPinned(std::string log) {
  // The offset comes from kStartLine, so the start line must be the first in the log.
  const size_t at = kStartLine.find("hh:mm:ss");
  // A log too short for the stamp goes back unchanged and fails the caller's comparison; substr
  // could throw on it.
  if (log.size() < at + 8) return log;
  std::string stamp = log.substr(at, 8);
  bool shape = true;
  for (size_t i = 0; i < 8; ++i) {
    bool colon = i == 2 || i == 5;
    shape = shape && (colon ? stamp[i] == ':' : stamp[i] >= '0' && stamp[i] <= '9');
  }
  EXPECT_TRUE(shape) << stamp;
  // Comparing as text is enough, since two-digit strings sort in the same order as their numbers.
  EXPECT_LE(stamp.substr(0, 2), "23");
  EXPECT_LE(stamp.substr(3, 2), "59");
  EXPECT_LE(stamp.substr(6, 2), "59");
  return log.replace(at, 8, "hh:mm:ss");
}

void ExpectTicksDone(const RunResult& run, std::initializer_list<int> rows) {
  // The size comes first so that no cell is looked up in a dump of another size. A failure here
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(run.dump.size(), 4002u);
  for (int row : rows) {
    EXPECT_EQ(run.CharAt(11, row), 0xFE) << "row " << row;
    EXPECT_EQ(run.AttributeAt(11, row), 0x8A) << "row " << row;
  }
}

TEST(BulletinsE2eTest, FourBulletinsInSwitchOrder) {
  Tree tree;
  WriteBulletinBbs(tree);
  RunResult run = tree.RunVestran({"-L", "-S", "-B", "-I", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tree.Read(kBulletinFile), kLastCallers + kStatistics + kBirthdays + kAccountInfo);
  EXPECT_EQ(LogWithTimeStampPinned(tree.Read(kSysopLog)),
            kStartLine + kLastCallersLog + kStatisticsLog + kAccountInfoLog + kCompletionLine);
  ExpectTicksDone(run, {9, 11, 12, 16});
  // Row 13 belongs to none of the four jobs asked for, so its mark must stay blank.
  EXPECT_EQ(run.CharAt(11, 13), ' ');
  EXPECT_EQ(run.cursor_row(), 23);
}

TEST(BulletinsE2eTest, UpperCaseSwitchesRunFirstAndRepeatsRunAgain) {
  Tree tree;
  WriteBulletinBbs(tree);
  // The lower-case -l is given first but must wait for -S and -L, which puts the statistics at the
  // head of the file. Both spellings produce the same bulletin, so it appears twice.
  RunResult run = tree.RunVestran({"-l", "-S", "-L", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tree.Read(kBulletinFile), kStatistics + kLastCallers + kLastCallers);
  EXPECT_EQ(LogWithTimeStampPinned(tree.Read(kSysopLog)),
            kStartLine + kStatisticsLog + kLastCallersLog + kLastCallersLog + kCompletionLine);
  ExpectTicksDone(run, {9, 11});
}

TEST(BulletinsE2eTest, ABirthdayListWithoutUsersEndsTheRunWithTheReadError) {
  Tree tree;
  WriteBulletinBbs(tree);
  // The one record left is the nameless one that the list skips, so looking for the next user
  // reads past the end of the file.
  tree.Write("C:\\RG\\DATA\\USERS.DAT", EncodeUserFile({User("", "08/14/94")}));
  tree.Write(kBulletinFile, kStatistics);
  // -I succeeds, -B fails and -S is never reached, so the three jobs show what remains of work
  // before, during and after the error.
  RunResult run = tree.RunVestran({"-I", "-B", "-S", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.err, tree.Expand("Runtime error 100 at read C:\\RG\\DATA\\Users.dat.\n"
                                 "vestran: cannot read C:\\RG\\DATA\\Users.dat: "
                                 "$C/RG/DATA/USERS.DAT: disk read error, or a read past the end "
                                 "(the file is 1567 bytes)\n") +
                         UnfinishedBulletinLine(tree, /*kept=*/true));
  // Tonight's account screen and the start of the birthday list never reach
  // the callers: last night's bulletin stays.  The statistics never run and
  // no completion line is logged.
  EXPECT_EQ(tree.Read(kBulletinFile), kStatistics);
  // Unlike the bulletin, the log keeps the line of the job that finished before the error.
  EXPECT_EQ(LogWithTimeStampPinned(tree.Read(kSysopLog)), kStartLine + kAccountInfoLog);
  ASSERT_EQ(run.dump.size(), 4002u);
  // The failed job's row has attribute 0x8C, where a finished one has 0x8A.
  EXPECT_EQ(run.AttributeAt(11, 12), 0x8C);
}

}  // namespace
}  // namespace vestran::e2e
