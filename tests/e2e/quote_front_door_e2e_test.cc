// Runs of build/vestran with "-Q" and "-F" on generated BBS trees.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <regex>
#include <set>

#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/bulletin_bytes.h"

namespace vestran::e2e {
namespace {

namespace bytes = testing::bulletin_bytes;

const char kBulletin[] = "C:\\RG\\TEXT\\BULL1.ASC";
const char kLog[] = "C:\\RG\\LOGS\\Sysop.log";
// In the constants below, the space right after \xE1 or \xFE also ends the hex escape; a hex digit
// there would be taken into it. The time is already written as hh:mm:ss, so compare these lines
// with MaskedLog, not with the raw log.
const std::string kStartLine = "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ hh:mm:ss\r\n";
const std::string kCompletion = "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n";
const std::string kQuoteLine = "\xFE Random Quote Generated!\r\n";

// The log with every time stamp replaced by "hh:mm:ss".
std::string MaskedLog(const Tree& tree) {
  // The pattern takes in the line end, so only a time that closes a line is masked and the
  // replacement has to put the \r\n back. The date stays as it is, so a run must log 08/14/94 to
  // match.
  static const std::regex stamp("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\r\n");
  return std::regex_replace(tree.Read(kLog), stamp, "hh:mm:ss\r\n");
}

std::string Dots(size_t n) { return std::string(n, '.'); }

// The whole bulletin of one -Q run. Each entry is followed by a space before its line end, and
// line ends inside an entry pass through unchanged.
std::string QuoteBulletin(const std::string& thought, const std::string& tagline) {
  return "%CL\r\n" + bytes::kBanner + bytes::kRule +
         bytes::TitleFor("The Random thought for : ", "Vestran Test BBS") + bytes::kRule + "|15" +
         thought + " \r\n" + bytes::kRule +
         bytes::TitleFor("The Random Tagline for : ", "Vestran Test BBS") + bytes::kRule + "|15" +
         tagline + " \r\n" + bytes::kRule + bytes::Credit() + "%PA\r\n";
}

// Thought and tagline files exactly as long as their margins: the entry
// after the first "~" is the only one there is to draw.
void WriteQuoteFiles(Tree& tree) {
  // The text is 43 characters, so 267 dots bring the file to 310. "Not shown" stands before the
  // first "~" and must not appear; "second" cannot be reached from the one position there is. Text
  // longer than 310 would wrap the unsigned subtraction and make std::string throw.
  std::string thoughts = "Not shown~A thought\r\nover two lines~second~";
  tree.Write("vestran.dat", thoughts + Dots(310 - thoughts.size()));
  std::string taglines = "~A tagline~";
  tree.Write("VESTRAN.QTS", taglines + Dots(1551 - taglines.size()));
}

TEST(QuoteE2eTest, WritesTheThoughtAndTheTagline) {
  Tree tree;
  WriteStandardBbs(tree);
  WriteQuoteFiles(tree);
  // The lower-case switch must work like the "-Q" of the other tests, and the data files are found
  // although their names are written in another case than the program's.
  RunResult run = tree.RunVestran({"-q", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tree.Read(kBulletin), QuoteBulletin("A thought\r\nover two lines", "A tagline"));
  EXPECT_EQ(MaskedLog(tree), kStartLine + kQuoteLine + kCompletion);
  // CharAt takes the column, then the row. MissingThoughtFileShowsTheBox expects this same cell to
  // be blank.
  EXPECT_EQ(run.CharAt(11, 13), 0xFE);
  EXPECT_EQ(run.AttributeAt(11, 13), 0x8A);
}

TEST(QuoteE2eTest, EveryDrawablePositionComesUp) {
  // Two positions each: 0 gives the first entry, 1 the second.
  Tree tree;
  WriteStandardBbs(tree);
  // 7 characters and 305 dots make 312, two more than the margin of 310, hence two positions. From
  // 0 the first "~" found is the one before T1; from 1 that one is already passed and the next
  // leads to T2. The tagline file does the same with 1553 against 1551.
  tree.Write("Vestran.Dat", "~T1~T2~" + Dots(305));
  tree.Write("Vestran.qts", "~Q1~Q2~" + Dots(1546));
  std::set<std::string> seen;
  // All four pairs are required, not just both thoughts and both taglines: a single draw shared by
  // the two files would give only two of them.
  const std::set<std::string> all = {QuoteBulletin("T1", "Q1"), QuoteBulletin("T1", "Q2"),
                                     QuoteBulletin("T2", "Q1"), QuoteBulletin("T2", "Q2")};
  // Each run draws each of its four outcomes with a chance of 1/4; missing
  // one in 80 runs has a chance of about 4 * (3/4)^80, below 10^-9.
  for (int run = 0; run < 80 && seen.size() < all.size(); ++run) {
    ASSERT_EQ(tree.RunVestran({"-Q", "BULL1", "C:\\RG\\"}).status, 0);
    // The tree is kept from run to run and the bulletin is compared whole, so this also checks
    // that a new run replaces the bulletin of the last one instead of adding to it.
    std::string bulletin = tree.Read(kBulletin);
    ASSERT_TRUE(all.count(bulletin)) << bulletin;
    seen.insert(bulletin);
  }
  EXPECT_EQ(seen, all);
}

TEST(QuoteE2eTest, MissingThoughtFileShowsTheBox) {
  Tree tree;
  WriteStandardBbs(tree);
  WriteQuoteFiles(tree);
  tree.Remove("vestran.dat");
  RunResult run = tree.RunVestran({"-Q", "-S", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 78);
  EXPECT_EQ(tree.Read(kBulletin), "");
  // No job after it runs, and no completion line is written.
  EXPECT_EQ(MaskedLog(tree),
            kStartLine +
                "[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ >> Error << - Vestran.dat not found\r\n"
                "hh:mm:ss\r\n");
  EXPECT_EQ(run.TextAt(36, 9, 53), "FILE MISSING ERROR");
  EXPECT_EQ(run.TextAt(36, 10, 67), "please make sure the VESTRAN.DAT");
  EXPECT_EQ(run.TextAt(36, 11, 64), "file is in the same directory");
  EXPECT_EQ(run.TextAt(36, 12, 61), "as your VESTRAN program   ");
  EXPECT_EQ(run.CharAt(11, 13), ' ');
  EXPECT_EQ(run.cursor_row(), 24);
  EXPECT_NE(run.err.find("FILE MISSING ERROR"), std::string::npos) << run.err;
}

// ------------------------------------------------ tonight's bulletin file

const std::string kLastNight = "|15Last night's bulletin\r\n%PA\r\n";

// The names in the directory of a DOS name: no temporary file stays.
std::set<std::string> NamesBeside(const Tree& tree, const std::string& dos_name) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(tree.Path(dos_name)).parent_path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A write that fails in the middle of tonight's bulletin (the file-size
// limit in the second of two quote bulletins) leaves last night's as it was,
// byte for byte, and the run says so.
TEST(BulletinFileE2eTest, ARunEndedInTheMiddleKeepsLastNightsBulletin) {
  Tree tree;
  WriteStandardBbs(tree);
  WriteQuoteFiles(tree);
  tree.Write(kBulletin, kLastNight);
  const size_t one = QuoteBulletin("A thought\r\nover two lines", "A tagline").size();
  RunResult run;
  {
    FileSizeLimit fsize(one + one / 2);
    run = tree.RunVestran({"-Q", "-Q", "BULL1", "C:\\RG\\"});
  }
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(run.err.starts_with("Runtime error 101 at write C:\\RG\\TEXT\\BULL1.ASC.\n"))
      << run.err;
  EXPECT_NE(run.err.find(tree.Expand(
                "vestran: C:\\RG\\TEXT\\BULL1.ASC kept as it was: $C/RG/TEXT/BULL1.ASC: the run "
                "ended before tonight's bulletin was complete\n")),
            std::string::npos)
      << run.err;
  EXPECT_EQ(tree.Read(kBulletin), kLastNight);
  EXPECT_EQ(NamesBeside(tree, kBulletin), std::set<std::string>{"BULL1.ASC"});
}

// A complete run puts tonight's bulletin in place whole: a caller who had
// last night's open goes on reading it, the new file keeps its mode (and,
// under root, its owner and group), and no temporary file stays.
TEST(BulletinFileE2eTest, ACompleteRunReplacesTheBulletinWhole) {
  Tree tree;
  WriteStandardBbs(tree);
  WriteQuoteFiles(tree);
  tree.Write(kBulletin, kLastNight);
  const std::string path = tree.Path(kBulletin);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 0, 65534), 0);
  }
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  RunResult run = tree.RunVestran({"-Q", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string old(kLastNight.size() + 1, '\0');
  EXPECT_EQ(::pread(reader, old.data(), old.size(), 0), static_cast<ssize_t>(kLastNight.size()));
  old.resize(kLastNight.size());
  EXPECT_EQ(old, kLastNight);
  ::close(reader);
  EXPECT_EQ(tree.Read(kBulletin), QuoteBulletin("A thought\r\nover two lines", "A tagline"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(NamesBeside(tree, kBulletin), std::set<std::string>{"BULL1.ASC"});
}

// A command line whose jobs write no bulletin screen leaves the bulletin
// file as it is, also when the run ends at a box.
TEST(BulletinFileE2eTest, ARunWithoutBulletinJobsLeavesTheBulletinAlone) {
  for (const char* job : {"-BK", "-M"}) {
    SCOPED_TRACE(job);
    Tree tree;
    WriteStandardBbs(tree);
    tree.Write(kBulletin, kLastNight);
    RunResult run = tree.RunVestran({job, "BULL1", "C:\\RG\\"});
    EXPECT_EQ(run.err.find("BULL1.ASC"), std::string::npos) << run.err;
    EXPECT_EQ(tree.Read(kBulletin), kLastNight);
  }
}

// The sysop's link in the bulletin's place stays a link: tonight's bulletin
// is made beside the file it names, and takes that file's place.
TEST(BulletinFileE2eTest, TheSysopsLinkIsWrittenThrough) {
  Tree tree;
  WriteStandardBbs(tree);
  WriteQuoteFiles(tree);
  tree.MakeDir("C:\\SCREENS");
  tree.Write("C:\\SCREENS\\NIGHT.ASC", kLastNight);
  ASSERT_EQ(::symlink(tree.Path("C:\\SCREENS\\NIGHT.ASC").c_str(), tree.Path(kBulletin).c_str()),
            0);

  RunResult run = tree.RunVestran({"-Q", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, 0) << run.err;
  struct stat st;
  ASSERT_EQ(::lstat(tree.Path(kBulletin).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(tree.Read("C:\\SCREENS\\NIGHT.ASC"),
            QuoteBulletin("A thought\r\nover two lines", "A tagline"));
  EXPECT_EQ(NamesBeside(tree, "C:\\SCREENS\\NIGHT.ASC"), std::set<std::string>{"NIGHT.ASC"});
}

// Where the text directory takes no new file but the bulletin may be
// written, it is written in place, and the check run notes it.
TEST(BulletinFileE2eTest, ATextDirectoryThatTakesNoNewFileHasItWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another account";
  Tree tree;
  WriteStandardBbs(tree);
  WriteQuoteFiles(tree);
  tree.Write(kBulletin, kLastNight);
  for (const std::string& dir : {tree.root(), tree.work()}) {
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  }
  ASSERT_EQ(::chmod(tree.Path(kLog).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(tree.Path(kBulletin).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(tree.Path("C:\\RG\\TEXT").c_str(), 0555), 0);
  struct stat before;
  ASSERT_EQ(::stat(tree.Path(kBulletin).c_str(), &before), 0);
  auto as_nobody = [&](const std::string& args) {
    return tree.Run("/bin/sh", {"-c", "exec setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                          std::string(VESTRAN_BIN) + " " + args});
  };

  RunResult check = as_nobody("--check -Q BULL1 'C:\\RG\\'");
  EXPECT_NE(check.out.find("its directory is not writable by this user: the run writes the "
                           "bulletin in place, and a caller may read it half written"),
            std::string::npos)
      << check.out;
  RunResult run = as_nobody("-Q BULL1 'C:\\RG\\'");

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(tree.Read(kBulletin), QuoteBulletin("A thought\r\nover two lines", "A tagline"));
  struct stat after;
  ASSERT_EQ(::stat(tree.Path(kBulletin).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in the file itself";
}

TEST(QuoteE2eTest, FailuresEndTheRunWithTheirErrorNumber) {
  struct Case {
    const char* what;
    std::string thoughts;  // "" removes the file
    std::string taglines;
    int status;
    std::string report;  // the report and the line for the sysop ($WORK: Tree::Expand)
  };
  const std::string ok_thoughts = "~T~" + Dots(307);
  const std::string ok_taglines = "~Q~" + Dots(1548);
  const Case cases[] = {
      {"tagline file missing", ok_thoughts, "", 2,
       "Runtime error 2 at open Vestran.qts.\n"
       "vestran: cannot open Vestran.qts: $WORK/Vestran.qts: no file Vestran.qts in $WORK\n"},
      {"thought file shorter than its margin", Dots(309), ok_taglines, 100,
       "Runtime error 100 at read Vestran.Dat.\n"
       "vestran: cannot read Vestran.Dat: $WORK/Vestran.dat: disk read error, or a read past the "
       "end (the file is 309 bytes)\n"},
      {"tagline file shorter than its margin", ok_thoughts, Dots(1550), 100,
       "Runtime error 100 at read Vestran.qts.\n"
       "vestran: cannot read Vestran.qts: $WORK/Vestran.qts: disk read error, or a read past the "
       "end (the file is 1550 bytes)\n"},
      {"no closing tilde", "~T" + Dots(308), ok_taglines, 100,
       "Runtime error 100 at read Vestran.Dat.\n"
       "vestran: cannot read Vestran.Dat: $WORK/Vestran.dat: disk read error, or a read past the "
       "end (the file is 310 bytes)\n"},
  };
  for (const Case& c : cases) {
    Tree tree;
    WriteStandardBbs(tree);
    tree.Write("Vestran.dat", c.thoughts);
    if (!c.taglines.empty()) tree.Write("Vestran.qts", c.taglines);
    tree.Write(kBulletin, "last night's");
    RunResult run = tree.RunVestran({"-Q", "BULL1", "C:\\RG\\"});
    EXPECT_EQ(run.status, c.status) << c.what;
    // What the job wrote never reaches the callers: last night's bulletin stays.
    EXPECT_EQ(run.err, tree.Expand(c.report) + UnfinishedBulletinLine(tree, /*kept=*/true))
        << c.what;
    EXPECT_EQ(tree.Read(kBulletin), "last night's") << c.what;
    // The log line comes before the bulletin; no completion line follows.
    EXPECT_EQ(MaskedLog(tree), kStartLine + kQuoteLine) << c.what;
  }
}

MailHistoryRecord Transaction(uint16_t zone, uint16_t net, uint16_t node, uint16_t hour,
                              uint16_t minute, const std::string& name) {
  MailHistoryRecord r;
  r.zone = zone;
  r.net = net;
  r.node = node;
  r.hour = hour;
  r.minute = minute;
  r.system_name = name;
  return r;
}

std::string NetworkListFile(const std::string& first_zone, const std::string& fourth_zone) {
  std::string bytes = "C:\\FD\r\n" + first_zone + "\r\nFidoNet\r\n2\r\nZoneTwo\r\n3\r\nThree\r\n" +
                      fourth_zone + "\r\nOthernet\r\n";
  for (int line = 10; line <= 29; ++line) bytes += "\r\n";
  return bytes;
}

// FrontDoor in C:\FD with both history files, the counts and the colours.
void WriteFrontDoor(Tree& tree) {
  tree.Write("FDNET.dAT", NetworkListFile("1 FidoNet", "4"));
  // Twelve codes, "|01" to "|12", padded to two digits. Each label of a mail entry takes three:
  // one for its first letter, one for its second and one for the rest, so four labels use all
  // twelve.
  std::string colours;
  for (int k = 1; k <= 12; ++k)
    colours += "|" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\r\n";
  tree.Write("Color.dat", colours);
  // Only the last record of a history file is reported, so "Old" must not show up in the bulletin.
  tree.Write("C:\\FD\\Outbound.his",
             EncodeMailHistoryFile(
                 {Transaction(2, 1, 1, 1, 1, "Old"), Transaction(2, 250, 7, 7, 5, "Remote BBS")}));
  // Zone 65000 is not in the network list, which gives "NETWORK NOT KNOWN" in kInboundLines.
  tree.Write("C:\\FD\\inbound.his",
             EncodeMailHistoryFile({Transaction(65000, 106, 2, 23, 59, "Far Away")}));
  // The figures come from the seventh record; the six before it are filler, and a file of only six
  // fails with error 100. In order, the values are inbound calls, outbound calls, human calls,
  // bytes received and bytes sent, as kStats shows. 65535 and 2147483647 are the top of their
  // 16-bit and 32-bit ranges, and -2 checks that byte counts print as signed.
  std::vector<MailerStatsRecord> stats(7);
  stats[6] = {65535, 3, 40, -2, 2147483647};
  tree.Write("C:\\FD\\Lastcall.FD", EncodeMailerStatsFile(stats));
}

const std::string kMailHeader =
    "%CL\r\n" + bytes::kBanner + bytes::kRule +
    bytes::TitleFor("Last Inbound/Outbound Mail Calls for : ", "Vestran Test BBS") + bytes::kRule;
// Hours and minutes are printed without padding, so 7 and 5 give "7:5".
const std::string kOutboundLines =
    "|01N|02e|03twork Address    : 2:250/7\r\n"
    "|04S|05y|06stem Name        : Remote BBS\r\n"
    "|07T|08i|09me of Transaction: 7:5\r\n"
    "|10O|11u|12tbound from      : ZoneTwo\r\n";
const std::string kInboundLines =
    "|01N|02e|03twork Address    : 65000:106/2\r\n"
    "|04S|05y|06stem Name        : Far Away\r\n"
    "|07T|08i|09me of Transaction: 23:59\r\n"
    "|10I|11n|12bound from       : NETWORK NOT KNOWN\r\n";
// The dash between the two figures is a separator, so -2 bytes appear as "- -2".
const std::string kStats =
    "|01O|02t|03her Front Door Information\r\n"
    "|04N|05u|06mber of Outbound Mail Calls/Bytes Sent : 3 - 2147483647\r\n"
    "|07N|08u|09mber of Inbound Mail Calls/Bytes Rcvd  : 65535 - -2\r\n"
    "|10N|11u|12mber of Human -BBS- Calls  : 40\r\n" +
    bytes::kRule + bytes::Credit("|07", "|08", "|09") + "%PA\r\n";

TEST(FrontDoorE2eTest, WritesTheMailBulletinOncePerSwitch) {
  Tree tree;
  WriteStandardBbs(tree);
  WriteFrontDoor(tree);
  RunResult run = tree.RunVestran({"-f", "-F", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string bulletin =
      kMailHeader + kOutboundLines + bytes::kRule + kInboundLines + bytes::kRule + kStats;
  // The second switch adds a full bulletin, "%CL" included, after the first. The log gets no line
  // for the mail job, unlike the quote job with its kQuoteLine.
  EXPECT_EQ(tree.Read(kBulletin), bulletin + bulletin);
  EXPECT_EQ(MaskedLog(tree), kStartLine + kCompletion);
  EXPECT_EQ(run.AttributeAt(11, 10), 0x8A);
}

TEST(FrontDoorE2eTest, AbsentHistoryFilesAndAZoneZeroTransaction) {
  struct Case {
    bool outbound;
    bool inbound;
    std::string body;
  };
  // Zone 0 finds the first entry the sysop left empty: an empty name.
  const std::string zone_zero =
      "|01N|02e|03twork Address    : 0:5/5\r\n"
      "|04S|05y|06stem Name        : Zero\r\n"
      "|07T|08i|09me of Transaction: 0:0\r\n"
      "|10I|11n|12bound from       : \r\n";
  // The two notices are not alike: the outbound one has no rule after it, while the inbound one
  // carries a colour code and "%PA" and is followed by a rule.
  const Case cases[] = {
      {false, true, "\xFE No OutBound Mail\r\n" + zone_zero + bytes::kRule},
      {true, false,
       kOutboundLines + bytes::kRule + "|15\xFE No InBound Mail%PA\r\n" + bytes::kRule},
  };
  for (const Case& c : cases) {
    Tree tree;
    WriteStandardBbs(tree);
    WriteFrontDoor(tree);
    tree.Write("C:\\FD\\inbound.his", EncodeMailHistoryFile({Transaction(0, 5, 5, 0, 0, "Zero")}));
    if (!c.outbound) tree.Remove("C:\\FD\\Outbound.his");
    if (!c.inbound) tree.Remove("C:\\FD\\inbound.his");
    RunResult run = tree.RunVestran({"-F", "BULL1", "C:\\RG\\"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(tree.Read(kBulletin), kMailHeader + c.body + kStats) << c.outbound << c.inbound;
  }

  // Neither file: no colour file is read, and none is needed.
  Tree tree;
  WriteStandardBbs(tree);
  WriteFrontDoor(tree);
  tree.Remove("C:\\FD\\Outbound.his");
  tree.Remove("C:\\FD\\inbound.his");
  // With this file gone, any attempt to read the colours would end the run with error 2. The
  // labels and the credit below therefore carry no colour codes.
  tree.Remove("Color.dat");
  RunResult run = tree.RunVestran({"-F", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(tree.Read(kBulletin),
            kMailHeader + "\xFE No OutBound Mail\r\n|15\xFE No InBound Mail%PA\r\n" + bytes::kRule +
                "Other Front Door Information\r\n"
                "Number of Outbound Mail Calls/Bytes Sent : 3 - 2147483647\r\n"
                "Number of Inbound Mail Calls/Bytes Rcvd  : 65535 - -2\r\n"
                "Number of Human -BBS- Calls  : 40\r\n" +
                bytes::kRule + bytes::Credit() + "%PA\r\n");
}

TEST(FrontDoorE2eTest, MissingNetworkListEndsTheRunWithTheBox) {
  Tree tree;
  WriteStandardBbs(tree);
  WriteFrontDoor(tree);
  WriteQuoteFiles(tree);
  tree.Remove("FDNET.dAT");
  tree.Write(kBulletin, "last night's");
  RunResult run = tree.RunVestran({"-Q", "-F", "-S", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 78);
  // The quote job ran first; the box of the mail job ends the run before
  // tonight's bulletin is complete, so callers keep last night's.
  EXPECT_EQ(tree.Read(kBulletin), "last night's");
  EXPECT_NE(run.err.find(UnfinishedBulletinLine(tree, /*kept=*/true)), std::string::npos)
      << run.err;
  EXPECT_EQ(MaskedLog(tree),
            kStartLine + kQuoteLine +
                "[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ >> Error << - FDset.dat not found\r\n"
                "Run Setup.exe to correct this error.\r\n"
                "hh:mm:ss\r\n");
  EXPECT_EQ(run.TextAt(36, 9, 46), "SETUP ERROR");
  EXPECT_EQ(run.TextAt(36, 10, 65), "Pleae run the setup program to");
  EXPECT_EQ(run.TextAt(36, 11, 75), "setup this function *FD IN/OUTBOUND MAIL");
  for (int row = 9; row <= 17; ++row) EXPECT_EQ(run.CharAt(11, row), ' ') << row;
  EXPECT_EQ(run.cursor_row(), 24);
  EXPECT_NE(run.err.find("SETUP ERROR"), std::string::npos) << run.err;
}

TEST(FrontDoorE2eTest, FailuresEndTheRunWithTheirErrorNumber) {
  struct Case {
    const char* what;
    std::string file;
    bool remove;
    std::string bytes;
    int status;
    std::string report;  // the report and the line for the sysop ($C, $WORK: Tree::Expand)
  };
  const Case cases[] = {
      {"zone that is no number", "FDNET.dAT", false, NetworkListFile("1", ""), 106,
       "Runtime error 106 at read FdNet.dat.\n"
       "vestran: cannot read FdNet.dat: $WORK/FDNET.dAT: a value in the file is not a number\n"},
      {"colour file missing", "Color.dat", true, "", 2,
       "Runtime error 2 at open Color.Dat.\n"
       "vestran: cannot open Color.Dat: $WORK/Color.Dat: no file Color.Dat in $WORK\n"},
      {"empty outbound history", "C:\\FD\\Outbound.his", false, "", 100,
       "Runtime error 100 at read C:\\FD\\Outbound.his.\n"
       "vestran: cannot read C:\\FD\\Outbound.his: $C/FD/Outbound.his: disk read error, or a read "
       "past the end (the file is 0 bytes)\n"},
      {"Lastcall.FD missing", "C:\\FD\\Lastcall.FD", true, "", 2,
       "Runtime error 2 at open C:\\FD\\Lastcall.FD.\n"
       "vestran: cannot open C:\\FD\\Lastcall.FD: $C/FD/Lastcall.FD: no file Lastcall.FD in "
       "$C/FD\n"},
      {"Lastcall.FD of six records", "C:\\FD\\Lastcall.FD", false,
       EncodeMailerStatsFile(std::vector<MailerStatsRecord>(6)), 100,
       "Runtime error 100 at read C:\\FD\\Lastcall.FD.\n"
       "vestran: cannot read C:\\FD\\Lastcall.FD: $C/FD/Lastcall.FD: disk read error, or a read "
       "past the end (the file is 168 bytes)\n"},
  };
  for (const Case& c : cases) {
    Tree tree;
    WriteStandardBbs(tree);
    WriteFrontDoor(tree);
    if (c.remove) {
      tree.Remove(c.file);
    } else {
      tree.Write(c.file, c.bytes);
    }
    tree.Write(kBulletin, "last night's");
    RunResult run = tree.RunVestran({"-F", "BULL1", "C:\\RG\\"});
    EXPECT_EQ(run.status, c.status) << c.what;
    // What the job wrote never reaches the callers: last night's bulletin stays.
    EXPECT_EQ(run.err, tree.Expand(c.report) + UnfinishedBulletinLine(tree, /*kept=*/true))
        << c.what;
    EXPECT_EQ(tree.Read(kBulletin), "last night's") << c.what;
    EXPECT_EQ(MaskedLog(tree), kStartLine) << c.what;
  }
}

}  // namespace
}  // namespace vestran::e2e
