// The nightly backup (-BK) with the built-in archiver over nights that
// change little: entries kept as they are, archives left alone when nothing
// changed, the files deflated on several threads with the same result as
// on one, a run killed while it compresses, and files swapped for others
// while they are read.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/test_bytes.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/zip_files.h"

namespace vestran::e2e {
namespace {

const char* const kArchives[] = {"KORVDATA.ZAR", "KORVLOGS.ZAR", "KORVMSGS.ZAR"};

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(d);
  }
  return names;
}

// The report of one archive in Back.log: from its "Vestran Pkzip" line to
// the next one.
std::string ReportOf(const std::string& log, const std::string& archive) {
  const size_t start = log.rfind("Vestran Pkzip: " + archive);
  if (start == std::string::npos) return "";
  const size_t end = log.find("Vestran Pkzip: ", start + 1);
  return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class BackupNightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStandardBbs(tree_);
    tree_.Write("C:\\RG\\MSGS\\GENERAL.MSG", MailText(1500000, 1));
    tree_.Write("C:\\RG\\MSGS\\GENERAL.HDR", Noise(2500000, 2));
    tree_.Write("C:\\RG\\MSGS\\LOCAL.MSG", MailText(100000, 3));
    tree_.Write("C:\\RG\\MSGS\\EMPTY.MSG", "");
    // A time well in the past, so that the next change shows at once.
    for (const char* name : {"GENERAL.MSG", "GENERAL.HDR", "LOCAL.MSG", "EMPTY.MSG"}) {
      const std::string path = tree_.Path(std::string("C:\\RG\\MSGS\\") + name);
      const struct timespec times[2] = {{800000000, 0}, {800000000, 0}};
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }

  RunResult Backup(const std::map<std::string, std::string>& env = {}) {
    RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"}, env);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* archive : kArchives) ReadZipEntries(tree_.Path(archive));
    return run;
  }

  Tree tree_;
};

// The second night keeps what did not change, and an archive of which
// nothing changed is the same file as before; one changed file is
// deflated again and the others' entries are copied as they were.
TEST_F(BackupNightsTest, UnchangedFilesAreKeptAndTheirArchiveLeftAsItWas) {
  Backup();
  const struct stat first = StatOf(tree_.Path("KORVMSGS.ZAR"));
  const std::string first_bytes = tree_.Read("KORVMSGS.ZAR");
  EXPECT_EQ(ReportOf(tree_.Read("Back.log"), "KORVMSGS.ZAR"),
            "Vestran Pkzip: KORVMSGS.ZAR <- C:\\RG\\MSGS\\*.*\r\n"
            "  Adding: EMPTY.MSG (0 bytes)\r\n"
            "  Adding: GENERAL.HDR (2500000 bytes)\r\n"
            "  Adding: GENERAL.MSG (1500000 bytes)\r\n"
            "  Adding: LOCAL.MSG (100000 bytes)\r\n"
            "  4 files added to KORVMSGS.ZAR\r\n");

  Backup();
  EXPECT_EQ(ReportOf(tree_.Read("Back.log"), "KORVMSGS.ZAR"),
            "Vestran Pkzip: KORVMSGS.ZAR <- C:\\RG\\MSGS\\*.*\r\n"
            "  Keeping: EMPTY.MSG (0 bytes)\r\n"
            "  Keeping: GENERAL.HDR (2500000 bytes)\r\n"
            "  Keeping: GENERAL.MSG (1500000 bytes)\r\n"
            "  Keeping: LOCAL.MSG (100000 bytes)\r\n"
            "  0 files added to KORVMSGS.ZAR, 4 kept as they were\r\n");
  const struct stat second = StatOf(tree_.Path("KORVMSGS.ZAR"));
  EXPECT_EQ(second.st_ino, first.st_ino);
  EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
  EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
  EXPECT_TRUE(tree_.Read("KORVMSGS.ZAR") == first_bytes);
  // The sysop log got a line: its archive is written again.
  EXPECT_NE(ReportOf(tree_.Read("Back.log"), "KORVLOGS.ZAR").find("  Updating: Sysop.log"),
            std::string::npos);

  // A message appended: that file alone is deflated again.
  const std::string general = MailText(1500000, 1) + "Msg #2\r\nFrom: Sysop\r\n";
  tree_.Write("C:\\RG\\MSGS\\GENERAL.MSG", general);
  Backup();
  EXPECT_EQ(ReportOf(tree_.Read("Back.log"), "KORVMSGS.ZAR"),
            "Vestran Pkzip: KORVMSGS.ZAR <- C:\\RG\\MSGS\\*.*\r\n"
            "  Keeping: EMPTY.MSG (0 bytes)\r\n"
            "  Keeping: GENERAL.HDR (2500000 bytes)\r\n"
            "  Updating: GENERAL.MSG (" +
                std::to_string(general.size()) +
                " bytes)\r\n"
                "  Keeping: LOCAL.MSG (100000 bytes)\r\n"
                "  1 file added to KORVMSGS.ZAR, 3 kept as they were\r\n");
  EXPECT_NE(StatOf(tree_.Path("KORVMSGS.ZAR")).st_ino, first.st_ino);
  EXPECT_EQ(Names(tree_.work()), (std::set<std::string>{"Back.log", "KORVDATA.ZAR", "KORVLOGS.ZAR",
                                                        "KORVMSGS.ZAR", "Vestran.tpl"}));
}

