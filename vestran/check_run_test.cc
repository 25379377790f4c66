/*
 * Runs the check on fake BBS trees and compares its exit status, its printed lines and the
 * recorded side effects with what the tests expect. CheckedBbs lays out a tree on which a run of
 * the nine jobs passes, and LaterBbs overwrites four of its files with those of a later release. A
 * test then breaks or replaces a file, calls Check, and picks lines out of `out.output` with
 * LineOf, NotesOf and Notes, which therefore have to come after Check. The table-driven tests
 * build a new tree for each case, so that the damage of one case cannot reach the next.
 */
#include "vestran/check_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "filesystem/file_io.h"
#include "fixtures/later_release_files.h"
#include "fixtures/record_writers.h"
#include "settings/bonus_settings.h"
#include "settings/network_list.h"
#include "system/error.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;

// The tests look lines up by exact letters, so this has to be the spelling that the jobs use. The
// ranking table in CheckedBbs names the same file as USERS.DAT, and with -M alone the line carries
// that spelling instead.
constexpr char kUsers[] = "C:\\RG\\DATA\\Users.dat";
// Nine switches, then BASENAME and BBSDIR, which have to stay the last two arguments. BBSDIR keeps
// its closing backslash because the run puts file names straight behind it.
const std::vector<std::string> kEveryJob = {"-L",  "-S", "-Q", "-I",    "-R",      "-M",
                                            "-BK", "-B", "-F", "BULL1", "C:\\RG\\"};

// Pads with a byte that is neither a tilde nor a CR or LF, so that a longer file gains no new
// tilde mark and no line end that could call forth a note.
std::string Filler(size_t n) { return std::string(n, 'x'); }

// The fake BBS with every file that a run of all nine jobs reads.
struct CheckedBbs : FakeBbs {
  // Names without a directory are files of the working directory, which the fake file system knows
  // by the empty name. The record counts, three users and two callers, come back in the lines that
  // the tests expect.
  CheckedBbs() {
    fs.AddDirectory(testing::kMsgDir);
    fs.AddFile(kUsers, EncodeUserFile(std::vector<UserRecord>(3)));
    fs.AddFile("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile(std::vector<LastCallerRecord>(2)));
    fs.AddFile("Color.dat", "|01\r\n");
    fs.AddFile("system.dat", "|01\r\n");
    // The check wants at least 310 bytes here: the filler alone reaches that, and with the tildes
    // and the T the file has 314. The case "a thought file shorter than its margin" leaves the
    // filler out and fails with 3 bytes.
    fs.AddFile("Vestran.Dat", "~T~" + Filler(310) + "~");
    fs.AddFile("Vestran.qts", "~Q~" + Filler(1551) + "~");
    fs.AddFile("RandUset.Dat", EncodeBonusSettings({25, 15}));
    std::string table;
    for (int row = 0; row < 6; ++row) table += "10\r\nNovice\r\n20\r\n";
    fs.AddFile("Plevorin.Cfg", table + "C:\\RG\\DATA\\USERS.DAT\r\n255\r\n0\r\n");
    NetworkListFields list;
    // Lastcall.FD is put under this directory two lines further down, so a change of the path has
    // to move that file as well.
    list.front_door_path = "C:\\FD";
    fs.AddFile("Fdnet.dat", EncodeNetworkListFile(list));
    fs.AddFile("C:\\FD\\Lastcall.FD", EncodeMailerStatsFile(std::vector<MailerStatsRecord>(7)));
  }

  // Hands the check a set of streams of its own, `out`, apart from the `streams` of the fake BBS.
  // A test can thus tell what the check printed from anything that went to the run's own streams,
  // which have to stay empty.
  int Check(const std::vector<std::string>& args = kEveryJob) {
    return RunCheck(args, platform, out);
  }

  // The line of the output that names `dos_name` in its name column.
  std::string LineOf(const std::string& dos_name) const {
    // Each tag fills six columns ("ok" and four spaces, "FAIL" and two, "note" and two), so a name
    // in the name column has its two leading spaces at offsets 4 and 5 of the line. A match at
    // offset 4 is therefore the name column; a match further right is the path column or the text,
    // and the search goes on. The trailing space keeps a name from matching a longer one that
    // begins with it.
    size_t at = 0;
    while ((at = out.output.find("  " + dos_name + " ", at)) != std::string::npos) {
      const size_t begin = out.output.rfind('\n', at) + 1;  // npos + 1 is 0
      // When no newline follows, find gives npos and the count reaches past the end, which substr
      // cuts down to the rest of the text.
      if (at - begin == 4) return out.output.substr(begin, out.output.find('\n', at) - begin);
      // Without this step the next find would return the rejected match again, and the loop would
      // not end.
      ++at;
    }
    // The empty string means that the name is not listed. Tests use it both ways: compared with ""
    // it proves a file was left out, and a test for "ok" or "FAIL" at its start fails on it.
    return "";
  }

  // The note lines that name `dos_name`, in order.
  std::vector<std::string> NotesOf(const std::string& dos_name) const {
    std::vector<std::string> notes;
    std::istringstream lines(out.output);
    for (std::string line; std::getline(lines, line);) {
      // The space after the name keeps a note on a longer name with the same beginning out of the
      // result.
      if (line.starts_with("note  " + dos_name + " ")) notes.push_back(line);
    }
    return notes;
  }

  // Every note line.
  std::vector<std::string> Notes() const {
    // Tests compare this with an empty list, or with NotesOf of one name, to show that no other
    // name got a note.
    std::vector<std::string> notes;
    std::istringstream lines(out.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("note  ")) notes.push_back(line);
    }
    return notes;
  }

  testing::FakeStreams out;
};

// The releases after the mid-1990s one, their files written with offsets
// of their own (fixtures/later_release_files.h).
enum class Later { kY2Ka2, k1x };

constexpr char kLaston[] = "C:\\RG\\DATA\\Laston.dat";
constexpr char kHistory[] = "C:\\RG\\DATA\\History.Dat";
constexpr char kConfig[] = "C:\\RG\\Renegade.dat";

// Two of these fields decide whether a later release's file is accepted at all. At Y2Ka2's size
// the check wants `last_date` in the form NN-NN-NNNN, and at a 1.x size it wants a DataPath of 1
// to 40 characters that ends in a backslash. The refusal cases further down spoil one of them
// each.
LaterConfig LaterPaths(const std::string& version = "1.25/DOS") {
  LaterConfig config;
  config.data_path = testing::kDataDir;
  config.misc_path = testing::kTextDir;
  config.logs_path = testing::kLogsDir;
  config.msg_path = testing::kMsgDir;
  config.bbs_name = "The Test Board";
  config.version = version;
  config.last_date = "08-14-1994";
  return config;
}

// A call of 08-14-1994 at `hour`, ended after ten minutes.
LaterLastCall EndedCall(const std::string& name, int hour) {
  LaterLastCall call;
  call.user_name = name;
  call.location = "Somewhere Else";
  call.caller_number = 100 + hour;
  call.user_id = 1;
  call.speed = 28800;
  call.logon_time = PackLocalDateTime(1994, 8, 14, hour, 0, 0);
  // Ten minutes are 600 seconds. A logoff later than the logon is what makes the call an ended
  // one; the tests turn it into a caller still on line by setting the logoff to 0 for 1.x, or
  // equal to the logon for Y2Ka2.
  call.logoff_time = call.logon_time + 600;
  return call;
}

