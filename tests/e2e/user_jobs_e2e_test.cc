// The jobs that change the BBS's data, run on generated trees: the random
// user bonus (-R), the message-count ranking (-M) and the nightly backup
// (-BK), with the built-in command interpreter and with COMSPEC.
#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fixtures/record_writers.h"
#include "settings/bonus_settings.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/same_bytes.h"
#include "tests/testing/zip_files.h"

namespace vestran::e2e {
namespace {

using vestran::testing::SameBytes;

// These are DOS paths, and the Tree turns them into files under its own root, as the
// "$C/RG/DATA/Users.dat" in the expected messages shows. The same spelling goes into the ranking
// table and comes back in error texts, so a change here must be carried into those literals.
const std::string kUsers = "C:\\RG\\DATA\\Users.dat";
const std::string kBulletin = "C:\\RG\\TEXT\\BULL1.ASC";
const std::string kLog = "C:\\RG\\LOGS\\Sysop.log";

// Builds a record from nothing but its arguments and fixed filler, so two calls with equal
// arguments give equal bytes. The tests rely on that: an expected record is another User() call
// with the new credits and minutes, compared byte for byte with what the run left.
UserRecord User(const std::string& name, int32_t credits, uint16_t minutes, uint8_t sl = 10,
                uint16_t messages = 0) {
  UserRecord user;
  user.SetName(name);
  user.SetCredits(credits);
  user.SetExtraMinutes(minutes);
  user.SetSecurityLevel(sl);
  user.SetMessageCount(messages);
  user.SetLevelName("New User");
  // Nonzero filler in bytes that no setter here is asked to fill, so a job that clears or drops
  // them while rewriting a record fails the comparison. The cast keeps the low eight bits: byte
  // 600 holds 88 and byte 699 holds 187.
  for (size_t i = 600; i < 700; ++i) user.mutable_bytes()[i] = static_cast<uint8_t>(i);
  return user;
}

// Splits at CR LF and drops whatever follows the last one, so "a\r\nb" gives one line and an empty
// file none. Blank lines count, which matters wherever a test checks the number of lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// A program for COMSPEC that records its arguments, one a line.
std::string WriteRecorder(Tree& tree) {
  // The bar after each argument makes trailing blanks and the borders between arguments visible in
  // calls.txt. The script appends, so one file holds the calls of a whole run in order, and it
  // carries out none of the commands it is given.
  tree.Write("record.sh",
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s|\\n' \"$a\"; done >> calls.txt\n");
  std::string path = tree.Path("record.sh");
  ::chmod(path.c_str(), 0755);
  return path;
}

// ---------------------------------------------------------------- bonus

struct BonusTree : Tree {
  // The standard BBS is written first, then the files the bonus job needs. The last caller is in
  // mixed case on purpose: the job looks for "JOHN DOE" in the user file, so the tests also cover
  // the change to capitals.
  BonusTree() {
    WriteStandardBbs(*this);
    LastCallerRecord caller;
    caller.name = "John Doe";
    Write("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile({caller}));
    // Ten credits and fifteen minutes, in that order: a user with 100 and 30 ends with 110 and 45.
    Write("RandUset.dat", EncodeBonusSettings({10, 15}));
  }
};

TEST(BonusE2eTest, WorkedExample) {
  BonusTree tree;
  // Records 1 and 4 both match, so the award must not stop at the first hit. Record 2 has the
  // caller's own spelling, "John Doe", and must stay as it is: the name in capitals is compared
  // with the record exactly, case included.
  const std::vector<UserRecord> users = {User("JOHN DOE", 0, 0),  // record 0: never a user
                                         User("JOHN DOE", 100, 30), User("John Doe", 100, 30),
                                         User("JANE DOE", 100, 30),
                                         User("JOHN DOE", 2147483647, 65530)};
  // A hundred bytes are less than one record, since User() already writes up to byte 699. This
  // incomplete tail must neither be taken for a user nor be lost when the file is updated.
  const std::string tail(100, '\x7F');
  tree.Write(kUsers, EncodeUserFile(users) + tail);

  RunResult run = tree.RunVestran({"-R", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  std::vector<UserRecord> expected = users;
  expected[1] = User("JOHN DOE", 110, 45);
  // 2147483647 + 10 passes the top of a signed 32-bit number and comes out as -2147483639. 65530 +
  // 15 is 65545, which less 65536 leaves 9 in the 16-bit minutes.
  expected[4] = User("JOHN DOE", -2147483639, 9);  // both fields wrap
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), EncodeUserFile(expected) + tail, UserRecord::kSize));
  // StoreNam.Dat keeps the caller's spelling and has no line end, while Test.Dat holds the name in
  // capitals with CR LF.
  EXPECT_EQ(tree.Read("StoreNam.Dat"), "John Doe");
  EXPECT_EQ(tree.Read("Test.Dat"), "JOHN DOE\r\n");

  std::vector<std::string> lines = Lines(tree.Read(kBulletin));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "%CL");
  EXPECT_EQ(lines[2], "|10 \xFE |15 Random User Bonus for : |02Vestran Test BBS|10 \xFE");
  EXPECT_EQ(lines[4], "|15|04J|12O|15HN DOE |04H|12a|15s been awarded 10 |04c|12r|15edits & 15 ");
  EXPECT_EQ(lines[5], "|04a|12d|15ditional minutes to his account congratulations!");
  EXPECT_EQ(lines[6], " ");
  EXPECT_EQ(lines[9], "%PA");

  std::vector<std::string> log = Lines(tree.Read(kLog));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "\xFE Random User Bonus Generated!");
  EXPECT_EQ(run.CharAt(11, 14), 0xFE);
  // 0x8A is light green on black with the blink bit set, the look of the mark beside a job on the
  // status screen.
  EXPECT_EQ(run.AttributeAt(11, 14), 0x8A);
}

TEST(BonusE2eTest, TwoSwitchesAwardTwiceAndNoMatchChangesNothing) {
  BonusTree tree;
  // The minus sign shows that an award may take credits away, and the absent second line must
  // count as 0 minutes rather than as an error.
  tree.Write("RandUset.dat", "-5\r\n");  // one line: no minutes
  const std::vector<UserRecord> users = {User("", 0, 0), User("JOHN DOE", 3, 7),
                                         User("NOBODY", 3, 7)};
  tree.Write(kUsers, EncodeUserFile(users));
  RunResult run = tree.RunVestran({"-R", "-r", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<UserRecord> expected = users;
  // Two switches, one in each case, take 5 credits twice: 3 - 5 - 5 = -7. The minutes stay at 7.
  expected[1] = User("JOHN DOE", -7, 7);
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), EncodeUserFile(expected), UserRecord::kSize));
  const std::string bulletin = tree.Read(kBulletin);
  // Each award adds its ten lines to the bulletin, so the second does not overwrite the first.
  EXPECT_EQ(Lines(bulletin).size(), 20u);
  EXPECT_NE(bulletin.find("awarded -5 |04c|12r|15edits & 0 \r\n"), std::string::npos);

