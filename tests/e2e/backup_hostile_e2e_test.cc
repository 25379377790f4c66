// The nightly backup (-BK) with the built-in archiver, over folders that
// someone else can write into: links they planted, names no DOS program
// could hold, and files the archive must not make readable to others.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/testing/zip_files.h"

namespace vestran::e2e {
namespace {

const std::string kUsers = "C:\\RG\\DATA\\Users.dat";

// The report of one archive in Back.log: from its "Vestran Pkzip" line to
// the next one.
std::string ReportOf(const std::string& log, const std::string& archive) {
  const size_t start = log.find("Vestran Pkzip: " + archive);
  if (start == std::string::npos) return "";
  const size_t end = log.find("Vestran Pkzip: ", start + 1);
  return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string OwnerName(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  return (entry != nullptr ? std::string(entry->pw_name) + " (" : "(") + "uid " +
         std::to_string(uid) + ")";
}

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// The run's files get the modes a cron job's umask gives.
class BackupHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another account";
    old_umask_ = ::umask(022);
    WriteStandardBbs(tree_);
  }
  void TearDown() override {
    if (::geteuid() == 0) ::umask(old_umask_);
  }

  Tree tree_;
  mode_t old_umask_ = 0;
};

// A link in an archived folder that another account made is left out,
// reported in Back.log and on standard error, and the run goes on; the
// same link made by the sysop (the running user) is followed.
TEST_F(BackupHostileTest, PlantedLinksAreLeftOutAndTheSysopsFollowed) {
  const std::string outside = tree_.root() + "/outside";
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  const std::string secret = outside + "/shadow";
  const std::string secret_bytes = "root:$6$secret:19000:0:99999:7:::\n";
  tree_.Write("C:\\RG\\MSGS\\LOCAL.MSG", "hello");
  struct Case {
    const char* folder;  // the archived folder under C:\RG
    const char* archive;
    uid_t owner;  // of the link
    bool followed;
  };
  const Case cases[] = {
      {"DATA", "KORVDATA.ZAR", 65534, false}, {"LOGS", "KORVLOGS.ZAR", 65534, false},
      {"MSGS", "KORVMSGS.ZAR", 65534, false}, {"DATA", "KORVDATA.ZAR", 0, true},
      {"LOGS", "KORVLOGS.ZAR", 0, true},      {"MSGS", "KORVMSGS.ZAR", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.followed ? ", the sysop's link" : ", planted"));
    std::ofstream(secret, std::ios::binary | std::ios::trunc) << secret_bytes;
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    for (const char* name : {"KORVDATA.ZAR", "KORVLOGS.ZAR", "KORVMSGS.ZAR", "Back.log"}) {
      if (tree_.Exists(name)) tree_.Remove(name);
    }
    const std::string link = tree_.Path(std::string("C:\\RG\\") + c.folder + "\\GENERAL.MSG");
    ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);

    RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
    ::unlink(link.c_str());

    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> entries = ReadZipEntries(tree_.Path(c.archive));
    const std::string report = ReportOf(tree_.Read("Back.log"), c.archive);
    const std::string cause = "a symbolic link owned by " + OwnerName(c.owner) +
                              "; only links made by you or by the directory's owner are followed";
    if (c.followed) {
      EXPECT_EQ(entries["GENERAL.MSG"], secret_bytes);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(report.find("Left out"), std::string::npos) << report;
      // It holds a file of mode 0600: so is the archive.
      EXPECT_EQ(StatOf(tree_.Path(c.archive)).st_mode & 07777, 0600u);
    } else {
      EXPECT_EQ(entries.count("GENERAL.MSG"), 0u);
      EXPECT_NE(report.find("  Left out: GENERAL.MSG: " + cause + "\r\n"), std::string::npos)
          << report;
      EXPECT_EQ(run.err, "vestran: left out of " + std::string(c.archive) + ": " + link + ": " +
                             cause + "\n");
    }
    EXPECT_EQ(tree_.Read("Back.log").find("Error"), std::string::npos);
    // The target is only ever read.
    std::ifstream in(secret, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), secret_bytes);
    EXPECT_EQ(StatOf(secret).st_mode & 07777, 0600u);
  }
}