// One thread or as many as the machine has: the same archives, byte for
// byte.  A value of VESTRAN_THREADS that is no number is one line on
// standard error, and the backup is made all the same.
TEST_F(BackupNightsTest, ThreadCountChangesNothingInTheArchives) {
  Backup({{"VESTRAN_THREADS", "1"}});
  std::vector<std::string> one;
  for (const char* archive : kArchives) {
    one.push_back(tree_.Read(archive));
    tree_.Remove(archive);
  }
  // The sysop log has a line more now: its archive differs by it.
  const std::string logs_before = tree_.Read("C:\\RG\\LOGS\\Sysop.log");
  RunResult run = Backup({{"VESTRAN_THREADS", "many"}});
  cpu_set_t cpus;
  ASSERT_EQ(::sched_getaffinity(0, sizeof cpus, &cpus), 0);
  const int cores = CPU_COUNT(&cpus);
  EXPECT_EQ(run.err, "vestran: VESTRAN_THREADS=many: not a positive whole number; " +
                         std::to_string(cores) + (cores == 1 ? " thread" : " threads") + " used\n");
  EXPECT_TRUE(tree_.Read("KORVDATA.ZAR") == one[0]);
  EXPECT_TRUE(tree_.Read("KORVMSGS.ZAR") == one[2]);
  for (const char* archive : kArchives) tree_.Remove(archive);
  run = Backup({{"VESTRAN_THREADS", "64"}});
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(tree_.Read("KORVDATA.ZAR") == one[0]);
  EXPECT_TRUE(tree_.Read("KORVMSGS.ZAR") == one[2]);
  EXPECT_NE(logs_before, "");
}

// Whether the process has a file of `dir` open (a message file that it
// reads to compress), and how many threads it runs.
bool ReadsFrom(pid_t pid, const std::string& dir) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  for (const std::string& fd : Names(fds)) {
    char target[4096];
    const ssize_t n = ::readlink((fds + fd).c_str(), target, sizeof target);
    if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind(dir + "/", 0) == 0) {
      return true;
    }
  }
  return false;
}

int ThreadsOf(pid_t pid) {
  return static_cast<int>(Names("/proc/" + std::to_string(pid) + "/task").size());
}