  // A caller whom no user record matches: the file stays as it was.
  LastCallerRecord stranger;
  stranger.name = "Stranger";
  tree.Write("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile({stranger}));
  // Read after the first run, so the comparison is with the already changed records, not with the
  // ones the test began with.
  const std::string before = tree.Read(kUsers);
  run = tree.RunVestran({"-R", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), before));
  EXPECT_EQ(tree.Read("Test.Dat"), "STRANGER\r\n");
}

// The missing file ends the whole run, not just the bonus: -L is asked for as well, yet the
// bulletin stays empty. StoreNam.Dat must not appear either, so the settings are needed before the
// job writes its own files.
TEST(BonusE2eTest, MissingSettingsBoxTouchesNoUser) {
  BonusTree tree;
  tree.Remove("RandUset.dat");
  const std::string users = EncodeUserFile({User("", 0, 0), User("JOHN DOE", 0, 0)});
  tree.Write(kUsers, users);
  RunResult run = tree.RunVestran({"-R", "-L", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 78);
  EXPECT_EQ(run.TextAt(36, 9, 53), "SETUP ERROR       ");
  EXPECT_EQ(run.TextAt(36, 10, 66), "Please Run the setup program to");
  EXPECT_NE(run.CharAt(11, 14), 0xFE);
  EXPECT_EQ(tree.Read(kUsers), users);
  EXPECT_EQ(tree.Read(kBulletin), "");
  EXPECT_FALSE(tree.Exists("StoreNam.Dat"));
  std::vector<std::string> log = Lines(tree.Read(kLog));
  ASSERT_EQ(log.size(), 5u);  // the start line and the error entry
  EXPECT_EQ(log[1],
            "[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ >> Error << - RandUSet.Dat not found");
  EXPECT_EQ(log[3], "Random User Bonus - Module");
}

// The one record carries the caller's name, but the job starts at record 1, and reading there runs
// past the end. The exit status is the runtime error number, 100, and the file must be left
// unchanged.
TEST(BonusE2eTest, OnlyRecordZeroIsAReadError) {
  BonusTree tree;
  const std::string users = EncodeUserFile({User("JOHN DOE", 0, 0)});
  tree.Write(kUsers, users);
  RunResult run = tree.RunVestran({"-R", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.err, tree.Expand("Runtime error 100 at read C:\\RG\\DATA\\Users.dat.\n"
                                 "vestran: cannot read C:\\RG\\DATA\\Users.dat: "
                                 "$C/RG/DATA/Users.dat: disk read error, or a read past the end "
                                 "(the file is ") +
                         std::to_string(users.size()) + " bytes)\n" + UnfinishedBulletinLine(tree));
  EXPECT_EQ(tree.Read(kUsers), users);
}

// -------------------------------------------------------------- ranking

std::string RankTableFile(const std::string& user_file, int max_sl = 200, int min_sl = 20) {
  // Each row is the top message count of a band, its level name and its security level. A user
  // gets the first band that reaches their count: 75 messages are past 50 but within 100, which
  // gives "Regular" and 140.
  const char* rows[6][3] = {{"10", "Validated", "100"}, {"50", "Member", "120"},
                            {"100", "Regular", "140"},  {"200", "Veteran", "160"},
                            {"400", "Elite", "180"},    {"800", "Legend", "200"}};
  // The table is plain lines: three for each of the six rows, then the user file's path, the
  // highest and the lowest security level, 21 lines in all.
  std::string text;
  for (auto& row : rows) text += std::string(row[0]) + "\r\n" + row[1] + "\r\n" + row[2] + "\r\n";
  return text + user_file + "\r\n" + std::to_string(max_sl) + "\r\n" + std::to_string(min_sl) +
         "\r\n";
}

// Works on a copy and changes two fields, so the comparison also proves that ranking leaves the
// rest of the record alone.
UserRecord Ranked(const UserRecord& user, const std::string& level, uint8_t sl) {
  UserRecord ranked = user;
  ranked.SetLevelName(level);
  ranked.SetSecurityLevel(sl);
  return ranked;
}

// A BBS with a ranking table and a user for each case. Expected() derives the ranked file from the
// same `users` the constructor wrote, so a new case needs its record here and, if it should
// change, a line there.
struct RankTree : Tree {
  RankTree() {
    WriteStandardBbs(*this);
    Write("Plevorin.cfg", RankTableFile(kUsers));
    // Levels above 20 and up to 200 are ranked. A (50) and B (100) are inside; F at 200 still
    // counts and drops to 100, while E at exactly 20 does not. D at 250 is above the window, and
    // C's 900 messages are beyond the last band of 800, so both stay as they are.
    users = {User("SYSOP", 0, 0, 50, 5),  // record 0: would match
             User("A", 0, 0, 50, 5),     User("B", 0, 0, 100, 75), User("C", 0, 0, 150, 900),
             User("D", 0, 0, 250, 5),    User("E", 0, 0, 20, 5),   User("F", 0, 0, 200, 5)};
    Write(kUsers, EncodeUserFile(users) + "partial");
  }
  std::string Expected() const {
    std::vector<UserRecord> after = users;
    after[1] = Ranked(users[1], "Validated", 100);
    after[2] = Ranked(users[2], "Regular", 140);
    after[6] = Ranked(users[6], "Validated", 100);
    return EncodeUserFile(after) + "partial";
  }
  std::vector<UserRecord> users;
};

TEST(RankingE2eTest, WorkedExampleWithBuiltInCopy) {
  RankTree tree;
  const std::string before = tree.Read(kUsers);
  // A leftover in lower case checks that the job's clean-up finds the file whatever its case;
  // neither spelling may remain afterwards.
  tree.Write("keb.dat", "left by an earlier run");
  tree.Write("USERS.BAK", "an older copy");
  RunResult run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), tree.Expected(), UserRecord::kSize));
  EXPECT_TRUE(SameBytes(tree.Read("USERS.BAK"), before));  // replaced under its spelling
  // Exists() tells spellings apart, so this shows that no second copy was made beside USERS.BAK.
  EXPECT_FALSE(tree.Exists("Users.Bak"));
  EXPECT_FALSE(tree.Exists("keb.dat"));
  EXPECT_FALSE(tree.Exists("KEB.DAT"));
  EXPECT_EQ(Lines(tree.Read(kLog)).size(), 2u);  // start and completion only
  EXPECT_EQ(tree.Read(kBulletin), "");
  EXPECT_EQ(run.AttributeAt(11, 15), 0x8A);
  // No temporary file may stay behind in the work folder once the run has succeeded.
  for (const auto& entry : std::filesystem::directory_iterator(tree.work())) {
    EXPECT_EQ(entry.path().filename().string().find(".vestran-tmp"), std::string::npos);
  }
}

