// Work that a job promised and did not do, on the sample BBS: an archive of
// the backup (-BK) or the ranking's Users.Bak (-M) that was not made, by the
// built-in interpreter or by the program that COMSPEC names.  Each gives its
// line on standard error and exit status 73; the older archive or Users.Bak
// stays byte for byte, the user file is not ranked without its copy, and
// the other jobs of the run go on and log as they always do.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/testing/same_bytes.h"

namespace vestran::e2e {
namespace {

using vestran::testing::SameBytes;

const std::string kUsers = "C:\\RG\\DATA\\USERS.DAT";
const std::string kBulletin = "C:\\RG\\TEXT\\BULL1.ASC";
const std::string kLog = "C:\\RG\\LOGS\\SYSOP.LOG";
const std::string kBackupLine = "\xFE Backup of Main data/logs/msgs completed!\r\n";
const std::string kCompletion = "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n";
const std::vector<std::string> kArgs = {"-S", "-M", "-BK", "-B", "BULL1", "C:\\RG\\"};
const char* const kArchives[] = {"KORVDATA.ZAR", "KORVLOGS.ZAR", "KORVMSGS.ZAR"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Bytes that do not compress: the archive of their directory is as large.
std::string Incompressible(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

struct SampleTree : Tree {
  SampleTree() {
    WriteSampleTree(*this, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
  }

  // A program for COMSPEC with the body `script`.
  std::string Comspec(const std::string& script) {
    Write("comspec.sh", "#!/bin/sh\n" + script);
    const std::string path = Path("comspec.sh");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  RunResult RunWith(const std::string& comspec, long file_size_limit) const {
    std::vector<std::string> args;
    if (file_size_limit > 0) args = {"--fsize=" + std::to_string(file_size_limit), VESTRAN_BIN};
    args.insert(args.end(), kArgs.begin(), kArgs.end());
    return Run(file_size_limit > 0 ? "/usr/bin/prlimit" : VESTRAN_BIN, args,
               {{"COMSPEC", comspec}});
  }
};

// One expected line of standard error: its start and its end (the middle is
// the archiver's own words for what went wrong).
struct Line {
  std::string head;
  std::string tail;
};

std::string UsersBakLine(const Tree& tree, const std::string& comspec, const std::string& why) {
  return "vestran: Users.Bak not made: " + tree.Path("Users.Bak") + ": COMSPEC=" + comspec + " " +
         why + "; the ranking left C:\\RG\\DATA\\USERS.DAT as it was";
}

std::vector<Line> ComspecLines(const Tree& tree, const std::string& comspec,
                               const std::string& why) {
  std::vector<Line> lines = {{UsersBakLine(tree, comspec, why), ""}};
  for (const char* archive : kArchives) {
    lines.push_back({std::string("vestran: ") + archive + " not written: " + tree.Path(archive) +
                         ": COMSPEC=" + comspec + " " + why,
                     ""});
  }
  return lines;
}

// What a run that fails nothing makes of the sample: the ranked user file,
// the bulletin, the lines it adds to the sysop log.
struct Control {
  std::string ranked_users;
  std::string bulletin;
  std::vector<std::string> log_lines;
};

// The lines a run added to the sysop log.
std::vector<std::string> AddedLogLines(const std::string& before, const std::string& after) {
  EXPECT_EQ(after.substr(0, before.size()), before);
  return Lines(after.substr(std::min(before.size(), after.size())));
}

// What each run checks: the lines on standard error in order, the status,
// whether the user file was ranked, and that every other job did as in
// the control run.
void ExpectRun(const SampleTree& tree, const RunResult& run, const std::vector<Line>& lines,
               bool ranked, const std::string& users_before, const Control& control,
               const std::string& log_before) {
  EXPECT_EQ(run.status, lines.empty() ? 0 : 73) << run.err;
  const std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), lines.size()) << run.err;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(err[i].substr(0, lines[i].head.size()), lines[i].head);
    ASSERT_GE(err[i].size(), lines[i].head.size() + lines[i].tail.size()) << err[i];
    EXPECT_EQ(err[i].substr(err[i].size() - lines[i].tail.size()), lines[i].tail);
  }
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), ranked ? control.ranked_users : users_before));
  // The jobs before and after the failures ran: the bulletins of -S and -B
  // as without them, the log's specified lines and no more, the backup's
  // line and the completion line among them.
  EXPECT_EQ(tree.Read(kBulletin), control.bulletin);
  const std::vector<std::string> added = AddedLogLines(log_before, tree.Read(kLog));
  ASSERT_EQ(added.size(), control.log_lines.size());
  const std::string stamp = "@ ";
  EXPECT_EQ(added[0].substr(0, added[0].find(stamp)),
            control.log_lines[0].substr(0, control.log_lines[0].find(stamp)));
  for (size_t i = 1; i < added.size(); ++i) EXPECT_EQ(added[i], control.log_lines[i]);
  EXPECT_EQ(run.AttributeAt(11, 15), 0x8A);  // the ranking's row: done
  EXPECT_EQ(run.AttributeAt(11, 17), 0x8A);  // the backup's row: done
  for (const auto& entry : std::filesystem::directory_iterator(tree.work())) {
    EXPECT_EQ(entry.path().filename().string().find(".vestran-tmp"), std::string::npos)
        << entry.path();
  }
}

