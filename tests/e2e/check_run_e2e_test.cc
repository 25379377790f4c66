// The check run (vestran --check) and --help and --version of the three
// programs, on generated trees: what they print, their exit status, and
// that they change nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "fixtures/record_writers.h"
#include "fixtures/sample_bbs.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

namespace fs = std::filesystem;

// The day every sample tree here is built for. It is fixed, so what the trees hold does not depend
// on the date the tests run.
const std::chrono::year_month_day kToday(std::chrono::year(1994) / 8 / 14);
// The default of CheckArgs, so a change here reaches each test that names no switches, including
// those that go on to run the jobs for real with the same list.
const std::vector<std::string> kAllSwitches = {"-L", "-S",  "-Q", "-I", "-R",
                                               "-M", "-BK", "-B", "-F"};

// Builds the command line in the order --check, switches, base name, BBS directory. Tests that
// want the real run erase the first element, so --check has to stay first. The directory goes in
// as given: one case passes it without its closing backslash on purpose.
std::vector<std::string> CheckArgs(const std::string& bbs_dir = "C:\\RG\\",
                                   const std::vector<std::string>& switches = kAllSwitches) {
  std::vector<std::string> args = {"--check"};
  args.insert(args.end(), switches.begin(), switches.end());
  args.push_back("BULL1");
  args.push_back(bbs_dir);
  return args;
}

// What a snapshot keeps of one entry. The time is compared beside the bytes, so a file rewritten
// with the same contents still counts as touched. For a directory the bytes stay empty and the
// time alone speaks.
struct FileState {
  std::string bytes;
  fs::file_time_type modified;
  bool operator==(const FileState&) const = default;
};

// Every entry under the tree's root (the harness's own files of the run
// left out): a file's bytes and modification time, a directory's time.
std::map<std::string, FileState> Snapshot(const Tree& tree) {
  // Keyed by full path, so comparing two maps also shows an entry that was added or removed, not
  // just one that changed. The iterator does not yield the root itself, so the root's own time is
  // not part of a snapshot.
  std::map<std::string, FileState> entries;
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    const std::string path = entry.path().string();
    // The match is on the full path directly under the root; a file of the same name deeper in the
    // tree would still be recorded.
    if (path == tree.root() + "/stdin" || path == tree.root() + "/stdout" ||
        path == tree.root() + "/stderr") {
      continue;
    }
    FileState state;
    state.modified = fs::last_write_time(entry.path());
    if (entry.is_regular_file()) {
      std::ifstream in(path, std::ios::binary);
      // Stream buffer iterators copy the bytes raw. A formatted read would skip white space and so
      // lose differences in line ends.
      state.bytes = std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[path] = state;
  }
  return entries;
}

// The line of the check's output whose name column holds `dos_name`.
std::string LineNaming(const std::string& output, const std::string& dos_name) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // The status takes the first six columns ("ok", "FAIL" or "note", padded), and the name starts
    // at column 6. The length test keeps compare from throwing on a short line. The space added to
    // the name keeps BULL1.ASC from matching BULL1.ASC.ASC. Case counts, so Users.dat and
    // USERS.DAT are different names, and the first matching line wins.
    if (line.size() > 6 && line.compare(6, dos_name.size() + 1, dos_name + " ") == 0) return line;
  }
  // An unnamed file gives the empty string, on which starts_with and find both fail, so a missing
  // line shows up as a failed expectation in the callers.
  return "";
}

// The note lines of the check's output.
std::vector<std::string> NoteLines(const std::string& output) {
  std::vector<std::string> notes;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // The notes keep the order of the output, and several tests index them by position.
    if (line.starts_with("note  ")) notes.push_back(line);
  }
  return notes;
}