TEST(RankingE2eTest, ClosedWindowRewritesNothingButStillCopies) {
  RankTree tree;
  // With both limits at 20 no level can be above 20 and at most 20, so no user qualifies, yet the
  // backup copy must still be made.
  tree.Write("Plevorin.cfg", RankTableFile(kUsers, 20, 20));
  const std::string before = tree.Read(kUsers);
  RunResult run = tree.RunVestran({"-m", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), before));
  EXPECT_TRUE(SameBytes(tree.Read("Users.Bak"), before));
}

TEST(RankingE2eTest, MissingTableRedBoxNoLogLine) {
  RankTree tree;
  tree.Remove("Plevorin.cfg");
  const std::string before = tree.Read(kUsers);
  RunResult run = tree.RunVestran({"-M", "-S", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 78);
  EXPECT_EQ(run.TextAt(6, 13, 29), "Error 105 - Program File");
  EXPECT_EQ(run.TextAt(6, 16, 18), "the Plevorin.");
  // 0x4F is bright white on red, checked on every row of the box.
  for (int row = 13; row <= 16; ++row) EXPECT_EQ(run.AttributeAt(6, row), 0x4F) << row;
  EXPECT_EQ(run.cursor_column(), 1);
  EXPECT_EQ(run.cursor_row(), 24);
  EXPECT_EQ(Lines(tree.Read(kLog)).size(), 1u);  // the start line alone
  EXPECT_EQ(tree.Read(kUsers), before);
  // The table is read before the copy is made, so a missing table leaves no backup behind.
  EXPECT_FALSE(tree.Exists("Users.Bak"));
}

TEST(RankingE2eTest, MissingUserFileEndsBeforeAnything) {
  RankTree tree;
  // Replaces the constructor's table. The exit status below is again the runtime error number,
  // here 2 for a file not found.
  tree.Write("Plevorin.cfg", RankTableFile("C:\\RG\\DATA\\NoSuch.dat"));
  RunResult run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, tree.Expand("Runtime error 2 at open C:\\RG\\DATA\\NoSuch.dat.\n"
                                 "vestran: cannot open C:\\RG\\DATA\\NoSuch.dat: "
                                 "$C/RG/DATA/NoSuch.dat: no file NoSuch.dat in $C/RG/DATA\n"));
  EXPECT_FALSE(tree.Exists("Users.Bak"));
}