// The archive's own name may be a link.  One the sysop made is followed:
// the new archive is written where it points, from the older one there, and
// the link stays a link.  One another account planted is neither read as
// last night's archive (it could name an archive the account cannot read)
// nor replaced: that archive is not written, and the sysop hears why.
TEST_F(BackupHostileTest, ArchiveNameThatIsALinkIsFollowedOnlyWhenTheSysopsOwn) {
  const std::string outside = tree_.root() + "/outside";
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  const std::string target = outside + "/KORVDATA.ZAR";
  const std::string link = tree_.work() + "/KORVDATA.ZAR";
  for (const uid_t owner : {uid_t{0}, uid_t{65534}}) {
    SCOPED_TRACE(owner == 0 ? "the sysop's link" : "a planted link");
    WriteZip(target, {{"OLD.TXT", "last month's"}});
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const std::string before = [&] {
      std::ifstream in(target, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (const char* name : {"KORVDATA.ZAR", "KORVLOGS.ZAR", "KORVMSGS.ZAR", "Back.log"}) {
      ::unlink(tree_.Path(name).c_str());
    }
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);

    RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});

    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is still a link";
    char points_at[4096] = {};
    ASSERT_GT(::readlink(link.c_str(), points_at, sizeof points_at - 1), 0);
    EXPECT_EQ(std::string(points_at), target);
    EXPECT_TRUE(tree_.Exists("KORVLOGS.ZAR")) << "the other archives are made";
    const std::map<std::string, std::string> entries = ReadZipEntries(target);
    if (owner == 0) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(entries.at("OLD.TXT"), "last month's");
      EXPECT_EQ(entries.count("History.Dat"), 1u) << "the data folder's files are added";
    } else {
      EXPECT_EQ(run.status, 73) << run.err;
      const std::string cause =
          "a symbolic link owned by " + OwnerName(owner) + ", in a directory owned by root";
      EXPECT_NE(run.err.find("vestran: will not read through a link another account made: " + link +
                             ": " + cause + "; remove it or make it yours\n"),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("vestran: KORVDATA.ZAR not written: "), std::string::npos) << run.err;
      std::ifstream in(target, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before)
          << "the planted link's target is not touched";
      EXPECT_NE(ReportOf(tree_.Read("Back.log"), "KORVDATA.ZAR").find("  Error 5 at open "),
                std::string::npos);
    }
    ::unlink(link.c_str());
  }
}