// The checked BBS with the files of a later release in place of the
// mid-1990s ones: Renegade.dat, History.Dat, Users.dat (the template and
// two users) and Laston.dat (two ended calls).
struct LaterBbs : CheckedBbs {
  // The base class has laid the mid-1990s tree by now, and adding a file under a path it already
  // holds replaces that file. `version` reaches the 1.x Renegade.dat only; the Y2Ka2 branch takes
  // the default paths.
  explicit LaterBbs(Later release, const std::string& version = "1.25/DOS") {
    // Three days that end on 08-14-1994, the same day as `last_date` in LaterPaths and the calls
    // of EndedCall, so the tree describes one consistent night.
    std::vector<LaterHistoryDay> days(3);
    days[0].date = std::chrono::year(1994) / 8 / 12;
    days[1].date = std::chrono::year(1994) / 8 / 13;
    days[2].date = std::chrono::year(1994) / 8 / 14;
    days[2].callers = 7;
    // Record 0 is the template and keeps its default fields. The two others carry the names of the
    // callers below, in capitals, where the last-callers file has them in mixed case.
    std::vector<LaterUser> users(3);
    users[1].name = "ANNA LIND";
    users[2].name = "BO STRAND";
    // Both later releases write 128-byte last-caller records, so one encoding serves either
    // branch, while Renegade.dat, the history and the user file need an encoder for each release.
    const std::string callers =
        EncodeLaterLastCallers({EndedCall("Anna Lind", 9), EndedCall("Bo Strand", 10)});
    if (release == Later::kY2Ka2) {
      fs.AddFile(kConfig, EncodeY2Ka2Config(LaterPaths()));
      fs.AddFile(kHistory, EncodeY2Ka2History(days));
      fs.AddFile(kUsers, EncodeY2Ka2Users(users));
    } else {
      fs.AddFile(kConfig, Encode1xConfig(LaterPaths(version)));
      fs.AddFile(kHistory, Encode1xHistory(days));
      fs.AddFile(kUsers, Encode1xUsers(users));
    }
    fs.AddFile(kLaston, callers);
  }
};

// NUL bytes, used to lengthen a file past its known size or to make one too short for a single
// record.
std::string Zeros(size_t n) { return std::string(n, '\0'); }

TEST(CheckRunTest, AGoodTreeEndsWithZeroAndTouchesNothing) {
  CheckedBbs bbs;
  EXPECT_EQ(bbs.Check(), 0) << bbs.out.output;
  EXPECT_EQ(bbs.out.output.find("FAIL"), std::string::npos) << bbs.out.output;
  // The count covers start-up and the nine jobs together. A file or directory added to a job's
  // description changes it here and in the test of the display files, which expects the same 32
  // for a 1.x tree.
  EXPECT_NE(bbs.out.output.find("vestran --check: 32 files and directories, all as the run needs "
                                "them\n"),
            std::string::npos)
      << bbs.out.output;
  // The fake file system maps a DOS name to itself, so name and path columns read alike. The
  // column fits its longest name, C:\RG\DATA\History.Dat of 22 characters, plus two spaces:
  // Users.dat's 20 characters are followed by four spaces, and the 9 of Users.Bak by fifteen.
  EXPECT_EQ(bbs.LineOf("C:\\RG\\DATA\\Users.dat"),
            "ok    C:\\RG\\DATA\\Users.dat    C:\\RG\\DATA\\Users.dat    present, 3 records of "
            "1567 bytes");
  EXPECT_EQ(bbs.LineOf("Users.Bak"),
            "ok    Users.Bak               Users.Bak               missing, made by the run");
  EXPECT_EQ(bbs.Notes(), std::vector<std::string>()) << bbs.out.output;
  // Nothing written, no lock taken, nothing drawn, sounded or reported.
  EXPECT_EQ(bbs.fs.changes(), std::vector<std::string>());
  // The check may report who holds a lock, as cases below show, but it has to learn that without
  // trying for the lock itself; otherwise a check could get in the way of a night run that starts
  // meanwhile.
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
  // One way to spoil the good tree and the line that has to tell of it. `found` needs to occur
  // somewhere in the line, so a case can quote just the part that matters to it.
  struct Case {
    const char* what;
    std::function<void(CheckedBbs&)> break_it;
    // The name as the run builds it, even where that gives an odd one: with BBSDIR "C:\RG" the run
    // puts the file name straight behind it and the line names C:\RGRenegade.dat. The working
    // directory is listed as ".", although the lock table and SetAccess know it by the empty name.
    std::string name;   // the DOS name of the failed line
    std::string found;  // what the line must say
    // Cases that give fewer switches do so where the fault depends on one job, such as the
    // rewriting of the user file by -M.
    std::vector<std::string> args = kEveryJob;
    // False only where one fault makes other names wrong too, as the empty DataPath does.
    bool alone = true;  // the only line that fails
  };
  // The sizes are chosen to sit just beside the limits. A history of 44 bytes holds 44 / 45 = 0
  // whole days, so it is both no multiple of 45 and shorter than one record, and the line says
  // both. 3 * 1567 + 1 = 4702 bytes are three users and one stray byte. For -B a user file of 1567
  // bytes is too short although it is a whole record: record 0 is no caller, so the job needs two
  // records, 3134 bytes. SetAccess takes the read permission first, then the write permission.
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
      {"a bonus amount out of its range",
       [](CheckedBbs& b) { b.fs.AddFile("RandUset.Dat", "40000\r\n15\r\n"); }, "RandUset.Dat",
       "line 1: 40000 is out of range: -32768 to 32767 or $0 to $FFFF (error 106)"},
      {"a bonus amount that is a word",
       [](CheckedBbs& b) { b.fs.AddFile("RandUset.Dat", "25\r\nfifteen\r\n"); }, "RandUset.Dat",
       "line 2: a word where a number belongs"},
      {"bonus settings missing", [](CheckedBbs& b) { b.fs.RemoveFile("RandUset.Dat"); },
       "RandUset.Dat", "missing: make it with vestran-setup"},
      {"no FrontDoor directory", [](CheckedBbs& b) { b.fs.AddFile("Fdnet.dat", "\r\n"); },
       "Fdnet.dat", "line 1 names no FrontDoor directory"},
      {"a directory where the sysop log belongs",
       [](CheckedBbs& b) {
         // The tree already holds a file of this name, so it is removed before a directory takes
         // its place.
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
         // The old backup itself is no obstacle. Replacing or removing a directory entry needs
         // write permission on the directory, here the working directory, so the line fails
         // although the file is present.
         b.fs.AddFile("Users.Bak", "");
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
         // The lambda is called on the spot and yields the bytes of a config whose message path is
         // a directory that the tree lacks. DataPath and the others stay good, so the backup's
         // directory is the only failure.
         b.fs.AddFile("C:\\RG\\Renegade.dat", [] {
           ConfigRecord config = testing::SampleConfig();
           config.SetMsgPath("C:\\RG\\MAIL\\");
           return EncodeConfigFile(config);
         }());
       },
       "C:\\RG\\MAIL\\", "missing"},
      {"a Renegade.dat of no release's size with -M",
       [](CheckedBbs& b) {
         // 9471 + 1 = 9472 bytes. The known layout is intact in front of the extra byte, so the
         // paths are still read and the other lines pass; the line fails because -M would rewrite
         // the user file of a release that is not known.
         b.fs.AddFile("C:\\RG\\Renegade.dat",
                      EncodeConfigFile(testing::SampleConfig()) + std::string(1, '\0'));
       },
       "C:\\RG\\Renegade.dat",
       "present, 9472 bytes: read as the mid-1990s release; Renegade.dat is 9472 bytes, the size "
       "of no BBS release this program knows",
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
         // Ownership counts only while the check believes it runs as root, so the flag has to go
         // with the mark. Without it the same directory would be judged by plain access alone.
         b.directories.root = true;
         b.directories.MarkOwnedByOther(testing::kDataDir);
       },
       testing::kDataDir,
       "directory; another account can write into C:\\RG\\DATA\\ and this runs as root: owned "
       "by bbs (uid 1000)"},
      {"as root, a Renegade.dat another account can write",
       [](CheckedBbs& b) {
         // The owner is root here, so it is the mode 0666 that makes the line fail: a file can be
         // owned rightly and still be open to others.
         b.directories.root = true;
         b.directories.MarkFileWorldWritable("C:\\RG\\Renegade.dat");
       },
       "C:\\RG\\Renegade.dat",
       "present, 9471 bytes: the mid-1990s release; another account can write "
       "C:\\RG\\Renegade.dat and this runs as root: owned by root (uid 0), mode 0666, "
       "world-writable; take that access away (chmod go-w)"},
      {"as root, an Fdnet.dat another account can write",
       [](CheckedBbs& b) {
         // The network list steers the run, since it names the FrontDoor directory, so it is held
         // to the same rule as Renegade.dat although it lies in the working directory.
         b.directories.root = true;
         b.directories.MarkFileWorldWritable("Fdnet.dat");
       },
       "Fdnet.dat", "another account can write Fdnet.dat and this runs as root"},
      {"as root, a COMSPEC program another account can change",
       [](CheckedBbs& b) {
         // The COMSPEC line appears only for root and with -M or -BK; the default arguments of the
         // case contain both switches.
         b.directories.root = true;
         b.env.Set("COMSPEC", "/opt/dos/run");
         b.directories.MarkFileWorldWritable("/opt/dos/run");
       },
       "COMSPEC",
       "present, the program COMSPEC names; another account can write /opt/dos/run and this "
       "runs as root: owned by root (uid 0), mode 0666"},
  };
  for (const Case& c : cases) {
    CheckedBbs bbs;
    c.break_it(bbs);
    // The whole output goes into the message, because a wrong exit status often means that some
    // other line failed than the one the case names.
    EXPECT_EQ(bbs.Check(c.args), kExitConfig) << c.what << "\n" << bbs.out.output;
    const std::string line = bbs.LineOf(c.name);
    EXPECT_TRUE(line.starts_with("FAIL")) << c.what << ": " << line << "\n" << bbs.out.output;
    EXPECT_NE(line.find(c.found), std::string::npos) << c.what << ": " << line;
    if (c.alone) {
      // The first and the last "FAIL" at the same position means there is exactly one in the whole
      // output.
      EXPECT_EQ(bbs.out.output.find("FAIL"), bbs.out.output.rfind("FAIL")) << c.what << "\n"
                                                                           << bbs.out.output;
      // The total after "1 of" is left open, since it varies with the switches of the case.
      EXPECT_NE(bbs.out.output.find("vestran --check: 1 of "), std::string::npos) << c.what;
    }
    // Files that the tree or the case added or removed do not appear in changes(), so an empty
    // list speaks for the check alone.
    EXPECT_EQ(bbs.fs.changes(), std::vector<std::string>()) << c.what;
  }
}