TEST(RankingE2eTest, UserFileThatIsUsersBakEndsBeforeAnything) {
  // The table names Users.Bak itself (in the work folder, in another case):
  // the copy would be the file the pass changes, so no backup could be made.
  RankTree tree;
  const std::string users = tree.Read(kUsers);
  tree.Write("Users.Bak", users);
  // Same table, but the user file is now named relative to the work folder. The user file in DATA
  // is checked too, since the run must not fall back to it.
  tree.Write("Plevorin.cfg", RankTableFile("USERS.BAK"));
  RunResult run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err, tree.Expand("Runtime error 5 at copy USERS.BAK onto Users.Bak.\n"
                                 "vestran: cannot copy USERS.BAK onto Users.Bak: $WORK/Users.Bak: "
                                 "USERS.BAK and Users.Bak are the same file\n"));
  EXPECT_EQ(tree.Read("Users.Bak"), users);
  EXPECT_EQ(tree.Read(kUsers), users);
}

// ------------------------------------------------------------- COMSPEC

TEST(ComspecE2eTest, ExactCommandLines) {
  RankTree tree;
  ConfigRecord config = StandardConfig();
  config.SetMsgPath("C:\\RG\\MSGS");  // no closing backslash: passed on as it is
  tree.Write("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
  std::string recorder = WriteRecorder(tree);
  RunResult run = tree.RunVestran({"-M", "-BK", "BULL1", "C:\\RG\\"}, {{"COMSPEC", recorder}});
  ASSERT_EQ(run.status, 0) << run.err;
  // One bar a line shows that the interpreter gets each command as a single argument, redirection
  // included. The text is compared to the blank: "/C " before Copy and del, but "/CPkzip" with two
  // blanks after it. The message path is joined to the pattern as it stands, giving "MSGS*.*".
  EXPECT_EQ(tree.Read("calls.txt"),
            "/C Copy C:\\RG\\DATA\\Users.dat Users.Bak >>KEB.DAT|\n"
            "/C del keb.dat|\n"
            "/CPkzip  KORVDATA.ZAR C:\\RG\\DATA\\*.* >>Back.log|\n"
            "/CPkzip  KORVLOGS.ZAR C:\\RG\\LOGS\\*.* >>Back.log|\n"
            "/CPkzip  KORVMSGS.ZAR C:\\RG\\MSGS*.*  >>Back.log|\n");
  // The recorder copies nothing: the job went on and ranked anyway.
  EXPECT_FALSE(tree.Exists("Users.Bak"));
  EXPECT_FALSE(tree.Exists("KORVDATA.ZAR"));
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), tree.Expected(), UserRecord::kSize));
}

