/*
 * Runs RunCheck against a fake BBS and judges it by the exit code and the printed lines.
 * CheckedBbs starts as a tree in which a run of all nine jobs finds what it needs; a test then
 * breaks something in it or asks for fewer jobs, calls Check once and picks lines out of the
 * output with LineOf. Output piles up in one place per CheckedBbs, so a fresh one is built for
 * each test and each table case. Several tests also expect the file system's list of changes to
 * stay empty, since a check must not alter the tree.
 */
#include "vestran/check_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>

#include "fixtures/record_writers.h"
#include "platform/error.h"
#include "settings/bonus_settings.h"
#include "settings/network_list.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;

// The spelling that a job gets by joining DataPath and the user file's name. A merged line keeps
// the spelling that was needed first, and LineOf minds case, so looking this up works only when
// such a job comes before the ranking, whose table spells the file in capitals.
constexpr char kUsers[] = "C:\\RG\\DATA\\Users.dat";
// The last two entries are BASENAME and BBSDIR. BBSDIR keeps its closing backslash because
// Renegade.dat is appended to it directly.
const std::vector<std::string> kEveryJob = {"-L",  "-S", "-Q", "-I",    "-R",      "-M",
                                            "-BK", "-B", "-F", "BULL1", "C:\\RG\\"};

// For files where only the length counts, not the content.
std::string Filler(size_t n) { return std::string(n, 'x'); }