TEST(FailedWorkE2eTest, EachUndoneJobGivesItsLineAndStatus73) {
  Control control;
  {
    SampleTree tree;
    const std::string before = tree.Read(kUsers);
    const std::string log_before = tree.Read(kLog);
    RunResult run = tree.RunWith("", 0);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.err, "");
    control.ranked_users = tree.Read(kUsers);
    ASSERT_NE(control.ranked_users, before) << "the ranking changes nothing on the sample";
    control.bulletin = tree.Read(kBulletin);
    ASSERT_FALSE(control.bulletin.empty());
    control.log_lines = AddedLogLines(log_before, tree.Read(kLog));
    ASSERT_GE(control.log_lines.size(), 3u);
    ASSERT_EQ(control.log_lines.back() + "\n", kCompletion);
    ASSERT_NE(std::find(control.log_lines.begin(), control.log_lines.end(),
                        kBackupLine.substr(0, kBackupLine.size() - 1)),
              control.log_lines.end());
  }

  const std::string older_archive = "an older archive";
  const std::string older_copy = "an older Users.Bak";
  struct Case {
    const char* what;
    // Sets the tree up; the COMSPEC to run with ("" for the built-in).
    std::string (*setup)(SampleTree&);
    long file_size_limit;
    std::vector<Line> (*lines)(const SampleTree&, const std::string& comspec);
    bool ranked;
  };
  const Case cases[] = {
      {"built-in, a directory where KORVDATA.ZAR belongs",
       [](SampleTree& tree) {
         tree.MakeDir("KORVDATA.ZAR");
         return std::string();
       },
       0,
       [](const SampleTree& tree, const std::string&) {
         return std::vector<Line>{
             {"vestran: KORVDATA.ZAR not written: " + tree.Path("KORVDATA.ZAR") +
                  ": error 5 at open KORVDATA.ZAR: a directory stands where the archive belongs",
              "; KORVDATA.ZAR left as it was"}};
       },
       true},
      {"built-in, KORVDATA.ZAR over the file-size limit",
       [](SampleTree& tree) {
         // A night's archive to begin with, then more data than the limit.
         EXPECT_EQ(tree.RunVestran({"-BK", "BULL1", "C:\\RG\\"}).status, 0);
         tree.Write("C:\\RG\\DATA\\BIG.DAT", Incompressible(256 * 1024));
         return std::string();
       },
       64 * 1024,
       [](const SampleTree& tree, const std::string&) {
         return std::vector<Line>{
             {"vestran: KORVDATA.ZAR not written: " + tree.Path("KORVDATA.ZAR") +
                  ": error 101 at write KORVDATA.ZAR: ",
              "File too large; KORVDATA.ZAR left as it was"}};
       },
       true},
      {"COMSPEC names no program",
       [](SampleTree& tree) { return tree.root() + "/no/such/program"; }, 0,
       [](const SampleTree& tree, const std::string& comspec) {
         return ComspecLines(tree, comspec, "could not be started: No such file or directory");
       },
       false},
      {"COMSPEC's program exits with 1", [](SampleTree& tree) { return tree.Comspec("exit 1\n"); },
       0,
       [](const SampleTree& tree, const std::string& comspec) {
         return ComspecLines(tree, comspec, "ended with exit status 1");
       },
       false},
      {"COMSPEC's program is killed",
       [](SampleTree& tree) { return tree.Comspec("kill -KILL $$\n"); }, 0,
       [](const SampleTree& tree, const std::string& comspec) {
         return ComspecLines(tree, comspec, "was killed by signal 9 (SIGKILL)");
       },
       false},
      {"COMSPEC's Copy fails, the rest succeeds",
       [](SampleTree& tree) {
         return tree.Comspec("case \"$1\" in \"/C Copy \"*) exit 1 ;; esac\nexit 0\n");
       },
       0,
       [](const SampleTree& tree, const std::string& comspec) {
         return std::vector<Line>{{UsersBakLine(tree, comspec, "ended with exit status 1"), ""}};
       },
       false},
  };
  for (const Case& c : cases) {
    SampleTree tree;
    const std::string users_before = tree.Read(kUsers);
    tree.Write("Users.Bak", older_copy);
    const std::string comspec = c.setup(tree);
    std::vector<std::string> archives_before;
    for (const char* archive : kArchives) {
      // COMSPEC's program is to replace it; the built-in keeps it unless
      // it is a real archive (the file-size case).
      if (!comspec.empty()) tree.Write(archive, older_archive);
      archives_before.push_back(std::filesystem::is_directory(tree.Path(archive))
                                    ? std::string("a directory")
                                    : tree.Read(archive));
    }
    const std::string log_before = tree.Read(kLog);
    const std::vector<Line> lines = c.lines(tree, comspec);

    RunResult run = tree.RunWith(comspec, c.file_size_limit);

    SCOPED_TRACE(c.what);
    ExpectRun(tree, run, lines, c.ranked, users_before, control, log_before);
    // The built-in copy replaces Users.Bak; a failed one by COMSPEC's
    // program leaves it as it was, as the program leaves the archives.
    EXPECT_TRUE(SameBytes(tree.Read("Users.Bak"), c.ranked ? users_before : older_copy)) << c.what;
    for (size_t i = 0; i < std::size(kArchives); ++i) {
      const char* archive = kArchives[i];
      const bool failed = run.err.find(std::string(archive) + " not written") != std::string::npos;
      if (!comspec.empty() || failed) {
        const std::string now = std::filesystem::is_directory(tree.Path(archive))
                                    ? std::string("a directory")
                                    : tree.Read(archive);
        EXPECT_TRUE(SameBytes(now, archives_before[i])) << archive;
      } else {
        EXPECT_TRUE(std::filesystem::is_regular_file(tree.Path(archive))) << archive;
      }
    }
  }
}