TEST(ComspecE2eTest, MissingInterpreterIsReportedAndTheRunGoesOn) {
  RankTree tree;
  const std::string before = tree.Read(kUsers);
  // A path inside the tree's own root, so it cannot exist by chance on the machine that runs the
  // test.
  const std::string program = tree.root() + "/no/such/program";
  RunResult run = tree.RunVestran({"-BK", "-M", "BULL1", "C:\\RG\\"}, {{"COMSPEC", program}});
  EXPECT_EQ(run.status, 73);
  const std::string cause =
      ": COMSPEC=" + program + " could not be started: No such file or directory";
  // The messages follow the order of the switches: three archives for -BK, then the copy for -M.
  // Unlike the recorder, which starts and ends normally, an interpreter that cannot be started
  // stops the ranking.
  EXPECT_EQ(run.err, "vestran: KORVDATA.ZAR not written: " + tree.Path("KORVDATA.ZAR") + cause +
                         "\n"
                         "vestran: KORVLOGS.ZAR not written: " +
                         tree.Path("KORVLOGS.ZAR") + cause +
                         "\n"
                         "vestran: KORVMSGS.ZAR not written: " +
                         tree.Path("KORVMSGS.ZAR") + cause +
                         "\n"
                         "vestran: Users.Bak not made: " +
                         tree.Path("Users.Bak") + cause +
                         "; the ranking left C:\\RG\\DATA\\Users.dat as it was\n");
  std::vector<std::string> log = Lines(tree.Read(kLog));
  ASSERT_EQ(log.size(), 3u);
  // The log line and the mark on the screen appear although no archive was made; the failure shows
  // in the error output and in status 73.
  EXPECT_EQ(log[1], "\xFE Backup of Main data/logs/msgs completed!");
  EXPECT_EQ(run.AttributeAt(11, 17), 0x8A);
  // Without its copy the user file is not ranked.
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), before));
}