TEST(CheckRunTest, AFileOfSeveralJobsHasOneLineWithTheStrictestNeed) {
  // The birthdays read the user file, the bonus rewrites it, and the
  // ranking table names it in other letters.
  CheckedBbs bbs;
  // Readable but not writable: enough for the birthdays of -B, too little for the bonus of -R. The
  // merged line has to fail on the stricter of the two.
  bbs.fs.SetAccess(kUsers, true, false);
  EXPECT_EQ(bbs.Check({"-B", "-R", "-M", "BULL1", "C:\\RG\\"}), kExitConfig);
  size_t lines = 0;
  std::istringstream output(bbs.out.output);
  for (std::string line; std::getline(output, line);) {
    // Six columns of tag and the 20 characters of C:\RG\DATA\USERS.DAT. Cutting there keeps the
    // path column and the messages of other lines out of the count, and the capitals make
    // Users.dat and USERS.DAT count as the same name.
    std::string name = line.substr(0, 6 + 20);
    // toupper is defined for the values of unsigned char and EOF only, so a byte above 0x7F has to
    // be converted first where char is signed.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.find("DATA\\USERS.DAT") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1u) << bbs.out.output;
  // The one line goes by the spelling Users.dat, not by the one in the ranking table.
  EXPECT_NE(bbs.LineOf(kUsers).find("not writable by this user"), std::string::npos)
      << bbs.out.output;
}

TEST(CheckRunTest, OnlyTheAskedJobsFilesAreListed) {
  CheckedBbs bbs;
  // Lower-case switches start jobs too; an unknown one is ignored, with
  // the line the run would give it.
  EXPECT_EQ(bbs.Check({"-q", "-X", "BULL1", "C:\\RG\\"}), 0) << bbs.out.output;
  // The warning goes to the error stream and leaves the exit status at 0, because -q still asks
  // for a job.
  EXPECT_EQ(bbs.out.error,
            "vestran: -X is not a switch, ignored; the switches are -L -S -Q -I -R -M -BK -B "
            "-F\n");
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
  // The directory of the history comes out of Renegade.dat. Without it there is no name to look
  // at, so the file is left out instead of being reported missing; the end of the summary line
  // tells the sysop of the gap.
  EXPECT_EQ(bbs.LineOf("C:\\RG\\DATA\\History.Dat"), "");
  EXPECT_NE(bbs.out.output.find("; the names that Renegade.dat gives were not checked\n"),
            std::string::npos);
}

// A usage error, as every command line that asks for no run (64).
TEST(CheckRunTest, TooShortACommandLineIsNoCheck) {
  CheckedBbs bbs;
  // Two arguments can hold BASENAME and BBSDIR but no switch. The usage text goes to standard
  // output, unlike the complaint about a command line that has a switch but no job.
  EXPECT_EQ(bbs.Check({"BULL1", "C:\\RG\\"}), kExitUsage);
  EXPECT_NE(bbs.out.output.find("vestran --check SWITCH... BASENAME BBSDIR"), std::string::npos);
  EXPECT_EQ(bbs.fs.changes(), std::vector<std::string>());
}

// As the run, the check refuses a command line that asks for no job: no
// file is listed.
TEST(CheckRunTest, ACommandLineWithoutAJobIsNoCheck) {
  CheckedBbs bbs;
  // There are enough arguments here, so the usage text is not what comes out. Capitals and small
  // letters may not be mixed within a switch: -Bk is not taken for -BK, and with it ignored no job
  // is left.
  EXPECT_EQ(bbs.Check({"-Bk", "BULL1", "C:\\RG\\"}), 64);
  EXPECT_EQ(bbs.out.output, "");
  EXPECT_EQ(bbs.out.error,
            "vestran: -Bk is not a switch, ignored; the switches are -L -S -Q -I -R -M -BK -B -F\n"
            "vestran: no switch asks for a job, so nothing was done; the switches are -L -S -Q -I "
            "-R -M -BK -B -F\n");
}

// Renegade.dat's line names the release that its size and content show,
// and fails where the run refuses it.
TEST(CheckRunTest, TheRenegadeDatLineNamesTheRelease) {
  // None of these three jobs rewrites the user file, whereas -R below does. The same Renegade.dat
  // can pass with a note under the first command line and fail under the second.
  const std::vector<std::string> kReadOnly = {"-L", "-S", "-B", "BULL1", "C:\\RG\\"};
  const std::vector<std::string> kBonus = {"-R", "BULL1", "C:\\RG\\"};
  const std::string kReads =
      "; this program reads the mid-1990s release, Y2Ka2 and 1.x (1.20 to 1.40)";
  struct Case {
    const char* what;
    // Runs after the tree is built, so a case can put its own Renegade.dat over the one of the
    // tree.
    std::function<void(CheckedBbs&)> make;  // on the mid-1990s tree, unless `later`
    std::optional<Later> later;
    std::vector<std::string> args;
    bool ok;
    // Compared with ends_with behind two spaces, so the text has to match from the start of its
    // column to the end of the line; a further complaint in the line would break the case.
    std::string found;       // the line's text after its path, whole
    std::string note = "";   // the text of the one note on Renegade.dat, if any
    std::string users = "";  // the line of Users.dat ends so, if given
  };
  // There are three outcomes. A known size is named outright. An unknown size is "read as" the
  // nearest layout: with read-only jobs the line passes and a note explains, with -R the same
  // explanation moves into the line and fails it. A refused layout fails for any job here, and its
  // line names no release after the size. The second argument of Encode1xConfig sets the size of
  // the file. In the Version "1.25 B\x94rje" the byte 0x94 is ö in code page 437, and the line
  // shows it as UTF-8.
  const Case cases[] = {
      {"the mid-1990s release", [](CheckedBbs&) {}, std::nullopt, kEveryJob, true,
       "present, 9471 bytes: the mid-1990s release", "", "present, 3 records of 1567 bytes"},
      {"Y2Ka2", [](CheckedBbs&) {}, Later::kY2Ka2, kEveryJob, true, "present, 9473 bytes: Y2Ka2",
       "", "present, 3 records of 512 bytes"},
      {"1.x with its Version", [](CheckedBbs&) {}, Later::k1x, kEveryJob, true,
       "present, 11392 bytes: 1.x (Version \"1.25/DOS\")", "", "present, 3 records of 562 bytes"},
      {"1.x of the latest known size",
       [](CheckedBbs& b) { b.fs.AddFile(kConfig, Encode1xConfig(LaterPaths("1.40/DOS"), 11473)); },
       Later::k1x, kEveryJob, true, "present, 11473 bytes: 1.x (Version \"1.40/DOS\")"},
      {"1.x with a Version of code page 437 letters",
       [](CheckedBbs& b) { b.fs.AddFile(kConfig, Encode1xConfig(LaterPaths("1.25 B\x94rje"))); },
       Later::k1x, kReadOnly, true, "present, 11392 bytes: 1.x (Version \"1.25 Börje\")"},
      {"1.x without a Version: never required",
       [](CheckedBbs& b) { b.fs.AddFile(kConfig, Encode1xConfig(LaterPaths(""))); }, Later::k1x,
       kEveryJob, true, "present, 11392 bytes: 1.x"},
      {"1.x of a size in no list, only read",
       [](CheckedBbs& b) { b.fs.AddFile(kConfig, Encode1xConfig(LaterPaths(), 11500)); },
       Later::k1x, kReadOnly, true, "present, 11500 bytes: read as 1.x (Version \"1.25/DOS\")",
       "Renegade.dat is 11500 bytes, a 1.x layout of no known size; its user file is read, never "
       "rewritten",
       "present, 3 records of 562 bytes"},
      {"1.x of a size in no list, with -R",
       [](CheckedBbs& b) { b.fs.AddFile(kConfig, Encode1xConfig(LaterPaths(), 11500)); },
       Later::k1x, kBonus, false,
       "present, 11500 bytes: read as 1.x (Version \"1.25/DOS\"); Renegade.dat is 11500 bytes, a "
       "1.x layout of no known size; its user file is read, never rewritten"},
      {"a size in no list, only read",
       [](CheckedBbs& b) {
         // 9471 + 29 = 9500 bytes. The zeros come after the known layout, so the paths in front of
         // them are still found and the user file is measured in records of 1567 bytes.
         b.fs.AddFile(kConfig, EncodeConfigFile(testing::SampleConfig()) + Zeros(29));
       },
       std::nullopt, kReadOnly, true, "present, 9500 bytes: read as the mid-1990s release",
       "Renegade.dat is 9500 bytes, the size of no BBS release this program knows (the "
       "mid-1990s release writes 9471, Y2Ka2 9473, 1.x 11392 to 11473); its user file is read, "
       "never rewritten",
       "present, 3 records of 1567 bytes"},
      {"a size in no list, with -R",
       [](CheckedBbs& b) {
         // The same 9500 bytes as in the case before; only the switch differs, and that alone
         // turns the note into a failure.
         b.fs.AddFile(kConfig, EncodeConfigFile(testing::SampleConfig()) + Zeros(29));
       },
       std::nullopt, kBonus, false,
       "present, 9500 bytes: read as the mid-1990s release; Renegade.dat is 9500 bytes, the size "
       "of no BBS release this program knows (the mid-1990s release writes 9471, Y2Ka2 9473, 1.x "
       "11392 to 11473); its user file is read, never rewritten"},
      {"1.10, refused",
       [](CheckedBbs& b) { b.fs.AddFile(kConfig, Encode1xConfig(LaterPaths()).substr(0, 11323)); },
       Later::k1x, kReadOnly, false,
       "present, 11323 bytes; Renegade.dat is 11323 bytes, the size of 1.10, whose user file has "
       "another layout" +
           kReads},
      {"the 2007/08 development layout, refused",
       [](CheckedBbs& b) { b.fs.AddFile(kConfig, Encode1xConfig(LaterPaths(), 12597)); },
       Later::k1x, kReadOnly, false,
       "present, 12597 bytes; Renegade.dat is 12597 bytes, the size of the 2007/08 development "
       "layout" +
           kReads},
      {"a 2017 development layout, refused",
       [](CheckedBbs& b) { b.fs.AddFile(kConfig, Encode1xConfig(LaterPaths(), 11404)); },
       Later::k1x, kReadOnly, false,
       "present, 11404 bytes; Renegade.dat is 11404 bytes, the size of a 2017 development layout, "
       "whose user record size cannot be told from Renegade.dat" +
           kReads},
      {"Y2Ka2's size without its date",
       [](CheckedBbs& b) {
         // The size stays that of Y2Ka2, 9473 bytes. Only the form of the date is wrong, with
         // slashes and a year of two digits, which shows that the size alone does not settle the
         // release.
         LaterConfig config = LaterPaths();
         config.last_date = "08/14/94";
         b.fs.AddFile(kConfig, EncodeY2Ka2Config(config));
       },
       Later::kY2Ka2, kReadOnly, false,
       "present, 9473 bytes; Renegade.dat is 9473 bytes, the size of Y2Ka2, but lastdate at "
       "offset 5891 is no date of the form NN-NN-NNNN: not a file of that release"},
      {"1.x's size without its data directory",
       [](CheckedBbs& b) {
         // Just the closing backslash is dropped. The path would still name the right directory,
         // but the 1.x layout is recognised by that backslash.
         LaterConfig config = LaterPaths();
         config.data_path = "C:\\RG\\DATA";
         b.fs.AddFile(kConfig, Encode1xConfig(config));
       },
       Later::k1x, kReadOnly, false,
       "present, 11392 bytes; Renegade.dat is 11392 bytes, the size of 1.x, but DataPath at "
       "offset 275 is no directory of 1 to 40 characters ending in a backslash: not a file of "
       "that release"},
      {"shorter than any release", [](CheckedBbs& b) { b.fs.AddFile(kConfig, Zeros(100)); },
       std::nullopt, kReadOnly, false,
       "present, 100 bytes: read as the mid-1990s release; 100 bytes, shorter than the 9471 the "
       "run reads",
       "Renegade.dat is 100 bytes, the size of no BBS release"},
  };
  for (const Case& c : cases) {
    // `later` is looked into only when it holds a release. Without one the plain mid-1990s tree is
    // used, and either tree is then handled through the base type.
    std::unique_ptr<CheckedBbs> bbs =
        c.later ? std::make_unique<LaterBbs>(*c.later) : std::make_unique<CheckedBbs>();
    c.make(*bbs);
    EXPECT_EQ(bbs->Check(c.args), c.ok ? 0 : kExitConfig) << c.what << "\n" << bbs->out.output;
    const std::string line = bbs->LineOf(kConfig);
    EXPECT_TRUE(line.starts_with(c.ok ? "ok  " : "FAIL")) << c.what << ": " << line;
    // The path column always ends in two spaces here, so they mark where the text begins.
    EXPECT_TRUE(line.ends_with("  " + c.found)) << c.what << ":\n" << line << "\n" << c.found;
    const std::vector<std::string> notes = bbs->NotesOf(kConfig);
    if (c.note.empty()) {
      EXPECT_EQ(notes, std::vector<std::string>()) << c.what;
    } else {
      // ASSERT ends the test when the count is wrong, which keeps notes[0] from being read out of
      // an empty list. A failed line can have a note as well: the Renegade.dat of 100 bytes is too
      // short to read and also of an unknown size.
      ASSERT_EQ(notes.size(), 1u) << c.what << "\n" << bbs->out.output;
      EXPECT_NE(notes[0].find("  " + c.note), std::string::npos) << c.what << ": " << notes[0];
    }
    if (!c.users.empty()) {
      // Shows that the release found in Renegade.dat also decides the record size by which the
      // user file is measured.
      EXPECT_TRUE(bbs->LineOf(kUsers).ends_with("  " + c.users)) << c.what << "\n"
                                                                 << bbs->out.output;
    }
    if (c.ok) {
      EXPECT_EQ(bbs->out.output.find("FAIL"), std::string::npos) << c.what << "\n"
                                                                 << bbs->out.output;
    } else {
      // Renegade.dat's is the only failed line.
      EXPECT_EQ(bbs->out.output.find("FAIL"), bbs->out.output.rfind("FAIL")) << c.what << "\n"
                                                                             << bbs->out.output;
    }
    EXPECT_EQ(bbs->fs.changes(), std::vector<std::string>()) << c.what;
  }
}

// A refused layout's paths are never read: its names are not checked.
TEST(CheckRunTest, ARefusedReleaseLeavesItsNamesUnchecked) {
  LaterBbs bbs(Later::k1x);
  // The paths inside are good ones, written by LaterPaths, and the files they lead to exist. They
  // still may not be listed, because a refused layout gives no ground for believing what stands at
  // any offset.
  bbs.fs.AddFile(kConfig, Encode1xConfig(LaterPaths(), 12597));
  EXPECT_EQ(bbs.Check(), kExitConfig);
  EXPECT_EQ(bbs.LineOf(kHistory), "") << bbs.out.output;
  EXPECT_EQ(bbs.LineOf(kUsers), "") << bbs.out.output;
  EXPECT_NE(bbs.out.output.find("; the names that Renegade.dat gives were not checked\n"),
            std::string::npos);
}

TEST(CheckRunTest, TheRecordFilesOfALaterReleaseHaveItsSizes) {
  struct Sizes {
    Later release;
    const char* history;
    const char* users;
    const char* callers;
  };
  // The counts follow from LaterBbs: three days, the template with two users, and two ended calls.
  // The last-callers record is 128 bytes in both releases; the other two sizes differ.
  for (const Sizes& s : {Sizes{Later::kY2Ka2, "3 records of 65 bytes", "3 records of 512 bytes",
                               "2 records of 128 bytes"},
                         Sizes{Later::k1x, "3 records of 132 bytes", "3 records of 562 bytes",
                               "2 records of 128 bytes"}}) {
    LaterBbs bbs(s.release);
    EXPECT_EQ(bbs.Check(), 0) << bbs.out.output;
    EXPECT_TRUE(bbs.LineOf(kHistory).ends_with(std::string("  present, ") + s.history))
        << bbs.out.output;
    EXPECT_TRUE(bbs.LineOf(kUsers).ends_with(std::string("  present, ") + s.users))
        << bbs.out.output;
    EXPECT_TRUE(bbs.LineOf(kLaston).ends_with(std::string("  present, ") + s.callers))
        << bbs.out.output;
    EXPECT_EQ(bbs.Notes(), std::vector<std::string>()) << bbs.out.output;
  }

  struct Case {
    const char* what;
    Later release;
    std::function<void(CheckedBbs&)> break_it;
    std::vector<std::string> args;
    std::string name;
    std::string found;  // the line's text after its path, whole
  };
  // Three records of 562 bytes, 1686 in all. Cases append seven zeros to it, which gives the 1693
  // bytes in their messages.
  const std::string k1xUsers = Encode1xUsers(std::vector<LaterUser>(3));
  // Files of another release rarely divide evenly, and that is how they are caught. Three
  // mid-1990s days are 3 * 45 = 135 bytes, one record of 132 and 3 bytes over; three mid-1990s
  // users are 3 * 1567 = 4701 bytes, nine records of 512 and 93 over. With -R or -M the message
  // speaks of another release's layout and the refusal to rewrite; with -B the same 1693 bytes get
  // only the plain remark on partial records. A missing Laston.dat fails for Y2Ka2, while 1.x lets
  // it pass.
  const Case cases[] = {
      {"a mid-1990s history on 1.x",
       Later::k1x,
       [](CheckedBbs& b) {
         b.fs.AddFile(kHistory, EncodeHistoryFile(std::vector<HistoryRecord>(3)));
       },
       {"-S", "BULL1", "C:\\RG\\"},
       kHistory,
       "present, 1 record of 132 bytes; 135 bytes, not a whole number of its records"},
      {"a history of no whole day on Y2Ka2",
       Later::kY2Ka2,
       [](CheckedBbs& b) { b.fs.AddFile(kHistory, Zeros(64)); },
       {"-S", "BULL1", "C:\\RG\\"},
       kHistory,
       "present, 0 records of 65 bytes; 64 bytes, not a whole number of its records; 64 bytes, "
       "shorter than the 65 the run reads"},
      {"a 1.x user file of a partial record with -R",
       Later::k1x,
       [&](CheckedBbs& b) { b.fs.AddFile(kUsers, k1xUsers + Zeros(7)); },
       {"-R", "BULL1", "C:\\RG\\"},
       kUsers,
       "present, 3 records of 562 bytes; 1693 bytes, not a whole number of 1.x user records of "
       "562 bytes: a layout of another release, which -R and -M will not rewrite"},
      {"a mid-1990s user file on Y2Ka2 with -M",
       Later::kY2Ka2,
       [](CheckedBbs& b) { b.fs.AddFile(kUsers, EncodeUserFile(std::vector<UserRecord>(3))); },
       // The name as the ranking table spells it.
       {"-M", "BULL1", "C:\\RG\\"},
       "C:\\RG\\DATA\\USERS.DAT",
       "present, 9 records of 512 bytes; 4701 bytes, not a whole number of Y2Ka2 user records of "
       "512 bytes: a layout of another release, which -R and -M will not rewrite"},
      {"a 1.x user file of a partial record, only read by -B",
       Later::k1x,
       [&](CheckedBbs& b) { b.fs.AddFile(kUsers, k1xUsers + Zeros(7)); },
       {"-B", "BULL1", "C:\\RG\\"},
       kUsers,
       "present, 3 records of 562 bytes; 1693 bytes, not a whole number of its records"},
      {"a 1.x user file of the template alone with -B",
       Later::k1x,
       [](CheckedBbs& b) { b.fs.AddFile(kUsers, Encode1xUsers(std::vector<LaterUser>(1))); },
       {"-B", "BULL1", "C:\\RG\\"},
       kUsers,
       "present, 1 record of 562 bytes; 562 bytes, shorter than the 1124 the run reads"},
      {"a 1.x last-callers file of a partial record",
       Later::k1x,
       [](CheckedBbs& b) {
         // One later record and 92 bytes, the length of a mid-1990s record: 128 + 92 = 220, so one
         // whole record is counted and the rest is reported.
         b.fs.AddFile(kLaston, EncodeLaterLastCallers({EndedCall("Anna Lind", 9)}) + Zeros(92));
       },
       {"-L", "BULL1", "C:\\RG\\"},
       kLaston,
       "present, 1 record of 128 bytes; 220 bytes, not a whole number of its records"},
      {"Y2Ka2's last-callers file missing",
       Later::kY2Ka2,
       [](CheckedBbs& b) { b.fs.RemoveFile(kLaston); },
       {"-L", "BULL1", "C:\\RG\\"},
       kLaston,
       "missing"},
  };
  for (const Case& c : cases) {
    LaterBbs bbs(c.release);
    c.break_it(bbs);
    EXPECT_EQ(bbs.Check(c.args), kExitConfig) << c.what << "\n" << bbs.out.output;
    const std::string line = bbs.LineOf(c.name);
    EXPECT_TRUE(line.starts_with("FAIL")) << c.what << ": " << line << "\n" << bbs.out.output;
    // The two spaces tie the text to the start of its column, so a message with anything in front
    // of it does not pass.
    EXPECT_TRUE(line.ends_with("  " + c.found)) << c.what << ":\n" << line << "\n" << c.found;
    EXPECT_EQ(bbs.out.output.find("FAIL"), bbs.out.output.rfind("FAIL")) << c.what << "\n"
                                                                         << bbs.out.output;
  }
}

// `text` with every CR LF as an LF alone: the file as a Linux editor saves it.
std::string Unix(std::string text) {
  // Each pass removes the CR of the first pair found and searches again from the start, so the
  // loop ends when no pair is left. A CR that stood in front of a CR LF goes too, since it then
  // forms a pair of its own with the LF. `text` is a copy, and the caller's string stays as it
  // was.
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// A base name that is no DOS name and a text file edited on Linux are
// noted, on the name the run uses, and fail nothing.
TEST(CheckRunTest, ABaseNameOfNoDosNameAndUnixLineEndsAreNoted) {
  // For text that the run copies into the bulletin, the template and the quote files: there the
  // bare LF reaches the BBS.
  const std::string kCopied =
      "its lines end in LF alone, not CR LF: they reach the bulletin as they stand, and the BBS "
      "shows them as one long line; unix2dos ";
  // For files that the run only reads as settings. The LF does no harm to this program, so the
  // note warns about DOS programs instead.
  const std::string kRead =
      "its lines end in LF alone, not CR LF: this program reads them so, but a DOS program may "
      "misread the file; unix2dos ";
  // The file name goes between the two parts. It can differ in letter case from the name column,
  // as Vestran.TPL does from Vestran.tpl, so the cases spell out both.
  const std::string kPutBack = " puts the CR LF back";
  struct Case {
    const char* what;
    std::function<void(CheckedBbs&)> make;
    std::vector<std::string> args;
    std::string name;  // the name column of the one note; empty: no note
    std::string text = "";
  };
  // The returned function runs long after this call has ended, so it keeps copies of the pointer
  // and the bytes. The pointer stays good because the cases pass string literals.
  const auto put = [](const char* name, std::string bytes) {
    return [=](CheckedBbs& b) { b.fs.AddFile(name, bytes); };
  };
  // The suggested name is the base name without its extension, cut to eight characters:
  // NIGHTLYBULL.ANS gives NIGHTLYB, and the note speaks of the extension rather than the length.
  // Nothing is left of ".ASC", so that note describes a good name instead. Length counts
  // characters, not UTF-8 bytes: BÖRJESBULL has ten and is cut to BÖRJESBU. With kBlockSize + 7
  // bars the first LF lies beyond the first block, so the search has to carry on from one block to
  // the next.
  const Case cases[] = {
      {"a base name with an extension",
       [](CheckedBbs&) {},
       {"-S", "BULL1.ASC", "C:\\RG\\"},
       "C:\\RG\\TEXT\\BULL1.ASC.ASC",
       "BASENAME BULL1.ASC has an extension: the run adds .ASC and writes BULL1.ASC.ASC, which no "
       "DOS program opens; give BULL1 instead"},
      {"a base name longer than eight",
       [](CheckedBbs&) {},
       {"-S", "BULLETIN1", "C:\\RG\\"},
       "C:\\RG\\TEXT\\BULLETIN1.ASC",
       "BASENAME BULLETIN1 is longer than the eight characters of a DOS name: the run writes "
       "BULLETIN1.ASC, which a DOS program looks for as BULLETIN.ASC; give BULLETIN instead"},
      {"a long base name with an extension",
       [](CheckedBbs&) {},
       {"-S", "NIGHTLYBULL.ANS", "C:\\RG\\"},
       "C:\\RG\\TEXT\\NIGHTLYBULL.ANS.ASC",
       "BASENAME NIGHTLYBULL.ANS has an extension: the run adds .ASC and writes "
       "NIGHTLYBULL.ANS.ASC, which no DOS program opens; give NIGHTLYB instead"},
      {"a base name of an extension alone",
       [](CheckedBbs&) {},
       {"-S", ".ASC", "C:\\RG\\"},
       "C:\\RG\\TEXT\\.ASC.ASC",
       "BASENAME .ASC has an extension: the run adds .ASC and writes .ASC.ASC, which no DOS "
       "program opens; give a name of one to eight characters without a dot"},
      {"a base name of code page 437 letters",
       [](CheckedBbs&) {},
       {"-S", "B\x99RJESBULL", "C:\\RG\\"},
       "C:\\RG\\TEXT\\BÖRJESBULL.ASC",
       "BASENAME BÖRJESBULL is longer than the eight characters of a DOS name: the run writes "
       "BÖRJESBULL.ASC, which a DOS program looks for as BÖRJESBU.ASC; give BÖRJESBU instead"},
      {"a base name of eight", [](CheckedBbs&) {}, {"-S", "BULLETIN", "C:\\RG\\"}, ""},
      {"the template, copied by -L",
       put("Vestran.tpl", "@C@N\n@B\n"),
       {"-L", "BULL1", "C:\\RG\\"},
       "Vestran.tpl",
       kCopied + "Vestran.TPL" + kPutBack},
      {"the template, only looked for without -L",
       put("Vestran.tpl", "@C@N\n@B\n"),
       {"-S", "BULL1", "C:\\RG\\"},
       ""},
      {"Color.dat of -L",
       put("Color.dat", "|01\n|09\n"),
       {"-L", "BULL1", "C:\\RG\\"},
       "Color.dat",
       kRead + "Color.dat" + kPutBack},
      {"Color.Dat of -F",
       put("Color.dat", "|01\n|09\n"),
       {"-F", "BULL1", "C:\\RG\\"},
       "Color.Dat",
       kRead + "Color.Dat" + kPutBack},
      {"system.dat",
       put("system.dat", "|01\n|09\n"),
       {"-S", "BULL1", "C:\\RG\\"},
       "system.dat",
       kRead + "system.dat" + kPutBack},
      {"a thought over two lines",
       put("Vestran.Dat", "~Think\nagain~" + Filler(310) + "~"),
       {"-Q", "BULL1", "C:\\RG\\"},
       "Vestran.Dat",
       kCopied + "Vestran.Dat" + kPutBack},
      {"a tagline over two lines",
       put("Vestran.qts", "~Q~" + Filler(1551) + "\n~"),
       {"-Q", "BULL1", "C:\\RG\\"},
       "Vestran.qts",
       kCopied + "Vestran.qts" + kPutBack},
      {"the bonus amounts",
       put("RandUset.Dat", "25\n15\n"),
       {"-R", "BULL1", "C:\\RG\\"},
       "RandUset.Dat",
       kRead + "RandUset.dat" + kPutBack},
      {"the ranking table",
       [](CheckedBbs& b) { b.fs.AddFile("Plevorin.Cfg", Unix(b.fs.Contents("Plevorin.Cfg"))); },
       {"-M", "BULL1", "C:\\RG\\"},
       "Plevorin.Cfg",
       kRead + "Plevorin.Cfg" + kPutBack},
      {"the network list",
       [](CheckedBbs& b) { b.fs.AddFile("Fdnet.dat", Unix(b.fs.Contents("Fdnet.dat"))); },
       {"-F", "BULL1", "C:\\RG\\"},
       "Fdnet.dat",
       kRead + "FdNet.dat" + kPutBack},
      {"a first line longer than a block",
       put("system.dat", std::string(ByteReader::kBlockSize + 7, '|') + "\n"),
       {"-S", "BULL1", "C:\\RG\\"},
       "system.dat",
       kRead + "system.dat" + kPutBack},
      // Only the first line end is looked at: the others need the reads
      // of the whole file.
      {"CR LF first", put("Vestran.tpl", "@C@N\r\n@B\n"), {"-L", "BULL1", "C:\\RG\\"}, ""},
      {"a CR alone first", put("Vestran.tpl", "@C@N\r@B\n"), {"-L", "BULL1", "C:\\RG\\"}, ""},
      // A DOS reader stops at 0x1A: what follows is no line of the file.
      {"an LF after 0x1A", put("Vestran.tpl", "@C@N@B\x1a\n"), {"-L", "BULL1", "C:\\RG\\"}, ""},
      {"no line end", put("Vestran.tpl", "@C@N@B"), {"-L", "BULL1", "C:\\RG\\"}, ""},
  };
  for (const Case& c : cases) {
    CheckedBbs bbs;
    c.make(bbs);
    // Even the cases with a note have to end with 0, since a note is advice and no failure.
    EXPECT_EQ(bbs.Check(c.args), 0) << c.what << "\n" << bbs.out.output;
    EXPECT_EQ(bbs.out.output.find("FAIL"), std::string::npos) << c.what << "\n" << bbs.out.output;
    const std::vector<std::string> notes = bbs.Notes();
    if (c.name.empty()) {
      EXPECT_EQ(notes, std::vector<std::string>()) << c.what;
      // The checks below look into notes[0], which does not exist for a case that expects no note.
      continue;
    }
    ASSERT_EQ(notes.size(), 1u) << c.what << "\n" << bbs.out.output;
    EXPECT_TRUE(notes[0].starts_with("note  " + c.name + " ")) << c.what << ": " << notes[0];
    EXPECT_TRUE(notes[0].ends_with("  " + c.text)) << c.what << ":\n" << notes[0] << "\n" << c.text;
  }
}

// The look for a line end stops at the first one: a template and a
// settings file followed by megabytes cost the reads they cost without.
TEST(CheckRunTest, OnlyTheFirstLineEndIsReadFor) {
  // Counts the read calls of one whole check on a fresh tree. The checks inside are EXPECT and not
  // ASSERT, because ASSERT leaves with a bare return and this lambda has to return a number.
  const auto reads = [](const std::string& tail) {
    CheckedBbs bbs;
    bbs.fs.AddFile("Vestran.tpl", "@C@N@L@B@T\r\n" + tail);
    // The table is complete before the tail begins, and its first line ends in CR LF. The bare LFs
    // of the tail must therefore bring neither a note nor a parse failure.
    bbs.fs.AddFile("Plevorin.Cfg", bbs.fs.Contents("Plevorin.Cfg") + tail);
    EXPECT_EQ(bbs.Check({"-L", "-M", "BULL1", "C:\\RG\\"}), 0) << bbs.out.output;
    EXPECT_EQ(bbs.Notes(), std::vector<std::string>()) << bbs.out.output;
    return bbs.fs.read_calls();
  };
  // Grows to at least four blocks of short lines, so that reading on to the end would take more
  // read calls than the run with an empty tail and the two counts would differ.
  std::string lines;
  while (lines.size() < 4 * ByteReader::kBlockSize) lines += "@C@N@L@B@T\n";
  EXPECT_EQ(reads(lines), reads(""));
}

// Notes follow the lines in their columns and change neither a line nor
// the exit status.
TEST(CheckRunTest, ADisplayFileBesideTheBulletinIsNoted) {
  {
    LaterBbs bbs(Later::k1x);
    // Small letters on disk, yet the note names BULL1.ANS: the file is found whatever its case and
    // shown under the name built from BASENAME.
    bbs.fs.AddFile("C:\\RG\\TEXT\\bull1.ans", "\x1b[0m");
    EXPECT_EQ(bbs.Check(), 0) << bbs.out.output;
    // The expected text runs from the newline before the note through the summary line. It thus
    // proves that the note stands last before the summary and that the count of 32 does not
    // include it.
    EXPECT_NE(bbs.out.output.find(
                  "\nnote  C:\\RG\\TEXT\\BULL1.ANS    C:\\RG\\TEXT\\BULL1.ANS    1.x shows this "
                  "file to every caller whose terminal takes it, in place of BULL1.ASC, which this "
                  "program writes (it looks for .RIP, .AVT and .ANS before .ASC)\n"
                  "vestran --check: 32 files and directories, all as the run needs them\n"),
              std::string::npos)
        << bbs.out.output;
    EXPECT_EQ(bbs.LineOf("C:\\RG\\TEXT\\BULL1.ASC"),
              "ok    C:\\RG\\TEXT\\BULL1.ASC    C:\\RG\\TEXT\\BULL1.ASC    missing, made by the "
              "run");
    EXPECT_EQ(bbs.Notes().size(), 1u) << bbs.out.output;
  }
  {
    CheckedBbs bbs;
    // An empty file is enough for the note, which goes by the name and not by the contents.
    bbs.fs.AddFile("C:\\RG\\TEXT\\Bull1.Ans", "");
    EXPECT_EQ(bbs.Check(), 0) << bbs.out.output;
    EXPECT_EQ(bbs.Notes(),
              std::vector<std::string>{
                  "note  C:\\RG\\TEXT\\BULL1.ANS    C:\\RG\\TEXT\\BULL1.ANS    the mid-1990s "
                  "release may show this file to callers whose terminal takes it, in place of "
                  "BULL1.ASC, which this program writes (1.x looks for .RIP, .AVT and .ANS before "
                  ".ASC)"});
  }
  {
    // Each of the three, in the order the BBS looks for them; others are
    // none of its business.
    LaterBbs bbs(Later::kY2Ka2);
    // Added with .ANS before .RIP, while the notes come in the order .RIP, .AVT, .ANS. BULL2.AVT
    // has another base name, .TXT is not among the three extensions, and the BULL1.AVT that exists
    // is a directory, so two notes remain.
    bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.ANS", "");
    bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.RIP", "");
    bbs.fs.AddFile("C:\\RG\\TEXT\\BULL2.AVT", "");
    bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.TXT", "");
    bbs.fs.AddDirectory("C:\\RG\\TEXT\\BULL1.AVT");
    EXPECT_EQ(bbs.Check({"-S", "BULL1", "C:\\RG\\"}), 0) << bbs.out.output;
    const std::vector<std::string> notes = bbs.Notes();
    ASSERT_EQ(notes.size(), 2u) << bbs.out.output;
    EXPECT_TRUE(notes[0].starts_with("note  C:\\RG\\TEXT\\BULL1.RIP")) << notes[0];
    EXPECT_NE(notes[0].find("  Y2Ka2 may show this file to callers"), std::string::npos)
        << notes[0];
    EXPECT_TRUE(notes[1].starts_with("note  C:\\RG\\TEXT\\BULL1.ANS")) << notes[1];
  }
}

TEST(CheckRunTest, ALastCallersFileWithoutACallerToShowOrRewardIsNoted) {
  const std::vector<std::string> kBoth = {"-L", "-R", "BULL1", "C:\\RG\\"};
  // Expected for 1.x alone; the Y2Ka2 cases have the same sentences without this ending.
  const std::string k1xDayChange =
      "; 1.x empties it at its day change, so run the night's jobs before midnight";
  const std::string kPlaceholders =
      "the last-callers bulletin (-L) will show its placeholders (\"Unknown\" from "
      "\"Somewhere\"): ";
  const std::string kNoReward = "the random bonus (-R) will reward no one: ";
  // An ended call, so it is only the flag that keeps it from being shown or rewarded.
  LaterLastCall invisible = EndedCall("Anna Lind", 9);
  invisible.invisible = true;
  LaterLastCall on_line_1x = EndedCall("Bo Strand", 10);
  // The two releases mark a caller still on line differently: 1.x with a logoff time of 0, Y2Ka2
  // with one equal to the logon time.
  on_line_1x.logoff_time = 0;
  LaterLastCall on_line_y2ka2 = EndedCall("Bo Strand", 10);
  on_line_y2ka2.logoff_time = on_line_y2ka2.logon_time;
  struct Case {
    const char* what;
    std::optional<Later> later;
    std::function<void(CheckedBbs&)> make;
    std::string found;               // the line of Laston.dat ends so
    std::vector<std::string> notes;  // the texts of its notes, in order
  };
  // The two jobs ask for different things. The bulletin of -L needs a visible caller, on line or
  // not; the bonus of -R needs a visible caller whose call has ended. A file can therefore satisfy
  // the first and not the second, but whatever satisfies -R satisfies -L too.
  const Case cases[] = {
      {"1.x: only callers who chose to be unseen",
       Later::k1x,
       [&](CheckedBbs& b) { b.fs.AddFile(kLaston, EncodeLaterLastCallers({invisible})); },
       "present, 1 record of 128 bytes",
       {kPlaceholders + "this file holds no visible caller" + k1xDayChange,
        kNoReward + "this file holds no ended call of a visible caller" + k1xDayChange}},
      {"1.x: an unseen caller and one still on line",
       Later::k1x,
       [&](CheckedBbs& b) {
         // The visible caller is still on line: good enough for the bulletin, so the note on
         // placeholders is absent and just the one about the bonus remains.
         b.fs.AddFile(kLaston, EncodeLaterLastCallers({invisible, on_line_1x}));
       },
       "present, 2 records of 128 bytes",
       // The bulletin shows the caller on line.
       {kNoReward + "this file holds no ended call of a visible caller" + k1xDayChange}},
      {"1.x: empty after the BBS's day change",
       Later::k1x,
       [](CheckedBbs& b) { b.fs.AddFile(kLaston, ""); },
       "present, 0 records of 128 bytes",
       {kPlaceholders + "this file holds no visible caller" + k1xDayChange,
        kNoReward + "this file holds no ended call of a visible caller" + k1xDayChange}},
      {"1.x: missing after the BBS's day change",
       Later::k1x,
       [](CheckedBbs& b) { b.fs.RemoveFile(kLaston); },
       "missing, the BBS makes it at the next call",
       {kPlaceholders + "this file is missing" + k1xDayChange,
        kNoReward + "this file is missing" + k1xDayChange}},
      {"1.x: one ended call of a visible caller",
       Later::k1x,
       [&](CheckedBbs& b) {
         // The one good call stands between an unseen caller and one still on line, so the check
         // has to look past the first record. It is enough for both jobs, and no note is due.
         b.fs.AddFile(kLaston,
                      EncodeLaterLastCallers({invisible, EndedCall("Cai Berg", 11), on_line_1x}));
       },
       "present, 3 records of 128 bytes",
       {}},
      {"Y2Ka2: a caller still on line",
       Later::kY2Ka2,
       [&](CheckedBbs& b) { b.fs.AddFile(kLaston, EncodeLaterLastCallers({on_line_y2ka2})); },
       "present, 1 record of 128 bytes",
       {kNoReward + "this file holds no ended call of a visible caller"}},
      {"Y2Ka2: only callers who chose to be unseen",
       Later::kY2Ka2,
       [&](CheckedBbs& b) { b.fs.AddFile(kLaston, EncodeLaterLastCallers({invisible})); },
       "present, 1 record of 128 bytes",
       {kPlaceholders + "this file holds no visible caller",
        kNoReward + "this file holds no ended call of a visible caller"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CheckedBbs> bbs =
        c.later ? std::make_unique<LaterBbs>(*c.later) : std::make_unique<CheckedBbs>();
    c.make(*bbs);
    EXPECT_EQ(bbs->Check(kBoth), 0) << c.what << "\n" << bbs->out.output;
    const std::string line = bbs->LineOf(kLaston);
    EXPECT_TRUE(line.starts_with("ok  ")) << c.what << ": " << line;
    EXPECT_TRUE(line.ends_with("  " + c.found)) << c.what << ": " << line;
    const std::vector<std::string> notes = bbs->NotesOf(kLaston);
    // The loop below indexes both lists by the same number, so the test stops here when their
    // lengths differ. The note for -L comes before the one for -R.
    ASSERT_EQ(notes.size(), c.notes.size()) << c.what << "\n" << bbs->out.output;
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_TRUE(notes[i].ends_with("  " + c.notes[i])) << c.what << ":\n"
                                                         << notes[i] << "\n"
                                                         << c.notes[i];
    }
    // Compares the notes on Laston.dat with the notes on any name, which shows that there are no
    // others.
    EXPECT_EQ(bbs->Notes(), notes) << c.what;
    EXPECT_NE(bbs->out.output.find("all as the run needs them\n"), std::string::npos) << c.what;
    EXPECT_EQ(bbs->fs.changes(), std::vector<std::string>()) << c.what;
  }
}

// The mid-1990s release: the bulletin's placeholders are noted; the bonus
// draws from the file as it is, and an empty one fails, as before.
TEST(CheckRunTest, AnEmptyMid1990sLastCallersFile) {
  {
    CheckedBbs bbs;
    // No record at all is fine for the bulletin, which falls back on its placeholders, so the line
    // passes and a note tells of it.
    bbs.fs.AddFile(kLaston, "");
    EXPECT_EQ(bbs.Check({"-L", "BULL1", "C:\\RG\\"}), 0) << bbs.out.output;
    EXPECT_EQ(bbs.NotesOf(kLaston),
              std::vector<std::string>{
                  "note  C:\\RG\\DATA\\Laston.dat   C:\\RG\\DATA\\Laston.dat   the last-callers "
                  "bulletin (-L) will show its placeholders (\"Unknown\" from \"Somewhere\"): this "
                  "file holds no caller"});
  }
  {
    CheckedBbs bbs;
    bbs.fs.AddFile(kLaston, "");
    // The bonus has to draw from at least one record of 92 bytes, so the same empty file that
    // passes with -L fails here. No note on placeholders appears either, because -L was not asked
    // for.
    EXPECT_EQ(bbs.Check({"-R", "BULL1", "C:\\RG\\"}), kExitConfig) << bbs.out.output;
    EXPECT_TRUE(
        bbs.LineOf(kLaston).ends_with("  present, 0 records of 92 bytes; 0 bytes, "
                                      "shorter than the 92 the run reads"))
        << bbs.out.output;
    EXPECT_EQ(bbs.Notes(), std::vector<std::string>()) << bbs.out.output;
  }
  {
    CheckedBbs bbs;
    // Missing is not the same as empty. The mid-1990s release has no day change that removes the
    // file, so its absence fails the line, where a 1.x tree would get a note.
    bbs.fs.RemoveFile(kLaston);
    EXPECT_EQ(bbs.Check({"-L", "BULL1", "C:\\RG\\"}), kExitConfig) << bbs.out.output;
    EXPECT_TRUE(bbs.LineOf(kLaston).starts_with("FAIL")) << bbs.out.output;
    EXPECT_TRUE(bbs.LineOf(kLaston).ends_with("  missing")) << bbs.out.output;
  }
}

}  // namespace
}  // namespace vestran