// A Back.log that cannot take a report (a file-size limit, a full disk, a
// failing disk): each report lost gets its line, Back.log stays byte for
// byte as it was, the archives are still written, and the run ends with
// the write error instead of 0.
TEST(FailedWorkE2eTest, AReportThatBackLogCannotTakeIsNeverLostInSilence) {
  const bool have_strace = std::filesystem::exists("/usr/bin/strace");
  struct Case {
    const char* what;
    const char* cause;
    bool traced;
  };
  const Case cases[] = {
      {"file-size limit", "File too large", false},
      {"disk full", "No space left on device", true},
      {"input/output error", "Input/output error", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.traced && !have_strace) {
      ADD_FAILURE() << "needs strace (package strace)";
      continue;
    }
    SampleTree tree;
    std::string earlier;
    while (earlier.size() < 64 * 1024) earlier += "  Adding: OLDER.DAT (10 bytes)\r\n";
    tree.Write("Back.log", earlier);
    const std::vector<std::string> args = {"-BK", "BULL1", "C:\\RG\\"};
    RunResult run;
    if (!c.traced) {
      std::vector<std::string> limited = {"--fsize=" + std::to_string(earlier.size() + 10),
                                          VESTRAN_BIN};
      limited.insert(limited.end(), args.begin(), args.end());
      run = tree.Run("/usr/bin/prlimit", limited);
    } else {
      const std::string error = std::string(c.cause) == "Input/output error" ? "EIO" : "ENOSPC";
      const char* asan = std::getenv("ASAN_OPTIONS");
      std::vector<std::string> traced = {"-qq",      "-f",
                                         "-o",       "/dev/null",
                                         "-P",       tree.Path("Back.log"),
                                         "-e",       "trace=write,pwrite64",
                                         "-e",       "inject=write,pwrite64:error=" + error,
                                         VESTRAN_BIN};
      traced.insert(traced.end(), args.begin(), args.end());
      run = tree.Run("/usr/bin/strace", traced,
                     {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}});
    }
    EXPECT_EQ(run.status, 101) << run.err;
    std::string expected;
    for (const char* archive : kArchives) {
      expected += std::string("vestran: report of ") + archive +
                  " not written: " + tree.Path("Back.log") +
                  ": error 101 at write Back.log: " + c.cause + "; Back.log left as it was\n";
      EXPECT_TRUE(std::filesystem::is_regular_file(tree.Path(archive))) << archive;
    }
    EXPECT_EQ(run.err, expected);
    EXPECT_TRUE(SameBytes(tree.Read("Back.log"), earlier));
  }
}

}  // namespace
}  // namespace vestran::e2e