// The fake BBS with every file that a run of all nine jobs reads.
struct CheckedBbs : FakeBbs {
  // Files that a run makes itself, such as Users.Bak and the archives, and those it can do
  // without, such as KEB.DAT, are left out on purpose: they must pass as missing.
  CheckedBbs() {
    fs.AddDirectory(testing::kMsgDir);
    // The bonus and birthday jobs need record 0 and one user, 2 * 1567 = 3134 bytes; three records
    // give 4701.
    fs.AddFile(kUsers, EncodeUserFile(std::vector<UserRecord>(3)));
    fs.AddFile("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile(std::vector<LastCallerRecord>(2)));
    fs.AddFile("Color.dat", "|01\r\n");
    fs.AddFile("system.dat", "|01\r\n");
    // 3 + 310 + 1 = 314 bytes, just over the 310 that the quote job asks for.
    fs.AddFile("Vestran.Dat", "~T~" + Filler(310) + "~");
    fs.AddFile("Vestran.qts", "~Q~" + Filler(1551) + "~");
    fs.AddFile("RandUset.Dat", EncodeBonusSettings({25, 15}));
    std::string table;
    for (int row = 0; row < 6; ++row) table += "10\r\nNovice\r\n20\r\n";
    // The capitals are deliberate: the path must merge with kUsers into one line, although the two
    // are spelled differently.
    fs.AddFile("Plevorin.Cfg", table + "C:\\RG\\DATA\\USERS.DAT\r\n255\r\n0\r\n");
    NetworkListFields list;
    // No closing backslash here, because CheckFrontDoor adds the separator itself.
    list.front_door_path = "C:\\FD";
    fs.AddFile("Fdnet.dat", EncodeNetworkListFile(list));
    fs.AddFile("C:\\FD\\Lastcall.FD", EncodeMailerStatsFile(std::vector<MailerStatsRecord>(7)));
  }

  int Check(const std::vector<std::string>& args = kEveryJob) {
    return RunCheck(args, platform, out);
  }

  // The line of the output that names `dos_name` in its name column.
  std::string LineOf(const std::string& dos_name) const {
    // The name column starts after a four-character status and two spaces, so a true match begins
    // exactly 4 characters into its line. The same name in the path column or in the findings
    // matches further right and is skipped. The space after the name keeps a longer name from
    // matching. An empty result means that no line has this name.
    size_t at = 0;
    while ((at = out.output.find("  " + dos_name + " ", at)) != std::string::npos) {
      const size_t begin = out.output.rfind('\n', at) + 1;  // npos + 1 is 0
      if (at - begin == 4) return out.output.substr(begin, out.output.find('\n', at) - begin);
      ++at;
    }
    return "";
  }

  // Separate from the `streams` of FakeBbs, so a test can tell the report from anything written
  // through the platform's own streams.
  testing::FakeStreams out;
};

TEST(CheckRunTest, AGoodTreeEndsWithZeroAndTouchesNothing) {
  CheckedBbs bbs;
  EXPECT_EQ(bbs.Check(), 0) << bbs.out.output;
  EXPECT_EQ(bbs.out.output.find("FAIL"), std::string::npos) << bbs.out.output;
  // Names shared between jobs count once: start-up brings 10, -L 2, -S 1, -Q 2, -R 4, -M 3, -BK 5
  // and -F 5, which makes 32. -I needs no files and -B only one already listed. A new need in any
  // job changes this number.
  EXPECT_NE(bbs.out.output.find("vestran --check: 32 files and directories, all as the run needs "
                                "them\n"),
            std::string::npos)
      << bbs.out.output;
  // The longest name, C:\RG\DATA\History.Dat, has 22 characters. This one has 20, so two spaces of
  // padding and the two between columns make four. The fake file system gives the DOS name back as
  // the Linux path.
  EXPECT_EQ(bbs.LineOf("C:\\RG\\DATA\\Users.dat"),
            "ok    C:\\RG\\DATA\\Users.dat    C:\\RG\\DATA\\Users.dat    present, 3 records of "
            "1567 bytes");
  EXPECT_EQ(bbs.LineOf("Users.Bak"),
            "ok    Users.Bak               Users.Bak               missing, made by the run");
  // Nothing written, no lock taken, nothing drawn, sounded or reported.
  EXPECT_EQ(bbs.fs.changes(), std::vector<std::string>());
  EXPECT_EQ(bbs.locks.tried, std::vector<std::string>());
  EXPECT_EQ(bbs.streams.output, "");
  EXPECT_EQ(bbs.streams.error, "");
  EXPECT_EQ(bbs.out.error, "");
  EXPECT_TRUE(bbs.tones.played.empty());
  EXPECT_EQ(bbs.console.screen().CharAt(1, 1), ' ');
  EXPECT_EQ(bbs.processes.runs, std::vector<std::string>());
  EXPECT_EQ(bbs.archiver.calls, std::vector<std::string>());
}

TEST(CheckRunTest, EachBrokenThingFailsItsLine) {
  struct Case {
    const char* what;
    std::function<void(CheckedBbs&)> break_it;
    std::string name;   // the DOS name of the failed line
    std::string found;  // what the line must say
    // Narrowed where the full set of jobs would fail further lines or hide which job makes the
    // demand.
    std::vector<std::string> args = kEveryJob;
    bool alone = true;  // the only line that fails
  };
  // Failures are joined with "; " after what was found, so one fault can show twice. A 44-byte
  // history holds 44 / 45 = 0 records, leaves a remainder and is under the minimum of one record.
  // A user file of 4702 bytes holds 3 records with 1 byte over, but exceeds the 3134 needed, so it
  // gets one failure only.
  const Case cases[] = {
      {"history missing", [](CheckedBbs& b) { b.fs.RemoveFile("C:\\RG\\DATA\\History.Dat"); },
       "C:\\RG\\DATA\\History.Dat", "missing"},
      {"history of no whole day",
       [](CheckedBbs& b) { b.fs.AddFile("C:\\RG\\DATA\\History.Dat", Filler(44)); },
       "C:\\RG\\DATA\\History.Dat",
       "present, 0 records of 45 bytes; 44 bytes, not a whole number of its records; 44 bytes, "
       "shorter than the 45 the run reads"},
      {"user file of a partial record",
       [](CheckedBbs& b) { b.fs.AddFile(kUsers, Filler(3 * 1567 + 1)); }, kUsers,
       "present, 3 records of 1567 bytes; 4702 bytes, not a whole number of its records"},
      {"user file of record 0 alone with -B",
       [](CheckedBbs& b) { b.fs.AddFile(kUsers, Filler(1567)); },
       kUsers,
       "1567 bytes, shorter than the 3134 the run reads",
       {"-B", "B", "C:\\RG\\"}},
      {"a word where a number belongs",
       [](CheckedBbs& b) { b.fs.AddFile("Plevorin.Cfg", "10\r\nNovice\r\nhigh\r\n"); },
       "Plevorin.Cfg", "line 3: a word where a number belongs (error 106)"},
      {"no user file in the ranking table",
       [](CheckedBbs& b) { b.fs.AddFile("Plevorin.Cfg", "10\r\nNovice\r\n20\r\n"); },
       "Plevorin.Cfg", "line 19 names no user file"},
      {"a bonus amount that is a word",
       [](CheckedBbs& b) { b.fs.AddFile("RandUset.Dat", "25\r\nfifteen\r\n"); }, "RandUset.Dat",
       "line 2: a word where a number belongs"},
      {"bonus settings missing", [](CheckedBbs& b) { b.fs.RemoveFile("RandUset.Dat"); },
       "RandUset.Dat", "missing: make it with vestran-setup"},
      {"no FrontDoor directory", [](CheckedBbs& b) { b.fs.AddFile("Fdnet.dat", "\r\n"); },
       "Fdnet.dat", "line 1 names no FrontDoor directory"},
      {"a directory where the sysop log belongs",
       [](CheckedBbs& b) {
         b.fs.RemoveFile(testing::kSysopLog);
         b.fs.AddDirectory(testing::kSysopLog);
       },
       testing::kSysopLog, "a directory where a file belongs"},
      {"a sysop log this user cannot write",
       [](CheckedBbs& b) { b.fs.SetAccess(testing::kSysopLog, true, false); }, testing::kSysopLog,
       "not writable by this user"},
      {"a user file this user cannot read",
       [](CheckedBbs& b) { b.fs.SetAccess(kUsers, false, true); }, kUsers,
       "not readable by this user"},
      {"a bulletin that cannot be made",
       [](CheckedBbs& b) { b.fs.SetAccess(testing::kTextDir, true, false); },
       "C:\\RG\\TEXT\\BULL1.ASC", "missing, made by the run; its directory is not writable"},
      {"an older Users.Bak where no new one can be made",
       [](CheckedBbs& b) {
         b.fs.AddFile("Users.Bak", "");
         // The empty name is the current directory. Only -M is asked for, because the scratch
         // files and archives of other jobs would also fail in a directory that cannot be written.
         // KEB.DAT stays ok, since a missing file that is not needed is passed without looking at
         // its directory.
         b.fs.SetAccess("", true, false);
       },
       "Users.Bak",
       "its directory is not writable by this user (the run replaces or removes it)",
       {"-M", "B", "C:\\RG\\"}},
      {"a thought file shorter than its margin",
       [](CheckedBbs& b) { b.fs.AddFile("Vestran.Dat", "~T~"); }, "Vestran.Dat",
       "3 bytes, shorter than the 310 the run reads"},
      {"no message directory for the backup",
       [](CheckedBbs& b) {
         b.fs.AddFile("C:\\RG\\Renegade.dat", [] {
           ConfigRecord config = testing::SampleConfig();
           // Only the backup looks at MsgPath, so no other line is affected.
           config.SetMsgPath("C:\\RG\\MAIL\\");
           return EncodeConfigFile(config);
         }());
       },
       "C:\\RG\\MAIL\\", "missing"},
      {"another release's Renegade.dat with -M",
       [](CheckedBbs& b) {
         // One byte too many satisfies the minimum size; it fails because -M rewrites the user
         // file and so demands the exact size.
         b.fs.AddFile("C:\\RG\\Renegade.dat",
                      EncodeConfigFile(testing::SampleConfig()) + std::string(1, '\0'));
       },
       "C:\\RG\\Renegade.dat",
       "present, 9472 bytes; 9472 bytes: another BBS release's",
       {"-M", "B", "C:\\RG\\"}},
      {"an empty DataPath",
       [](CheckedBbs& b) {
         ConfigRecord config = testing::SampleConfig();
         config.SetDataPath("");
         b.fs.AddFile("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
       },
       // Its files are then looked for in the current directory.
       "C:\\RG\\Renegade.dat", "DataPath is empty", kEveryJob, /*alone=*/false},
      {"BBSDIR without its closing backslash",
       [](CheckedBbs&) {},
       "C:\\RGRenegade.dat",
       "missing: BBSDIR lacks its closing backslash: C:\\RG\\Renegade.dat is there",
       {"-S", "B", "C:\\RG"}},
      {"the working directory locked by another run",
       [](CheckedBbs& b) { b.locks.holders[""] = "pid 4242, vestran"; }, ".",
       "directory; another run holds its lock (pid 4242, vestran)"},
      {"Renegade.dat locked by another run",
       [](CheckedBbs& b) { b.locks.holders["C:\\RG\\Renegade.dat"] = "pid 7"; },
       "C:\\RG\\Renegade.dat", "another run holds its lock (pid 7)"},
      {"as root, a data directory another account owns",
       [](CheckedBbs& b) {
         // Ownership is looked into only for a run as root; without this the directory's line
         // would stay ok.
         b.directories.root = true;
         b.directories.MarkOwnedByOther(testing::kDataDir);
       },
       testing::kDataDir,
       "directory; another account can write into C:\\RG\\DATA\\ and this runs as root: owned "
       "by bbs (uid 1000)"},
  };
  for (const Case& c : cases) {
    CheckedBbs bbs;
    c.break_it(bbs);
    EXPECT_EQ(bbs.Check(c.args), kExitConfig) << c.what << "\n" << bbs.out.output;
    const std::string line = bbs.LineOf(c.name);
    EXPECT_TRUE(line.starts_with("FAIL")) << c.what << ": " << line << "\n" << bbs.out.output;
    EXPECT_NE(line.find(c.found), std::string::npos) << c.what << ": " << line;
    if (c.alone) {
      // The first and the last FAIL being the same one proves that there is just one.
      EXPECT_EQ(bbs.out.output.find("FAIL"), bbs.out.output.rfind("FAIL")) << c.what << "\n"
                                                                           << bbs.out.output;
      EXPECT_NE(bbs.out.output.find("vestran --check: 1 of "), std::string::npos) << c.what;
    }
    // The edits made by break_it are not counted as changes, so anything listed here would come
    // from the check.
    EXPECT_EQ(bbs.fs.changes(), std::vector<std::string>()) << c.what;
  }
}

TEST(CheckRunTest, AFileOfSeveralJobsHasOneLineWithTheStrictestNeed) {
  // The birthdays read the user file, the bonus rewrites it, and the
  // ranking table names it in other letters.
  CheckedBbs bbs;
  // Readable but not writable: enough for -B, not for -R and -M. The line fails only if merging
  // keeps the stricter need.
  bbs.fs.SetAccess(kUsers, true, false);
  EXPECT_EQ(bbs.Check({"-B", "-R", "-M", "BULL1", "C:\\RG\\"}), kExitConfig);
  size_t lines = 0;
  std::istringstream output(bbs.out.output);
  for (std::string line; std::getline(output, line);) {
    // Six characters of status and spacing plus the 20 of the name, which leaves the path column
    // out of the comparison. Upper-casing then catches a second line in the ranking table's
    // spelling.
    std::string name = line.substr(0, 6 + 20);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.find("DATA\\USERS.DAT") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1u) << bbs.out.output;
  EXPECT_NE(bbs.LineOf(kUsers).find("not writable by this user"), std::string::npos)
      << bbs.out.output;
}

TEST(CheckRunTest, OnlyTheAskedJobsFilesAreListed) {
  CheckedBbs bbs;
  // Lower-case switches start jobs too; an unknown one is ignored.
  EXPECT_EQ(bbs.Check({"-q", "-X", "BULL1", "C:\\RG\\"}), 0) << bbs.out.output;
  EXPECT_NE(bbs.LineOf("Vestran.qts"), "");
  EXPECT_EQ(bbs.LineOf(kUsers), "");
  EXPECT_EQ(bbs.LineOf("Fdnet.dat"), "");
  EXPECT_EQ(bbs.LineOf("Laston.dat"), "");
}

TEST(CheckRunTest, AMissingRenegadeDatLeavesItsNamesUnchecked) {
  CheckedBbs bbs;
  bbs.fs.RemoveFile("C:\\RG\\Renegade.dat");
  EXPECT_EQ(bbs.Check(), kExitConfig);
  EXPECT_TRUE(bbs.LineOf("C:\\RG\\Renegade.dat").starts_with("FAIL")) << bbs.out.output;
  // Start-up gives up before it adds the names built from DataPath, so this file has no line at
  // all rather than a failed one.
  EXPECT_EQ(bbs.LineOf("C:\\RG\\DATA\\History.Dat"), "");
  EXPECT_NE(bbs.out.output.find("; the names that Renegade.dat gives were not checked\n"),
            std::string::npos);
}

TEST(CheckRunTest, TooShortACommandLineIsNoCheck) {
  CheckedBbs bbs;
  // Two arguments leave no room for a switch, so RunCheck prints its usage and returns before it
  // looks at any file.
  EXPECT_EQ(bbs.Check({"BULL1", "C:\\RG\\"}), kExitConfig);
  EXPECT_NE(bbs.out.output.find("vestran --check SWITCH... BASENAME BBSDIR"), std::string::npos);
  EXPECT_EQ(bbs.fs.changes(), std::vector<std::string>());
}

}  // namespace
}  // namespace vestran