// Takes a snapshot of an intact, backdated tree, runs the check with all nine switches, and
// expects a clean report and an equal snapshot afterwards.
TEST(CheckRunE2eTest, TheSampleBbsIsReadyAndNothingIsTouched) {
  Tree tree;
  WriteSampleTree(tree, kToday);
  // Times in the past, so that a write within the same tick would show.
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    // Setting an entry's time does not alter the time of the directory that holds it, so the order
    // in which the iterator visits them does not matter.
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(30));
  }
  // The recursive iterator passes over its starting directory, so the root is backdated
  // separately.
  fs::last_write_time(tree.root(), fs::file_time_type::clock::now() - std::chrono::hours(30));
  // Has to come after the backdating, or the changed times would look like the check's doing.
  const auto before = Snapshot(tree);

  // The harness sets VESTRAN_SCREEN_DUMP: a run would write the dump.
  RunResult run = tree.RunVestran(CheckArgs());

  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.dump, "");
  EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(", all as the run needs them\n"), std::string::npos) << run.out;
  EXPECT_EQ(NoteLines(run.out), std::vector<std::string>()) << run.out;
  // One line for each name, with its Linux path.
  EXPECT_NE(LineNaming(run.out, "C:\\RG\\DATA\\Users.dat").find(tree.Path("C:\\RG\\DATA")),
            std::string::npos)
      << run.out;
  // The names are spelled as the check prints them, not as they are on disk: the file is
  // USERS.DAT, but the line says Users.dat, and LineNaming compares case.
  for (const char* name : {"C:\\RG\\Renegade.dat", "C:\\RG\\DATA\\History.Dat",
                           "C:\\RG\\LOGS\\Sysop.log", "Vestran.tpl", "Plevorin.Cfg", "Back.log",
                           "KORVMSGS.ZAR", "C:\\FD\\Lastcall.FD", "C:\\RG\\TEXT\\BULL1.ASC"}) {
    EXPECT_TRUE(LineNaming(run.out, name).starts_with("ok  ")) << name << "\n" << run.out;
  }
  EXPECT_EQ(Snapshot(tree), before);
}