// Killed while its threads compress, the run leaves last night's archive
// whole and nothing of its own behind (where the file system allows
// unnamed files; else only files of its prefix, which the next run
// removes).
TEST_F(BackupNightsTest, KillDuringCompressionLeavesLastNightsArchive) {
  for (int k = 0; k < 8; ++k) {
    tree_.Write("C:\\RG\\MSGS\\AREA" + std::to_string(k) + ".MSG",
                MailText(2000000, static_cast<uint32_t>(10 + k)));
  }
  Backup();
  std::vector<std::string> last_night;
  for (const char* archive : kArchives) last_night.push_back(tree_.Read(archive));
  const std::set<std::string> before = Names(tree_.work());
  const std::string messages = tree_.Path("C:\\RG\\MSGS\\EMPTY.MSG");
  const std::string message_dir = messages.substr(0, messages.rfind('/'));
  for (int k = 0; k < 8; ++k) {
    tree_.Write("C:\\RG\\MSGS\\AREA" + std::to_string(k) + ".MSG",
                MailText(2000000, static_cast<uint32_t>(20 + k)));
  }
  for (const int delay_ms : {0, 20, 100}) {
    SCOPED_TRACE(delay_ms);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(tree_.work().c_str()) != 0) ::_exit(127);
      ::setenv("VESTRAN_DRIVE_C", tree_.drive_c().c_str(), 1);
      ::setenv("VESTRAN_THREADS", "4", 1);
      ::unsetenv("COMSPEC");
      ::unsetenv("VESTRAN_SCREEN_DUMP");
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(VESTRAN_BIN, VESTRAN_BIN, "-BK", "BULL1", "C:\\RG\\", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Once it reads the message files on more than one thread, they are
    // being compressed.
    bool compressing = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up) {
      if (ThreadsOf(pid) > 1 && ReadsFrom(pid, message_dir)) {
        compressing = true;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(compressing) << "the run ended before it compressed";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The archives before it are done (the sysop log's, with the run's
    // line, is new); the one being made is last night's.
    EXPECT_TRUE(tree_.Read("KORVDATA.ZAR") == last_night[0]);
    EXPECT_TRUE(tree_.Read("KORVMSGS.ZAR") == last_night[2]);
    for (const char* archive : kArchives) ReadZipEntries(tree_.Path(archive));
    for (const std::string& name : Names(tree_.work())) {
      if (before.count(name) == 0) {
        EXPECT_EQ(name.rfind(".vestran-tmp-", 0), 0u) << name;
      }
    }
  }
  // The next night makes it whole, and leaves nothing else.
  Backup();
  EXPECT_EQ(Names(tree_.work()), before);
  EXPECT_NE(ReportOf(tree_.Read("Back.log"), "KORVMSGS.ZAR").find("  Updating: AREA7.MSG"),
            std::string::npos);
}

// Writes `bytes` as a new file at `path`, whole, with a descriptor that
// the programs started meanwhile do not inherit.
void WriteWhole(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The BBS and the mailer rename new copies over their message files, take
// them away and put them back, while the backup reads them; a FIFO and
// (as root) another account's link take a file's place for a moment.  No
// night fails: every archive is written, a file that changed while it was
// read is left out with a line in Back.log and one on standard error, and
// no archive holds anything but whole copies of the files, never a link's
// target.
TEST_F(BackupNightsTest, FilesSwappedWhileReadAreLeftOutAndNoNightFails) {
  const bool can_plant = ::geteuid() == 0;
  const std::string secret = tree_.root() + "/secret";
  WriteWhole(secret, "not for the archive");
  const std::string dir = tree_.Path("C:\\RG\\MSGS\\");  // with its closing "/"
  // Two whole copies of each file, of two blocks or of one, the first in
  // place when the nights begin.
  const std::map<std::string, std::vector<std::string>> copies = {
      {"GENERAL.HDR", {Noise(1200000, 31), Noise(1100000, 32)}},
      {"GENERAL.MSG", {Noise(1100000, 33), MailText(150000, 34)}},
      {"LOCAL.MSG", {MailText(40000, 35), MailText(30000, 36)}},
  };
  for (const auto& [name, bytes] : copies) WriteWhole(dir + name, bytes[0]);
  // Stopped and joined however the test ends.
  std::jthread racer([&](std::stop_token stop) {
    const std::string scratch = tree_.root() + "/swap";
    for (size_t k = 0; !stop.stop_requested(); ++k) {
      auto named = copies.begin();
      std::advance(named, static_cast<long>(k % copies.size()));
      const std::string file = dir + named->first;
      const std::string& bytes = named->second[(k / copies.size()) % 2];
      switch ((k / copies.size()) % (can_plant ? 4 : 3)) {
        case 0:  // a new copy renamed over it
          break;
        case 1:  // taken away for a moment
          ::unlink(file.c_str());
          break;
        case 2:  // a FIFO in its place for a moment
          if (::mkfifo(scratch.c_str(), 0644) == 0) ::rename(scratch.c_str(), file.c_str());
          break;
        case 3:  // another account's link in its place for a moment
          if (::symlink(secret.c_str(), scratch.c_str()) == 0 &&
              ::lchown(scratch.c_str(), 65534, 65534) == 0) {
            ::rename(scratch.c_str(), file.c_str());
          }
          break;
      }
      ::unlink(scratch.c_str());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      WriteWhole(scratch, bytes);
      ::rename(scratch.c_str(), file.c_str());
    }
  });

  // Whether `text` is "NAME: WHY" for a file of `copies`, with a cause of
  // a file that changed (or a link planted before the listing), and the
  // note that the archive keeps the file's older copy, or not.
  const passwd* nobody = ::getpwuid(65534);
  const std::set<std::string> causes = {
      "gone while it was read",
      "replaced by another file while it was read",
      "no longer a regular file while it was read (now a symbolic link)",
      "no longer a regular file while it was read (now a FIFO)",
      "a symbolic link owned by " +
          (nobody != nullptr ? std::string(nobody->pw_name) + " (uid 65534)" : "uid 65534") +
          "; only links made by you or by the directory's owner are followed",
  };
  auto names_a_change = [&](const std::string& text) {
    const size_t colon = text.find(": ");
    if (colon == std::string::npos || copies.count(text.substr(0, colon)) == 0) return false;
    std::string cause = text.substr(colon + 2);
    const std::string kept = "; KORVMSGS.ZAR keeps its older copy";
    if (cause.size() > kept.size() && cause.ends_with(kept))
      cause.resize(cause.size() - kept.size());
    return causes.count(cause) == 1;
  };
  int nights = 0;
  int left_out = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    ++nights;
    SCOPED_TRACE(nights);
    RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = ReportOf(tree_.Read("Back.log"), "KORVMSGS.ZAR");
    ASSERT_EQ(report.find("Error"), std::string::npos) << report;
    std::istringstream lines(report), errors(run.err);
    int reported = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::string start = "  Left out: ";
      if (line.rfind(start, 0) != 0) continue;
      ++reported;
      line.pop_back();  // the CR
      EXPECT_TRUE(names_a_change(line.substr(start.size()))) << line;
    }
    int told = 0;
    const std::string error_start = "vestran: left out of KORVMSGS.ZAR: " + dir;
    for (std::string line; std::getline(errors, line); ++told) {
      EXPECT_TRUE(line.rfind(error_start, 0) == 0 &&
                  names_a_change(line.substr(error_start.size())))
          << line;
    }
    EXPECT_EQ(told, reported) << run.err << report;
    left_out += reported;
    for (const auto& [name, bytes] : ReadZipEntries(tree_.Path("KORVMSGS.ZAR"))) {
      if (copies.count(name) == 0) continue;
      const std::vector<std::string>& whole = copies.at(name);
      EXPECT_TRUE(bytes == whole[0] || bytes == whole[1])
          << name << " holds " << bytes.size() << " bytes of no copy";
    }
  }
  RecordProperty("nights", nights);
  RecordProperty("left_out", left_out);
  EXPECT_GT(left_out, 0) << "in " << nights << " nights, no file changed while it was read";
}

}  // namespace
}  // namespace vestran::e2e