// An archive is no more readable than the files it holds, and one that
// replaces an older one keeps that one's owner and group.  (A run as root
// refuses an older archive of another owner's: root_directories_e2e_test.cc.)
TEST_F(BackupHostileTest, ArchiveModesFollowTheFilesTheyHold) {
  struct Case {
    const char* what;
    mode_t users;  // the user file's mode
    mode_t older;  // the older KORVDATA.ZAR's mode; 0 for none
    uid_t older_owner;
    gid_t older_group;
    mode_t expected;
  };
  const Case cases[] = {
      {"new, over a user file of 0600", 0600, 0, 0, 0, 0600},
      {"new, over a user file of 0640", 0640, 0, 0, 0, 0640},
      {"new, all readable", 0644, 0, 0, 0, 0644},
      {"replaced, another group, over 0600", 0600, 0644, 0, 65534, 0600},
      {"replaced, another group, over 0644", 0644, 0640, 0, 65534, 0640},
      {"replaced 0660, over 0644", 0644, 0660, 0, 0, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = tree_.Path("KORVDATA.ZAR");
    if (tree_.Exists("KORVDATA.ZAR")) tree_.Remove("KORVDATA.ZAR");
    tree_.Write(kUsers, "names, addresses and passwords");
    ASSERT_EQ(::chmod(tree_.Path(kUsers).c_str(), c.users), 0);
    if (c.older != 0) {
      WriteZip(archive, {{"OLD.TXT", "kept"}});
      ASSERT_EQ(::chown(archive.c_str(), c.older_owner, c.older_group), 0);
      ASSERT_EQ(::chmod(archive.c_str(), c.older), 0);
    }

    RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    struct stat st = StatOf(archive);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(st.st_uid, c.older != 0 ? c.older_owner : 0u);
    EXPECT_EQ(st.st_gid, c.older != 0 ? c.older_group : 0u);
    std::map<std::string, std::string> entries = ReadZipEntries(archive);
    EXPECT_EQ(entries["Users.dat"], "names, addresses and passwords");
    EXPECT_EQ(entries.count("OLD.TXT"), c.older != 0 ? 1u : 0u);
    // The other archives hold nothing that others may not read.
    EXPECT_EQ(StatOf(tree_.Path("KORVLOGS.ZAR")).st_mode & 07777, 0644u);
  }
}

// Names that no DOS program could have written stay out of the archive and
// are named in Back.log with their control bytes spelled out; such an
// entry of an older archive is removed from it.
TEST_F(BackupHostileTest, NamesDosCannotHoldStayOutOfArchiveAndLog) {
  struct Name {
    std::string name;    // as Linux or the older archive holds it
    std::string in_log;  // as Back.log names it; empty for a name kept
  };
  const Name files[] = {
      {"\x1B[2J\x1B]0;owned\x07.DAT", "\\x1B[2J\\x1B]0;owned\\x07.DAT"},
      {"..\\..\\AUTOEXEC.BAT", "..\\..\\AUTOEXEC.BAT"},
      {"C:CONFIG.SYS", "C:CONFIG.SYS"},
      {"line\r\nbreak.DAT", "line\\x0D\\x0Abreak.DAT"},
      {"A long name, kept.data", ""},
  };
  const Name older[] = {
      {"..", ".."},
      {"../../AUTOEXEC.BAT", "../../AUTOEXEC.BAT"},
      {"..\\EVIL.BAT", "..\\EVIL.BAT"},
      {"BELL\x07.TXT", "BELL\\x07.TXT"},
      {"OLD.TXT", ""},
  };
  for (const Name& file : files) {
    tree_.Write("C:\\RG\\DATA\\x", "bytes");  // then renamed: the name as it stands
    ASSERT_EQ(::rename(tree_.Path("C:\\RG\\DATA\\x").c_str(),
                       (tree_.drive_c() + "/RG/DATA/" + file.name).c_str()),
              0)
        << file.in_log;
  }
  std::vector<std::pair<std::string, std::string>> last_night;
  for (const Name& entry : older) last_night.push_back({entry.name, "old"});
  WriteZip(tree_.Path("KORVDATA.ZAR"), last_night);
  const std::string history = tree_.Read("C:\\RG\\DATA\\History.Dat");

  RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(
      ReadZipEntries(tree_.Path("KORVDATA.ZAR")),
      (std::map<std::string, std::string>{
          {"A long name, kept.data", "bytes"}, {"History.Dat", history}, {"OLD.TXT", "old"}}));
  const std::string bad = "a name that DOS cannot hold";
  std::string expected =
      "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n"
      "  Adding: A long name, kept.data (5 bytes)\r\n"
      "  Adding: History.Dat (" +
      std::to_string(history.size()) + " bytes)\r\n";
  for (const Name& entry : older) {
    if (!entry.in_log.empty()) {
      expected += "  Left out: " + entry.in_log + ": " + bad + "; removed from KORVDATA.ZAR\r\n";
    }
  }
  // The files in the order of their names, as Linux holds them.
  for (const char* in_log : {"\\x1B[2J\\x1B]0;owned\\x07.DAT", "..\\..\\AUTOEXEC.BAT",
                             "C:CONFIG.SYS", "line\\x0D\\x0Abreak.DAT"}) {
    expected += std::string("  Left out: ") + in_log + ": " + bad + "\r\n";
  }
  expected += "  2 files added to KORVDATA.ZAR\r\n";
  const std::string log = tree_.Read("Back.log");
  EXPECT_EQ(ReportOf(log, "KORVDATA.ZAR"), expected);
  for (char c : log) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 || c == '\r' || c == '\n') << static_cast<int>(byte);
  }
}

}  // namespace
}  // namespace vestran::e2e