// --------------------------------------------------------------- backup

TEST(BackupE2eTest, BuiltInArchivesTwice) {
  Tree tree;
  WriteStandardBbs(tree);
  tree.Write("C:\\RG\\DATA\\Users.dat", "users v1");
  tree.Write("C:\\RG\\DATA\\sub\\deep.txt", "not archived: not recursive");
  tree.Write("C:\\RG\\MSGS\\General.msg", "hello");
  // WriteStandardBbs supplies this file; its bytes are kept here to compare with the archive's
  // entry.
  const std::string history = tree.Read("C:\\RG\\DATA\\History.Dat");
  // An archive of an earlier night: one entry replaced (other case), one kept.
  WriteZip(tree.Path("korvdata.zar"), {{"USERS.DAT", "users v0"}, {"Old.txt", "kept"}});

  RunResult run = tree.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(tree.Exists("KORVDATA.ZAR"));  // the existing spelling is kept
  EXPECT_EQ(ReadZipEntries(tree.Path("korvdata.zar")),
            (std::map<std::string, std::string>{
                {"History.Dat", history}, {"Users.dat", "users v1"}, {"Old.txt", "kept"}}));
  // The archived log holds the first two of the run's three lines, so the "completed" line is
  // already in Sysop.log when KORVLOGS.ZAR is made, and the last line comes after it.
  const std::string log_after_one = tree.Read(kLog);
  EXPECT_EQ(
      ReadZipEntries(tree.Path("KORVLOGS.ZAR")),
      (std::map<std::string, std::string>{
          {"Sysop.log", Lines(log_after_one)[0] + "\r\n" + Lines(log_after_one)[1] + "\r\n"}}));
  EXPECT_EQ(ReadZipEntries(tree.Path("KORVMSGS.ZAR")),
            (std::map<std::string, std::string>{{"General.msg", "hello"}}));
  const std::string report = tree.Read("Back.log");
  const std::string head =
      "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n  Adding: History.Dat";
  EXPECT_EQ(report.substr(0, head.size()), head);
  EXPECT_NE(report.find("  Updating: Users.dat (8 bytes)\r\n"), std::string::npos);
  EXPECT_NE(report.find("  1 file added to KORVMSGS.ZAR\r\n"), std::string::npos);

  tree.Write("C:\\RG\\DATA\\Users.dat", "users v2");
  run = tree.RunVestran({"-bk", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadZipEntries(tree.Path("korvdata.zar"))["Users.dat"], "users v2");
  const std::string second = tree.Read("Back.log");
  EXPECT_GT(second.size(), report.size());
  // Back.log grows from run to run: the second report begins with the whole of the first.
  EXPECT_EQ(second.substr(0, report.size()), report);
  // A run writes three log lines, so index 3 is the second run's start and index 4 its backup
  // line.
  EXPECT_EQ(Lines(tree.Read(kLog))[4], "\xFE Backup of Main data/logs/msgs completed!");
}

TEST(BackupE2eTest, ArchiveOfTheWorkFolderLeavesItselfOut) {
  // The message directory is the folder the archives and Back.log are
  // written to: each night's archive holds Back.log and the other archives
  // as they stood, but never an older copy of itself.
  Tree tree;
  WriteStandardBbs(tree);
  ConfigRecord config = StandardConfig();
  config.SetMsgPath(tree.work() + "/");
  tree.Write("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
  // The second night is the real check: by then KORVMSGS.ZAR from the first lies in the folder
  // being archived and matches *.* like the rest.
  for (int night = 1; night <= 2; ++night) {
    RunResult run = tree.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = tree.Read("Back.log");
    const std::string own = "Vestran Pkzip: KORVMSGS.ZAR";
    // Searching from the end finds this night's heading, not the one from the night before. What
    // stands before it is what Back.log held when it was archived.
    const size_t own_report = report.rfind(own);
    ASSERT_NE(own_report, std::string::npos);
    // Not const, because operator[] below adds an empty entry for a missing name; the comparison
    // then fails instead of the program.
    std::map<std::string, std::string> entries = ReadZipEntries(tree.Path("KORVMSGS.ZAR"));
    EXPECT_EQ(entries.count("KORVMSGS.ZAR"), 0u) << night;
    EXPECT_EQ(entries["KORVDATA.ZAR"], tree.Read("KORVDATA.ZAR"));
    EXPECT_EQ(entries["Back.log"], report.substr(0, own_report));
  }
}

// What is no archive in an archive's place is kept as KORVDATA.BAD and a
// fresh archive written; an archive whose folder is missing is not
// written, and the run ends with 73 after the others.
TEST(BackupE2eTest, DamagedArchiveIsKeptAndMissingFolderReported) {
  Tree tree;
  WriteStandardBbs(tree);
  tree.Write("KORVDATA.ZAR", "this is not a zip file");
  ConfigRecord config = StandardConfig();
  config.SetLogsPath("C:\\RG\\LOGS\\");
  config.SetMsgPath("C:\\RG\\GONE\\");
  // Written over the standard configuration, so it must come after WriteStandardBbs.
  tree.Write("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
  RunResult run = tree.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 73);
  EXPECT_EQ(run.err, "vestran: the older KORVDATA.ZAR is damaged: " + tree.Path("KORVDATA.ZAR") +
                         ": Not a zip archive; kept as KORVDATA.BAD, a fresh archive written\n"
                         "vestran: KORVMSGS.ZAR not written: " +
                         tree.Path("KORVMSGS.ZAR") +
                         ": error 3 at find C:\\RG\\GONE\\*.*; KORVMSGS.ZAR left as it was\n");
  EXPECT_EQ(tree.Read("KORVDATA.BAD"), "this is not a zip file");
  // DATA holds files from the standard BBS, so a fresh archive that opens but is empty would also
  // be wrong.
  EXPECT_FALSE(ReadZipEntries(tree.Path("KORVDATA.ZAR")).empty());
  EXPECT_TRUE(tree.Exists("KORVLOGS.ZAR"));  // the archive between them was made
  // "Left as it was" means absent here, as there was no earlier KORVMSGS.ZAR; a failed archive
  // must not leave an empty file in its place.
  EXPECT_FALSE(tree.Exists("KORVMSGS.ZAR"));
  const std::string report = tree.Read("Back.log");
  EXPECT_NE(report.find("  Damaged: KORVDATA.ZAR could not be read whole (Not a zip archive); "
                        "kept as KORVDATA.BAD, a fresh archive written\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("  Error 3 at find C:\\RG\\GONE\\*.*; KORVMSGS.ZAR left as it was\r\n"),
            std::string::npos);
  EXPECT_EQ(run.AttributeAt(11, 17), 0x8A);
}

}  // namespace
}  // namespace vestran::e2e