// A run whose check holds is a run that works: the same command line then
// ends with 0 and the completion line.
TEST(CheckRunE2eTest, WhatTheCheckPassesTheRunDoes) {
  Tree tree;
  WriteSampleTree(tree, kToday);
  // An assertion, because the run below proves nothing if the check did not pass. The same tree
  // serves both, which relies on the check leaving it as it was.
  ASSERT_EQ(tree.RunVestran(CheckArgs()).status, 0);
  std::vector<std::string> args = CheckArgs();
  // Drops --check, the first element, and leaves the rest of the command line as it was checked.
  args.erase(args.begin());
  RunResult run = tree.RunVestran(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(tree.Read("C:\\RG\\LOGS\\SYSOP.LOG").find("Operation Complete!"), std::string::npos);
}

// Breaks a fresh sample tree in one way per case and expects status 78, a FAIL line under the
// expected name with the expected words, nothing on standard error, and no change to the tree.
TEST(CheckRunE2eTest, EachBrokenTreeNamesItsFileAndEndsWith78) {
  // The cases are filled in by position, so the order of the fields matters: a case that sets env
  // must spell out args first, and one that sets root_only must give both.
  struct Case {
    const char* what;
    std::function<void(Tree&)> break_it;
    std::string name;   // the DOS name of the failed line
    std::string found;  // what the line says
    std::vector<std::string> args = CheckArgs();
    std::map<std::string, std::string> env = {};
    bool root_only = false;
  };
  const std::string users_size_text =
      std::to_string(37 * 1567 + 100) + " bytes, not a whole number of its records";
  // Where BBSDIR lacks its backslash, directory and file name are simply joined: "C:\RG" and
  // "Renegade.dat" give C:\RGRenegade.dat, and that is the name to look for. The Renegade.dat case
  // appends one byte to reach 9472, a size that belongs to no known release.
  const Case cases[] = {
      {"history missing", [](Tree& t) { t.Remove("C:\\RG\\DATA\\HISTORY.DAT"); },
       "C:\\RG\\DATA\\History.Dat", "missing"},
      {"a user file of a partial record",
       [](Tree& t) {
         // The added 100 bytes are shorter than one user record, so the size stops being a
         // multiple of the record size while the records before them stay intact.
         std::string users = t.Read("C:\\RG\\DATA\\USERS.DAT");
         t.Write("C:\\RG\\DATA\\USERS.DAT", users + std::string(100, '\0'));
       },
       "C:\\RG\\DATA\\Users.dat", "not a whole number of its records"},
      {"a word where a number belongs",
       [](Tree& t) {
         std::string table = t.Read("PLEVORIN.CFG");
         t.Write("PLEVORIN.CFG", "many" + table.substr(table.find('\r')));
       },
       "Plevorin.Cfg", "line 1: a word where a number belongs"},
      {"a directory where the sysop log belongs",
       [](Tree& t) {
         // The file has to go first, since a directory cannot be made under a name that is taken.
         t.Remove("C:\\RG\\LOGS\\SYSOP.LOG");
         t.MakeDir("C:\\RG\\LOGS\\SYSOP.LOG");
       },
       "C:\\RG\\LOGS\\Sysop.log", "a directory where a file belongs"},
      {"BBSDIR without its closing backslash", [](Tree&) {}, "C:\\RGRenegade.dat",
       "missing: BBSDIR lacks its closing backslash: C:\\RG\\Renegade.dat is there",
       CheckArgs("C:\\RG")},
      {"no drive variable",
       [](Tree&) {},
       "C:\\RG\\Renegade.dat",
       "drive C: is not mapped: set VESTRAN_DRIVE_C",
       CheckArgs(),
       {{"VESTRAN_DRIVE_C", ""}}},
      {"a missing data directory",
       [](Tree& t) { fs::rename(t.Path("C:\\RG\\DATA"), t.Path("C:\\RG\\OLDDATA")); },
       "C:\\RG\\DATA\\History.Dat", "the directory C:\\RG\\DATA\\ is missing"},
      {"a Renegade.dat of no release's size with -M",
       [](Tree& t) { t.Write("C:\\RG\\RENEGADE.DAT", t.Read("C:\\RG\\RENEGADE.DAT") + "x"); },
       "C:\\RG\\Renegade.dat",
       "present, 9472 bytes: read as the mid-1990s release; Renegade.dat is 9472 bytes, the size "
       "of no BBS release this program knows",
       CheckArgs("C:\\RG\\", {"-M"})},
      {"a world-writable data directory, as root",
       [](Tree& t) { fs::permissions(t.Path("C:\\RG\\DATA"), fs::perms(0777)); },
       "C:\\RG\\DATA\\",
       "another account can write into",
       CheckArgs(),
       {},
       /*root_only=*/true},
  };
  for (const Case& c : cases) {
    // The case is passed over without a word for an ordinary user, so a green result there says
    // nothing about it.
    if (c.root_only && ::geteuid() != 0) continue;
    Tree tree;
    WriteSampleTree(tree, kToday);
    c.break_it(tree);
    // Taken after the tree is broken, so that the comparison at the end measures the check alone
    // and not the damage done by the case.
    const auto before = Snapshot(tree);
    RunResult run = tree.RunVestran(c.args, c.env);
    EXPECT_EQ(run.status, 78) << c.what << "\n" << run.out;
    const std::string line = LineNaming(run.out, c.name);
    EXPECT_TRUE(line.starts_with("FAIL")) << c.what << ": " << line << "\n" << run.out;
    EXPECT_NE(line.find(c.found), std::string::npos) << c.what << ": " << line;
    EXPECT_NE(run.out.find("not as the run needs them"), std::string::npos) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(run.dump, "") << c.what;
    EXPECT_EQ(Snapshot(tree), before) << c.what;
  }
}

// A base name of no DOS name, a file edited on Linux, and two entries
// that differ only in case are noted with the Linux paths on disk; the
// check passes and touches nothing.
TEST(CheckRunE2eTest, TheSysopsSlipsAreNotedWithTheirPaths) {
  // Each case gives the three columns of its note separately. Path and text may hold "$C" and
  // "$WORK", which are expanded per tree because the real folders are known only once the tree
  // exists.
  struct Case {
    const char* what;
    std::function<void(Tree&)> make;
    std::vector<std::string> args;
    std::string name;  // the columns of the one note, "$C" and "$WORK" for the folders
    std::string path;
    std::string text;
  };
  // Makes a step that copies one file of the tree to another name. The inner lambda captures by
  // value because it outlives this call; the pointers stay valid because the callers pass string
  // literals.
  const auto copy = [](const char* from, const char* to) {
    return [=](Tree& t) { t.Write(to, t.Read(from)); };
  };
  const std::string kSameName = "2 entries of its directory differ only in case: the run uses ";
  // The switches are chosen so that just one note appears, and they decide which spellings the run
  // asks for. With -B alone only Users.dat is used and USERS.DAT is left alone; with -M added both
  // spellings are used, each finds its own file, and the note asks the sysop to keep one.
  const Case cases[] = {
      {"a base name with an extension",
       [](Tree&) {},
       {"--check", "-S", "BULL1.ASC", "C:\\RG\\"},
       "C:\\RG\\TEXT\\BULL1.ASC.ASC",
       "$C/RG/TEXT/BULL1.ASC.ASC",
       "BASENAME BULL1.ASC has an extension: the run adds .ASC and writes BULL1.ASC.ASC, which no "
       "DOS program opens; give BULL1 instead"},
      {"a template edited on Linux",
       [](Tree& t) {
         std::string bytes = t.Read("VESTRAN.TPL");
         // Each pass removes the CR of the first CR LF left, so "a\r\nb" becomes "a\nb", and the
         // loop ends when no pair remains.
         for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
         t.Write("VESTRAN.TPL", bytes);
       },
       CheckArgs("C:\\RG\\", {"-L"}), "Vestran.tpl", "$WORK/VESTRAN.TPL",
       "its lines end in LF alone, not CR LF: they reach the bulletin as they stand, and the BBS "
       "shows them as one long line; unix2dos $WORK/VESTRAN.TPL puts the CR LF back"},
      {"Users.dat beside USERS.DAT", copy("C:\\RG\\DATA\\USERS.DAT", "C:\\RG\\DATA\\Users.dat"),
       CheckArgs("C:\\RG\\", {"-B"}), "C:\\RG\\DATA\\Users.dat", "$C/RG/DATA/Users.dat",
       kSameName + "$C/RG/DATA/Users.dat; $C/RG/DATA/USERS.DAT is left alone"},
      // The ranking rewrites the user file its table spells in capitals.
      {"Users.dat beside USERS.DAT, each of them used",
       copy("C:\\RG\\DATA\\USERS.DAT", "C:\\RG\\DATA\\Users.dat"),
       CheckArgs("C:\\RG\\", {"-B", "-M"}), "C:\\RG\\DATA\\Users.dat", "$C/RG/DATA/Users.dat",
       kSameName + "$C/RG/DATA/Users.dat (as C:\\RG\\DATA\\Users.dat) and $C/RG/DATA/USERS.DAT (as "
                   "C:\\RG\\DATA\\USERS.DAT); keep one of them"},
      {"Vestran.tpl beside VESTRAN.TPL", copy("VESTRAN.TPL", "Vestran.tpl"),
       CheckArgs("C:\\RG\\", {"-S"}), "Vestran.tpl", "$WORK/Vestran.tpl",
       kSameName + "$WORK/Vestran.tpl; $WORK/VESTRAN.TPL is left alone"},
      // Start-up looks for Vestran.tpl, the bulletin copies Vestran.TPL.
      {"Vestran.tpl beside VESTRAN.TPL, each of them used", copy("VESTRAN.TPL", "Vestran.tpl"),
       CheckArgs("C:\\RG\\", {"-L"}), "Vestran.tpl", "$WORK/Vestran.tpl",
       kSameName +
           "$WORK/Vestran.tpl (as Vestran.tpl) and $WORK/VESTRAN.TPL (as Vestran.TPL); keep one "
           "of them"},
      {"a data directory beside DATA", [](Tree& t) { t.MakeDir("C:\\RG\\data"); },
       CheckArgs("C:\\RG\\", {"-S"}), "C:\\RG\\DATA\\", "$C/RG/DATA",
       kSameName + "$C/RG/DATA; $C/RG/data is left alone"},
  };
  for (const Case& c : cases) {
    Tree tree;
    WriteSampleTree(tree, kToday);
    c.make(tree);
    const auto before = Snapshot(tree);
    RunResult run = tree.RunVestran(c.args);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << c.what << "\n" << run.out;
    const std::vector<std::string> notes = NoteLines(run.out);
    // Has to stop the test here, because notes[0] is read next and would not exist in an empty
    // list.
    ASSERT_EQ(notes.size(), 1u) << c.what << "\n" << run.out;
    EXPECT_TRUE(notes[0].starts_with("note  " + c.name + " ")) << c.what << ": " << notes[0];
    // The spaces on both sides make the path match as a whole column, so a longer path that merely
    // contains it does not pass. The two spaces before the text below likewise pin where the last
    // column starts.
    EXPECT_NE(notes[0].find(" " + tree.Expand(c.path) + " "), std::string::npos)
        << c.what << ": " << notes[0];
    EXPECT_TRUE(notes[0].ends_with("  " + tree.Expand(c.text))) << c.what << ":\n"
                                                                << notes[0] << "\n"
                                                                << tree.Expand(c.text);
    EXPECT_EQ(Snapshot(tree), before) << c.what;
  }
}

// The command a note gives takes the path as one word of the shell's.
TEST(CheckRunE2eTest, TheCommandOfANoteQuotesItsPathForTheShell) {
  Tree tree;
  WriteSampleTree(tree, kToday);
  // Holds a space and an apostrophe, the two characters that would split the path or end a quoted
  // word in a shell.
  const std::string folder = tree.work() + "/the sysop's files";
  fs::create_directory(folder);
  for (const auto& entry : fs::directory_iterator(tree.work())) {
    // The new folder lies inside the directory being listed; the test for regular files keeps it
    // from being copied into itself.
    if (entry.is_regular_file()) fs::copy(entry.path(), folder / entry.path().filename());
  }
  // Opening truncates the copied template, leaving one line that ends in LF alone. The temporary
  // stream closes at the end of the statement, so the bytes are on disk before the run starts.
  std::ofstream(folder + "/VESTRAN.TPL", std::ios::binary) << "@C@N@L@B@T\n";

  // env -C changes into the folder before it starts the program, so that the check finds its
  // files, the edited template among them, in the oddly named directory.
  RunResult run =
      tree.Run("/usr/bin/env", {"-C", folder, VESTRAN_BIN, "--check", "-L", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> notes = NoteLines(run.out);
  ASSERT_EQ(notes.size(), 1u) << run.out;
  // Inside single quotes a shell has no escape for an apostrophe, so the quote is closed, an
  // escaped apostrophe is set, and the quote is opened again: sysop's becomes sysop'\''s.
  EXPECT_TRUE(notes[0].ends_with("; unix2dos '" + tree.work() +
                                 "/the sysop'\\''s files/VESTRAN.TPL' puts the CR LF back"))
      << notes[0];
}

// Does for a chosen release what WriteSampleTree does without one. The day is always kToday, so
// callers vary only the release.
void WriteReleaseTree(Tree& tree, SampleRelease release) {
  WriteSampleBbs(BuildSampleBbs(kToday, release), tree.drive_c(), tree.work());
}

// The sample trees of the later releases pass as they are, each file
// measured in its release's records, and the run then works.
TEST(CheckRunE2eTest, TheLaterReleasesSampleBbsIsReady) {
  // Both releases have the same record counts and differ in record size, so measuring with the
  // wrong release's size would show: 37 records of 562 bytes make 20794 bytes, which is no
  // multiple of 512.
  struct Case {
    SampleRelease release;
    const char* config;
    const char* history;
    const char* users;
  };
  for (const Case& c :
       {Case{SampleRelease::kY2Ka2, "present, 9473 bytes: Y2Ka2", "present, 21 records of 65 bytes",
             "present, 37 records of 512 bytes"},
        Case{SampleRelease::k1x, "present, 11392 bytes: 1.x (Version \"1.25/DOS\")",
             "present, 21 records of 132 bytes", "present, 37 records of 562 bytes"}}) {
    Tree tree;
    WriteReleaseTree(tree, c.release);
    const auto before = Snapshot(tree);
    RunResult run = tree.RunVestran(CheckArgs());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_EQ(NoteLines(run.out), std::vector<std::string>()) << run.out;
    EXPECT_TRUE(LineNaming(run.out, "C:\\RG\\Renegade.dat").ends_with(c.config)) << run.out;
    EXPECT_TRUE(LineNaming(run.out, "C:\\RG\\DATA\\History.Dat").ends_with(c.history)) << run.out;
    EXPECT_TRUE(LineNaming(run.out, "C:\\RG\\DATA\\Users.dat").ends_with(c.users)) << run.out;
    EXPECT_TRUE(LineNaming(run.out, "C:\\RG\\DATA\\Laston.dat")
                    .ends_with("present, 10 records of 128 bytes"))
        << run.out;
    EXPECT_EQ(Snapshot(tree), before);
    // The real run comes last because it writes to the tree; the snapshot comparison above must be
    // done by then.
    std::vector<std::string> args = CheckArgs();
    args.erase(args.begin());
    EXPECT_EQ(tree.RunVestran(args).status, 0);
  }
}

// A 1.x night after the BBS's day change, with an ANSI screen beside the
// bulletin: the check passes with its notes, and so does the run.
TEST(CheckRunE2eTest, TheNotesOfA1xNightAfterTheDayChange) {
  Tree tree;
  WriteReleaseTree(tree, SampleRelease::k1x);
  // Stands for the state after the day change. Unlike a missing History.dat, this is no failure:
  // the line stays "ok" and the consequences appear as notes.
  tree.Remove("C:\\RG\\DATA\\Laston.dat");
  // Written in lower case on purpose: the note must show the DOS name as BULL1.ANS but the Linux
  // path as bull1.ans. The content is the ANSI sequence that clears the screen.
  tree.Write("C:\\RG\\TEXT\\bull1.ans", "\x1b[2J");
  const auto before = Snapshot(tree);

  RunResult run = tree.RunVestran(CheckArgs());

  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(", all as the run needs them\n"), std::string::npos) << run.out;
  const std::string laston = LineNaming(run.out, "C:\\RG\\DATA\\Laston.dat");
  EXPECT_TRUE(laston.starts_with("ok  ")) << run.out;
  EXPECT_TRUE(laston.ends_with("  missing, the BBS makes it at the next call")) << laston;
  const std::vector<std::string> notes = NoteLines(run.out);
  // The order is fixed by the indexes below: first the ANSI screen, then what the missing file
  // means for -L, then what it means for -R.
  ASSERT_EQ(notes.size(), 3u) << run.out;
  // In the lines' columns: the DOS name, the Linux path as on disk, the text.
  EXPECT_TRUE(notes[0].starts_with("note  C:\\RG\\TEXT\\BULL1.ANS ")) << notes[0];
  EXPECT_NE(notes[0].find(" " + tree.Path("C:\\RG\\TEXT\\bull1.ans") + " "), std::string::npos)
      << notes[0];
  EXPECT_TRUE(
      notes[0].ends_with("  1.x shows this file to every caller whose terminal takes it, "
                         "in place of BULL1.ASC, which this program writes (it looks for "
                         ".RIP, .AVT and .ANS before .ASC)"))
      << notes[0];
  EXPECT_TRUE(notes[1].ends_with(
      "  the last-callers bulletin (-L) will show its placeholders (\"Unknown\" from "
      "\"Somewhere\"): this file is missing; 1.x empties it at its day change, so run the night's "
      "jobs before midnight"))
      << notes[1];
  EXPECT_TRUE(
      notes[2].ends_with("  the random bonus (-R) will reward no one: this file is "
                         "missing; 1.x empties it at its day change, so run the night's "
                         "jobs before midnight"))
      << notes[2];
  EXPECT_EQ(Snapshot(tree), before);

  std::vector<std::string> args = CheckArgs();
  args.erase(args.begin());
  RunResult night = tree.RunVestran(args);
  EXPECT_EQ(night.status, 0) << night.err;
  // What the third note foretold: the run succeeds, yet says on standard error that the bonus went
  // to no one.
  EXPECT_NE(night.err.find("no one was rewarded"), std::string::npos) << night.err;
}

// The kept nights the check finds are noted, with the setting, and a kept
// name that holds a directory is named; none of it changes the status.
TEST(CheckRunE2eTest, TheKeptNightsAreNoted) {
  Tree tree;
  WriteSampleTree(tree, kToday);
  // The higher the number, the older the night: .Z01 is last night's and .Z02 the one before. The
  // plain .ZAR is tonight's and is not counted, so this set gives "2 earlier nights".
  tree.Write("KORVDATA.ZAR", "tonight");
  tree.Write("KORVDATA.Z01", "last night");
  tree.Write("KORVDATA.Z02", "the night before");
  tree.Write("USERS.B01", "last night's copy");
  // A directory is not counted as a kept night. It therefore leads to two notes, one for the
  // directory itself and one saying that KORVMSGS.ZAR has no earlier night yet.
  tree.MakeDir("KORVMSGS.Z01");

  RunResult run = tree.RunVestran(CheckArgs(), {{"VESTRAN_KEEP_NIGHTS", "2"}});

  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> notes = NoteLines(run.out);
  ASSERT_EQ(notes.size(), 5u) << run.out;
  // In the order of the output, since entry i is compared with note i.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Users.Bak", "1 earlier night kept: USERS.B01; VESTRAN_KEEP_NIGHTS=2"},
      {"KORVDATA.ZAR",
       "2 earlier nights kept: KORVDATA.Z01 to KORVDATA.Z02; VESTRAN_KEEP_NIGHTS=2"},
      {"KORVLOGS.ZAR", "no earlier night kept yet; VESTRAN_KEEP_NIGHTS=2"},
      {"KORVMSGS.Z01",
       "a directory stands where a night of KORVMSGS.ZAR is kept: no night of it is kept until it "
       "goes"},
      {"KORVMSGS.ZAR", "no earlier night kept yet; VESTRAN_KEEP_NIGHTS=2"},
  };
  // The ranking alone appends Users.Bak's kept nights to Back.log, and the
  // check names it only when nights are kept.
  for (const char* nights : {"2", ""}) {
    const RunResult ranking =
        tree.RunVestran({"--check", "-M", "BULL1", "C:\\RG\\"}, {{"VESTRAN_KEEP_NIGHTS", nights}});
    // Both sides are truth values: the Back.log line must be absent exactly when the setting is
    // empty, and present when it is "2".
    EXPECT_EQ(LineNaming(ranking.out, "Back.log").empty(), *nights == '\0') << ranking.out;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(notes[i].starts_with("note  " + expected[i].first + " ")) << notes[i];
    EXPECT_NE(notes[i].find(" " + tree.Path(expected[i].first) + " "), std::string::npos)
        << notes[i];
    EXPECT_TRUE(notes[i].ends_with("  " + expected[i].second)) << notes[i];
  }
}

// What the check fails for the release, the run refuses (65) before it
// touches anything.
TEST(CheckRunE2eTest, WhatTheCheckFailsForTheReleaseTheRunRefuses) {
  // Holds the switches alone rather than a whole command line, because each case is run twice,
  // once with --check and once without.
  struct Case {
    const char* what;
    SampleRelease release;
    std::function<void(Tree&)> break_it;
    std::vector<std::string> switches;
    std::string name;   // the DOS name of the failed line
    std::string found;  // what the line says
  };
  // The sizes are reached from the 11392 bytes of the 1.x sample: 1205 zero bytes more make 12597,
  // a cut gives 11323, and 8 bytes more make 11400. The first two fail even with -S. The user file
  // is named as the job spells it, Users.dat for -R and USERS.DAT for -M, which LineNaming tells
  // apart.
  const Case cases[] = {
      {"the 2007/08 development layout",
       SampleRelease::k1x,
       [](Tree& t) {
         t.Write("C:\\RG\\RENEGADE.DAT",
                 t.Read("C:\\RG\\RENEGADE.DAT") + std::string(12597 - 11392, '\0'));
       },
       {"-S"},
       "C:\\RG\\Renegade.dat",
       "present, 12597 bytes; Renegade.dat is 12597 bytes, the size of the 2007/08 development "
       "layout"},
      {"1.10",
       SampleRelease::k1x,
       [](Tree& t) {
         t.Write("C:\\RG\\RENEGADE.DAT", t.Read("C:\\RG\\RENEGADE.DAT").substr(0, 11323));
       },
       {"-S"},
       "C:\\RG\\Renegade.dat",
       "present, 11323 bytes; Renegade.dat is 11323 bytes, the size of 1.10"},
      {"a 1.x layout of no known size, with -R",
       SampleRelease::k1x,
       [](Tree& t) {
         t.Write("C:\\RG\\RENEGADE.DAT", t.Read("C:\\RG\\RENEGADE.DAT") + std::string(8, '\0'));
       },
       {"-R"},
       "C:\\RG\\Renegade.dat",
       "present, 11400 bytes: read as 1.x (Version \"1.25/DOS\"); Renegade.dat is 11400 bytes, a "
       "1.x layout of no known size; its user file is read, never rewritten"},
      {"a 1.x user file of a partial record, with -R",
       SampleRelease::k1x,
       [](Tree& t) { t.Write("C:\\RG\\DATA\\USERS.DAT", t.Read("C:\\RG\\DATA\\USERS.DAT") + "x"); },
       {"-R"},
       "C:\\RG\\DATA\\Users.dat",
       "not a whole number of 1.x user records of 562 bytes: a layout of another release, which "
       "-R and -M will not rewrite"},
      {"a Y2Ka2 user file of a partial record, with -M",
       SampleRelease::kY2Ka2,
       [](Tree& t) { t.Write("C:\\RG\\DATA\\USERS.DAT", t.Read("C:\\RG\\DATA\\USERS.DAT") + "x"); },
       {"-M"},
       "C:\\RG\\DATA\\USERS.DAT",
       "not a whole number of Y2Ka2 user records of 512 bytes: a layout of another release"},
  };
  for (const Case& c : cases) {
    Tree tree;
    WriteReleaseTree(tree, c.release);
    c.break_it(tree);
    const auto before = Snapshot(tree);
    RunResult check = tree.RunVestran(CheckArgs("C:\\RG\\", c.switches));
    EXPECT_EQ(check.status, 78) << c.what << "\n" << check.out;
    const std::string line = LineNaming(check.out, c.name);
    EXPECT_TRUE(line.starts_with("FAIL")) << c.what << ": " << line << "\n" << check.out;
    EXPECT_NE(line.find(c.found), std::string::npos) << c.what << ": " << line;
    // The first and the last "FAIL" are at the same place, so there is just one; the line found
    // above already shows that there is at least one.
    EXPECT_EQ(check.out.find("FAIL"), check.out.rfind("FAIL")) << c.what << "\n" << check.out;
    std::vector<std::string> args = CheckArgs("C:\\RG\\", c.switches);
    args.erase(args.begin());
    RunResult run = tree.RunVestran(args);
    // The run refuses with 65 where the check reported 78. The snapshot below is compared after
    // both, so it covers the refused run as well.
    EXPECT_EQ(run.status, 65) << c.what << "\n" << run.err;
    EXPECT_EQ(Snapshot(tree), before) << c.what;
  }
}

TEST(CheckRunE2eTest, ALockOfAnotherRunIsNamedWithItsProcess) {
  Tree tree;
  WriteSampleTree(tree, kToday);
  // The lock is taken on the working directory itself, for which a read-only descriptor is enough.
  // O_CLOEXEC keeps the child from inheriting the descriptor, which would share this very lock
  // with it.
  const int fd = ::open(tree.work().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes an already held lock fail the test at once instead of hanging it.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

  // The descriptor is closed straight after this run, which releases the lock; otherwise the
  // second check at the end would fail too.
  RunResult run = tree.RunVestran(CheckArgs());
  ::close(fd);

  EXPECT_EQ(run.status, 78) << run.out;
  const std::string line = LineNaming(run.out, ".");
  EXPECT_TRUE(line.starts_with("FAIL")) << run.out;
  EXPECT_NE(line.find(tree.work()), std::string::npos) << line;
  // The test process holds the lock, so the pid the check must name is its own.
  EXPECT_NE(line.find("another run holds its lock (pid " + std::to_string(::getpid())),
            std::string::npos)
      << line;
  // The check took no lock: the next run is not refused.
  EXPECT_EQ(tree.RunVestran(CheckArgs()).status, 0);
}

// A check as an unprivileged user finds what that user cannot do.
TEST(CheckRunE2eTest, PermissionsAreThoseOfTheUserWhoRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  Tree tree;
  WriteSampleTree(tree, kToday);
  // Hands the whole tree to the unprivileged user, so that the one file given back to root below
  // is the only obstacle. lchown changes a symbolic link itself and not its target.
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chown(tree.root().c_str(), 65534, 65534), 0);
  // Must follow the loop, which would otherwise give the log away again. With mode 0644 the other
  // user can read it but not write it, and since the folder around it is that user's, the failure
  // concerns the file itself.
  ASSERT_EQ(::chown(tree.Path("C:\\RG\\LOGS\\SYSOP.LOG").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(tree.Path("C:\\RG\\LOGS\\SYSOP.LOG").c_str(), 0644), 0);
  // The change of user happens in setpriv, just before it starts the check, so the test process
  // stays root. Clearing the groups drops root's supplementary groups, which could otherwise still
  // grant access.
  std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups", VESTRAN_BIN};
  const std::vector<std::string> check = CheckArgs();
  args.insert(args.end(), check.begin(), check.end());

  RunResult run = tree.Run("/usr/bin/setpriv", args);

  EXPECT_EQ(run.status, 78) << run.out << run.err;
  const std::string line = LineNaming(run.out, "C:\\RG\\LOGS\\Sysop.log");
  EXPECT_TRUE(line.starts_with("FAIL")) << run.out;
  EXPECT_NE(line.find("not writable by this user"), std::string::npos) << line;
}

// --help ends with a line naming the manual page; --version is in the GNU
// form, the program's name and version, the copyright line and the licence.
TEST(CheckRunE2eTest, HelpAndVersionOfTheThreeProgramsWriteOnlyToStandardOutput) {
  struct Case {
    const char* program;
    const char* name;
  };
  for (const Case& c : {Case{VESTRAN_BIN, "vestran"}, Case{VESTRAN_SETUP_BIN, "vestran-setup"},
                        Case{VESTRAN_VIEW_BIN, "vestran-view"}}) {
    for (const char* option : {"--help", "--version"}) {
      // A fresh tree for each program and option, so no run can hide behind what an earlier one
      // left.
      Tree tree;
      WriteSampleTree(tree, kToday);
      const auto before = Snapshot(tree);
      RunResult run = tree.Run(c.program, {option});
      EXPECT_EQ(run.status, 0) << c.name << " " << option;
      EXPECT_EQ(run.err, "") << c.name << " " << option;
      EXPECT_EQ(run.dump, "") << c.name << " " << option;
      EXPECT_EQ(Snapshot(tree), before) << c.name << " " << option;
      const std::string name = c.name;
      if (std::string(option) == "--version") {
        EXPECT_EQ(run.out, name + " " + VESTRAN_VERSION +
                               "\n"
                               "Copyright (C) 2026 the VESTRAN developers\n"
                               "License MIT: <https://opensource.org/license/mit>\n"
                               "This is free software: you are free to change and redistribute "
                               "it.\n"
                               "There is NO WARRANTY, to the extent permitted by law.\n");
      } else {
        // The name must be followed by a line end or a space, so "Usage: vestran-setup" does not
        // pass for vestran.
        EXPECT_TRUE(run.out.starts_with("Usage: " + name + "\n") ||
                    run.out.starts_with("Usage: " + name + " "))
            << run.out;
        // The leading line end makes sure that the sentence stands on a line of its own at the
        // very end of the help.
        const std::string last =
            "\nThe whole of it is in the manual page " + name + "(1): man " + name + "\n";
        EXPECT_TRUE(run.out.ends_with(last)) << run.out;
      }
    }
  }
}

}  // namespace
}  // namespace vestran::e2e
