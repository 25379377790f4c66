#include "archive/zip_archiver.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "archive/worker_threads.h"
#include "archive/zip_directory.h"
#include "fixtures/test_bytes.h"
#include "system/error.h"
#include "tests/testing/error_probes.h"
#include "tests/testing/scratch_dir.h"
#include "tests/testing/zip_files.h"

namespace vestran {
namespace {

// A scratch folder mapped as drive C, with a data folder to archive; the
// archives are written into the folder itself.
class ZipArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("VESTRAN_DRIVE_C", root_.path());
    ASSERT_EQ(::mkdir(root_.Path("DATA").c_str(), 0755), 0);
  }

  // The entries of an archive: name -> contents.
  std::map<std::string, std::string> ReadArchive(const std::string& rel) const {
    return ReadZipEntries(root_.Path(rel));
  }
  mode_t ModeOf(const std::string& rel) const {
    struct stat st;
    return ::stat(root_.Path(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  struct stat StatOf(const std::string& rel) const {
    struct stat st = {};
    EXPECT_EQ(::stat(root_.Path(rel).c_str(), &st), 0) << rel;
    return st;
  }
  // The names of an archive's entries as stored, in their order.
  std::vector<std::string> StoredNames(const std::string& rel) const {
    std::vector<std::string> names;
    int error = 0;
    zip_t* zip = zip_open(root_.Path(rel).c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) {
      ADD_FAILURE() << "cannot open " << rel << ": " << error;
      return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
      names.push_back(zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    }
    zip_close(zip);
    return names;
  }
  // An archive of the entries, each name stored as it stands (code page
  // 437, no UTF-8 flag), as a DOS zip or a hostile one writes it.
  void WriteArchive(const std::string& rel,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    WriteZip(root_.Path(rel), entries);
  }

  ScratchDir root_{"zip"};
  MapEnvironment env_;
  PosixFileSystem fs_{env_};
  ZipArchiver archiver_{fs_, env_, ".vestran-tmp-"};
};

TEST_F(ZipArchiverTest, NewArchiveThenOneEntryReplacedAndTheOthersKept) {
  root_.Write("DATA/Users.dat", "users v1");
  root_.Write("DATA/History.Dat", "history");
  const mode_t mask = ::umask(022);
  std::vector<ArchivedFile> added =
      archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*").added;
  ::umask(mask);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].name, "History.Dat");
  EXPECT_FALSE(added[0].replaced);
  EXPECT_EQ(
      ReadArchive("KORVDATA.ZAR"),
      (std::map<std::string, std::string>{{"History.Dat", "history"}, {"Users.dat", "users v1"}}));
  // A new archive gets the mode a plain create gives it.
  EXPECT_EQ(ModeOf("KORVDATA.ZAR"), 0644u);
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));

  // An archive that is replaced keeps its mode.
  ASSERT_EQ(::chmod(root_.Path("KORVDATA.ZAR").c_str(), 0600), 0);
  ::unlink(root_.Path("DATA/History.Dat").c_str());
  root_.Write("DATA/USERS.DAT", "users v2");
  ::unlink(root_.Path("DATA/Users.dat").c_str());
  added = archiver_.AddMatching("C:\\korvdata.zar", "C:\\DATA\\*.*").added;
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].name, "USERS.DAT");
  EXPECT_TRUE(added[0].replaced);
  EXPECT_EQ(
      ReadArchive("KORVDATA.ZAR"),
      (std::map<std::string, std::string>{{"History.Dat", "history"}, {"USERS.DAT", "users v2"}}));
  EXPECT_EQ(ModeOf("KORVDATA.ZAR"), 0600u);
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));
}

TEST_F(ZipArchiverTest, FailedWriteLeavesLastNightsArchiveAndNothingElse) {
  root_.Write("DATA/Users.dat", "users v1");
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  const std::string last_night = root_.Read("KORVDATA.ZAR");
  // Files that do not compress, so that the new archive outgrows the limit.
  const std::string noise = Noise(200000, 12345);
  root_.Write("DATA/Users.dat", noise);
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{150000}}) {
    EXPECT_EQ(ErrorUnderFileSizeLimit(
                  limit, [&] { archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*"); }),
              kDiskWriteError)
        << limit;
    EXPECT_EQ(root_.Read("KORVDATA.ZAR"), last_night) << limit;
    EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"})) << limit;
  }
  EXPECT_EQ(ErrorUnderFileSizeLimit(
                1 << 20, [&] { archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*"); }),
            0);
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR")["Users.dat"], noise);
}

TEST_F(ZipArchiverTest, WhatIsNoArchiveIsLeftAsItWas) {
  root_.Write("DATA/Users.dat", "users");
  // A directory in the archive's place is named as such.
  ::unlink(root_.Path("KORVDATA.ZAR").c_str());
  ASSERT_EQ(::mkdir(root_.Path("KORVDATA.ZAR").c_str(), 0755), 0);
  try {
    archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    ADD_FAILURE() << "a directory was taken for an archive";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kAccessDenied);
    EXPECT_EQ(e.where(), "open C:\\KORVDATA.ZAR: a directory stands where the archive belongs");
  }
  ::rmdir(root_.Path("KORVDATA.ZAR").c_str());
  // Nothing to add and no archive yet: none is made.
  EXPECT_TRUE(archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.NONE").added.empty());
  EXPECT_EQ(root_.Entries(), std::set<std::string>{"DATA"});
}

// The archive grants its group and others only what every file added
// grants them; a replaced archive starts from the older one's mode.
TEST_F(ZipArchiverTest, ArchiveIsNoMoreReadableThanWhatItHolds) {
  struct Case {
    const char* what;
    std::vector<mode_t> files;
    mode_t older;  // the older archive's mode; 0 for none
    mode_t umask;
    mode_t expected;
  };
  const Case cases[] = {
      {"new, all readable", {0644, 0644}, 0, 022, 0644},
      {"new, a user file of 0600", {0644, 0600}, 0, 022, 0600},
      {"new, one not for others", {0640, 0644}, 0, 022, 0640},
      {"new, umask 0, all writable", {0666, 0666}, 0, 0, 0666},
      {"new, umask 0, one only readable", {0666, 0644}, 0, 0, 0644},
      {"new, umask 077", {0644}, 0, 077, 0600},
      {"replaced 0644 over 0600", {0600}, 0644, 022, 0600},
      {"replaced 0664 over 0644", {0644, 0664}, 0664, 022, 0644},
      {"replaced 0600 over 0644", {0644}, 0600, 022, 0600},
      {"replaced 0640 over 0604", {0604}, 0640, 022, 0600},
      {"replaced 0666 under umask 077", {0666}, 0666, 077, 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.Remove("DATA");
    ASSERT_EQ(::mkdir(root_.Path("DATA").c_str(), 0755), 0);
    ::unlink(root_.Path("KORVDATA.ZAR").c_str());
    for (size_t k = 0; k < c.files.size(); ++k) {
      const std::string rel = "DATA/F" + std::to_string(k) + ".DAT";
      root_.Write(rel, "file " + std::to_string(k));
      ASSERT_EQ(::chmod(root_.Path(rel).c_str(), c.files[k]), 0);
    }
    if (c.older != 0) {
      WriteArchive("KORVDATA.ZAR", {{"OLD.TXT", "kept"}});
      ASSERT_EQ(::chmod(root_.Path("KORVDATA.ZAR").c_str(), c.older), 0);
    }
    const mode_t mask = ::umask(c.umask);
    archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    ::umask(mask);
    EXPECT_EQ(ModeOf("KORVDATA.ZAR"), c.expected);
    EXPECT_EQ(ReadArchive("KORVDATA.ZAR").size(), c.files.size() + (c.older != 0 ? 1 : 0));
    EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));
  }
}

// Each entry records its file's Unix mode, as libzip's own file source
// records it, so that an unzip on Linux gives the file back as it was.
TEST_F(ZipArchiverTest, EntriesKeepTheirFilesModes) {
  root_.Write("DATA/Users.dat", "users");
  root_.Write("DATA/Readme.txt", "read me");
  ASSERT_EQ(::chmod(root_.Path("DATA/Users.dat").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(root_.Path("DATA/Readme.txt").c_str(), 0444), 0);
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  int error = 0;
  zip_t* zip = zip_open(root_.Path("KORVDATA.ZAR").c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr);
  std::map<std::string, std::pair<int, uint32_t>> attributes;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_uint8_t system = 0;
    zip_uint32_t value = 0;
    ASSERT_EQ(
        zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &system, &value), 0);
    attributes[zip_get_name(zip, static_cast<zip_uint64_t>(i), 0)] = {system, value};
  }
  zip_close(zip);
  EXPECT_EQ(attributes, (std::map<std::string, std::pair<int, uint32_t>>{
                            {"Readme.txt", {ZIP_OPSYS_UNIX, ((S_IFREG | 0444u) << 16) | 1u}},
                            {"Users.dat", {ZIP_OPSYS_UNIX, (S_IFREG | 0600u) << 16}}}));
}

// Run as root, the new archive takes the older one's owner and group.
TEST_F(ZipArchiverTest, ReplacedArchiveKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  root_.Write("DATA/Users.dat", "users");
  ASSERT_EQ(::chmod(root_.Path("DATA/Users.dat").c_str(), 0640), 0);
  WriteArchive("KORVDATA.ZAR", {{"OLD.TXT", "kept"}});
  ASSERT_EQ(::chown(root_.Path("KORVDATA.ZAR").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(root_.Path("KORVDATA.ZAR").c_str(), 0664), 0);
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  struct stat st = StatOf("KORVDATA.ZAR");
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR").size(), 2u);
}

// An account that may not give the new archive the older one's group
// makes one that grants its group nothing: its own group could be anyone's.
TEST_F(ZipArchiverTest, ArchiveWhoseGroupCannotBeKeptGrantsItsGroupNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another account";
  ASSERT_EQ(::chmod(root_.path().c_str(), 0777), 0);
  root_.Write("DATA/Users.dat", "users");
  ASSERT_EQ(::chmod(root_.Path("DATA/Users.dat").c_str(), 0644), 0);
  WriteArchive("KORVDATA.ZAR", {{"OLD.TXT", "kept"}});
  ASSERT_EQ(::chmod(root_.Path("KORVDATA.ZAR").c_str(), 0664), 0);  // root's
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(250);
    }
    try {
      archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    } catch (const RunError& e) {
      code = e.code();
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat st = StatOf("KORVDATA.ZAR");
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

std::string OwnerName(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  return (entry != nullptr ? std::string(entry->pw_name) + " (" : "(") + "uid " +
         std::to_string(uid) + ")";
}

// A symbolic link is followed only when the running user (root here) or
// the directory's owner made it; another account's link is left out and
// reported, however harmless its target.
TEST_F(ZipArchiverTest, LinksOfOtherAccountsAreLeftOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links away";
  ASSERT_EQ(::mkdir(root_.Path("OUTSIDE").c_str(), 0700), 0);
  root_.Write("OUTSIDE/SECRET", "not for the archive");
  ASSERT_EQ(::chmod(root_.Path("OUTSIDE/SECRET").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(root_.Path("OUTSIDE/PIPE").c_str(), 0666), 0);
  struct Case {
    const char* what;
    uid_t directory_owner;
    uid_t link_owner;
    const char* target;
    bool followed;
  };
  const Case cases[] = {
      {"another account's link", 0, 65534, "SECRET", false},
      {"another account's link to a FIFO", 0, 65534, "PIPE", false},
      {"another account's link in its own directory", 65534, 65534, "SECRET", true},
      {"root's link", 0, 0, "SECRET", true},
      {"root's link in another account's directory", 65534, 0, "SECRET", true},
      {"another account's link in a third one's directory", 65533, 65534, "SECRET", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.Remove("DATA");
    ::unlink(root_.Path("KORVDATA.ZAR").c_str());
    ASSERT_EQ(::mkdir(root_.Path("DATA").c_str(), 0755), 0);
    root_.Write("DATA/Users.dat", "users");
    const std::string link = root_.Path("DATA/GENERAL.MSG");
    ASSERT_EQ(::symlink((root_.Path("OUTSIDE/") + c.target).c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(::chown(root_.Path("DATA").c_str(), c.directory_owner, c.directory_owner), 0);

    ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    std::map<std::string, std::string> entries = ReadArchive("KORVDATA.ZAR");
    EXPECT_EQ(entries["Users.dat"], "users");
    if (c.followed) {
      EXPECT_EQ(entries["GENERAL.MSG"], "not for the archive");
      EXPECT_TRUE(result.left_out.empty());
      // What it holds decides the archive's mode, wherever it lies.
      EXPECT_EQ(ModeOf("KORVDATA.ZAR") & 0077, 0u);
    } else {
      EXPECT_EQ(entries.count("GENERAL.MSG"), 0u);
      ASSERT_EQ(result.left_out.size(), 1u);
      const LeftOutEntry& out = result.left_out[0];
      EXPECT_EQ(out.reason, LeftOutEntry::Reason::kLinkOfAnotherOwner);
      EXPECT_EQ(out.name, "GENERAL.MSG");
      EXPECT_EQ(out.host, link);
      EXPECT_EQ(out.cause, "a symbolic link owned by " + OwnerName(c.link_owner));
      EXPECT_FALSE(out.removed);
    }
    EXPECT_EQ(root_.Read("OUTSIDE/SECRET"), "not for the archive");
  }
}

// A file left out keeps the older archive's entry of its name as it was,
// and says so; unless a file whose name differs only in case replaced that
// entry.
TEST_F(ZipArchiverTest, FileLeftOutKeepsItsOlderEntry) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links away";
  struct Case {
    const char* what;
    std::vector<std::string> files;  // regular files beside the planted link
    std::map<std::string, std::string> expected;
  };
  const Case cases[] = {
      {"alone", {}, {{"GENERAL.MSG", "last night's"}, {"OLD.TXT", "old"}}},
      {"beside a file of its name in another case",
       {"general.msg"},
       {{"general.msg", "tonight's"}, {"OLD.TXT", "old"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.Remove("DATA");
    ASSERT_EQ(::mkdir(root_.Path("DATA").c_str(), 0755), 0);
    WriteArchive("KORVDATA.ZAR", {{"GENERAL.MSG", "last night's"}, {"OLD.TXT", "old"}});
    for (const std::string& name : c.files) root_.Write("DATA/" + name, "tonight's");
    const std::string link = root_.Path("DATA/GENERAL.MSG");
    ASSERT_EQ(::symlink("/etc/shadow", link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);

    const ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");

    ASSERT_EQ(result.left_out.size(), 1u);
    EXPECT_EQ(result.left_out[0].name, "GENERAL.MSG");
    EXPECT_EQ(result.left_out[0].older_kept, c.files.empty());
    EXPECT_EQ(ReadArchive("KORVDATA.ZAR"), c.expected);
  }
}

// The hook for the kept nights runs once the new archive is whole, while
// the older one is still in place, and not on a night that changes nothing.
TEST_F(ZipArchiverTest, TheHookBeforeReplacingRunsOnlyWhenTheArchiveIsReplaced) {
  root_.Write("DATA/ONE.DAT", "one");
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  int runs = 0;
  std::string seen;
  archiver_.BeforeReplacingNext([&] {
    ++runs;
    seen = root_.Read("KORVDATA.ZAR");
  });
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  EXPECT_EQ(runs, 0);  // nothing changed, and the hook is spent
  root_.Write("DATA/TWO.DAT", "two");
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  EXPECT_EQ(runs, 0);
  archiver_.BeforeReplacingNext([&] {
    ++runs;
    seen = root_.Read("KORVDATA.ZAR");
  });
  root_.Write("DATA/THREE.DAT", "three");
  const std::string before = root_.Read("KORVDATA.ZAR");
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(seen == before);
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR").size(), 3u);
}

// Two new files whose names differ only in case make one entry, as a DOS
// program would see one file: the later in byte order, under its spelling.
TEST_F(ZipArchiverTest, NewFilesOfOneNameInTwoCasesMakeOneEntry) {
  root_.Write("DATA/ECHO.MSG", "upper");
  root_.Write("DATA/echo.msg", "lower");
  root_.Write("DATA/OTHER.MSG", "other");
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR"),
            (std::map<std::string, std::string>{{"OTHER.MSG", "other"}, {"echo.msg", "lower"}}));
}

// What is not a regular file is passed over without a word, and without
// being opened: a FIFO would otherwise hang the run.
TEST_F(ZipArchiverTest, WhatIsNoRegularFileIsPassedOver) {
  root_.Write("DATA/Users.dat", "users");
  ASSERT_EQ(::mkfifo(root_.Path("DATA/PIPE.DAT").c_str(), 0666), 0);
  ASSERT_EQ(::mkdir(root_.Path("DATA/SUB.DIR").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("PIPE.DAT", root_.Path("DATA/TOPIPE.DAT").c_str()), 0);
  ASSERT_EQ(::symlink("NOWHERE", root_.Path("DATA/DANGLING.DAT").c_str()), 0);
  ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  EXPECT_TRUE(result.left_out.empty());
  ASSERT_EQ(result.added.size(), 1u);
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR"),
            (std::map<std::string, std::string>{{"Users.dat", "users"}}));
}

// Names that no DOS program could have written stay out of the archive,
// and go from an older archive; long names and code page 437 bytes stay.
TEST_F(ZipArchiverTest, NamesDosCannotHoldAreLeftOutAndRemoved) {
  struct Name {
    std::string name;
    bool kept;
  };
  const Name files[] = {
      {"ESC\x1B[2J.TXT", false},
      {"back\\slash.txt", false},
      {"..\\..\\AUTOEXEC.BAT", false},
      {"co:lon.txt", false},
      {"del\x7F.txt", false},
      {std::string("\x01"), false},
      {"tab\tname", false},
      {"A long name with spaces.text", true},
      {"\x80\x9A\xE1.DAT", true},
      {"USERS.DAT", true},
  };
  const Name older[] = {
      {"..", false},
      {".", false},
      {"../../AUTOEXEC.BAT", false},
      {"SUB/../../X.TXT", false},
      {"/etc/cron.d/job", false},
      {"..\\..\\AUTOEXEC.BAT", false},
      {"C:AUTOEXEC.BAT", false},
      {"ESC\x1B.TXT", false},
      {"OLD.TXT", true},
      {"SUB/FINE.TXT", true},
      {"..FINE..TXT", true},
  };
  for (const Name& file : files) root_.Write("DATA/" + file.name, "bytes of " + file.name);
  std::vector<std::pair<std::string, std::string>> last_night;
  for (const Name& entry : older) last_night.push_back({entry.name, "old " + entry.name});
  WriteArchive("KORVDATA.ZAR", last_night);

  ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");

  std::vector<std::string> left_out, expected_left_out, stored, expected_stored;
  for (const LeftOutEntry& entry : result.left_out) {
    EXPECT_EQ(entry.reason, LeftOutEntry::Reason::kNameDosCannotHold) << entry.name;
    EXPECT_EQ(entry.cause, "a name that DOS cannot hold") << entry.name;
    EXPECT_EQ(entry.removed, entry.host.empty()) << entry.name;
    EXPECT_FALSE(entry.older_kept) << entry.name;
    left_out.push_back((entry.removed ? "removed " : "left out ") + entry.name);
  }
  std::vector<std::string> sorted_files;
  for (const Name& entry : older) {
    if (!entry.kept) expected_left_out.push_back("removed " + entry.name);
    if (entry.kept) expected_stored.push_back(entry.name);
  }
  for (const Name& file : files) sorted_files.push_back(file.name);
  std::sort(sorted_files.begin(), sorted_files.end());
  for (const std::string& name : sorted_files) {
    bool kept = false;
    for (const Name& file : files) kept |= file.name == name && file.kept;
    (kept ? expected_stored : expected_left_out).push_back(kept ? name : "left out " + name);
  }
  EXPECT_EQ(left_out, expected_left_out);
  stored = StoredNames("KORVDATA.ZAR");
  std::sort(stored.begin(), stored.end());
  std::sort(expected_stored.begin(), expected_stored.end());
  EXPECT_EQ(stored, expected_stored);
  EXPECT_EQ(result.added.size(), 3u);
}

// An older archive whose only change is a name that must go is written
// anew without it.
TEST_F(ZipArchiverTest, OlderArchiveLosesItsBadNamesEvenWithNothingToAdd) {
  WriteArchive("KORVDATA.ZAR", {{"OLD.TXT", "kept"}, {"..\\EVIL.BAT", "evil"}});
  ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.NONE");
  EXPECT_TRUE(result.added.empty());
  ASSERT_EQ(result.left_out.size(), 1u);
  EXPECT_EQ(result.left_out[0].name, "..\\EVIL.BAT");
  EXPECT_EQ(StoredNames("KORVDATA.ZAR"), std::vector<std::string>{"OLD.TXT"});
}

// What a test can see of an entry without reading it: whether libzip left
// it as it was shows in its method and compressed size.
struct EntryFacts {
  std::string name;
  uint32_t crc;
  uint64_t size;
  uint64_t compressed_size;
  uint16_t method;
  time_t mtime;
  bool operator==(const EntryFacts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EntryFacts& e) {
  return out << e.name << " crc " << e.crc << " size " << e.size << "/" << e.compressed_size
             << " method " << e.method << " mtime " << e.mtime;
}

std::vector<EntryFacts> FactsOf(const std::string& path) {
  std::vector<EntryFacts> facts;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (zip == nullptr) {
    ADD_FAILURE() << "cannot open " << path << ": " << error;
    return facts;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st);
    facts.push_back({st.name, st.crc, st.size, st.comp_size, st.comp_method, st.mtime});
  }
  zip_close(zip);
  return facts;
}

// A file that already stands in the archive with its size, time and CRC is
// kept as it is: its entry is not compressed again (an entry stored, not
// deflated, stays stored).  Any difference of the three replaces it, and
// the file's time is compared as DOS holds it, to two seconds.
TEST_F(ZipArchiverTest, EntryKeptWhenSizeTimeAndCrcMatchAndReplacedOtherwise) {
  const std::string bytes = "the users of last night, " + MailText(3000, 1);
  const time_t when = 800000000;  // an even second
  struct Case {
    const char* what;
    std::string file_name;
    std::string file_bytes;
    time_t file_time;
    bool kept;
    std::string stored_name;  // the entry's name afterwards
  };
  std::string poked = bytes;
  poked[100] ^= 1;
  const Case cases[] = {
      {"the same", "USERS.DAT", bytes, when, true, "USERS.DAT"},
      {"a second later, the same DOS time", "USERS.DAT", bytes, when + 1, true, "USERS.DAT"},
      {"two seconds later", "USERS.DAT", bytes, when + 2, false, "USERS.DAT"},
      {"an hour earlier", "USERS.DAT", bytes, when - 3600, false, "USERS.DAT"},
      {"a byte longer", "USERS.DAT", bytes + "x", when, false, "USERS.DAT"},
      {"a byte shorter", "USERS.DAT", bytes.substr(1), when, false, "USERS.DAT"},
      {"same size and time, one bit changed", "USERS.DAT", poked, when, false, "USERS.DAT"},
      {"the same under another case", "Users.dat", bytes, when, true, "USERS.DAT"},
      {"changed under another case", "Users.dat", poked, when, false, "Users.dat"},
      {"empty, and so is the entry", "USERS.DAT", "", when, false, "USERS.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.Remove("DATA");
    ASSERT_EQ(::mkdir(root_.Path("DATA").c_str(), 0755), 0);
    // Last night's archive: the entry stored, with the file's old time.
    {
      int error = 0;
      zip_t* zip = zip_open(root_.Path("KORVDATA.ZAR").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
      ASSERT_NE(zip, nullptr);
      zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
      const zip_int64_t index = zip_file_add(zip, "USERS.DAT", source, 0);
      ASSERT_GE(index, 0);
      ASSERT_EQ(zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0),
                0);
      ASSERT_EQ(zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), when, 0), 0);
      source = zip_source_buffer(zip, "other", 5, 0);
      ASSERT_GE(zip_file_add(zip, "OTHER.TXT", source, 0), 0);
      ASSERT_EQ(zip_close(zip), 0);
    }
    root_.Write("DATA/" + c.file_name, c.file_bytes);
    const std::string host = root_.Path("DATA/") + c.file_name;
    const struct timespec times[2] = {{c.file_time, 0}, {c.file_time, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
    const struct stat before = StatOf("KORVDATA.ZAR");

    ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");

    ASSERT_EQ(result.added.size(), 1u);
    EXPECT_EQ(result.added[0].name, c.file_name);
    EXPECT_EQ(result.added[0].size, c.file_bytes.size());
    EXPECT_EQ(result.added[0].kept, c.kept);
    EXPECT_EQ(result.added[0].replaced, !c.kept);
    std::vector<EntryFacts> facts = FactsOf(root_.Path("KORVDATA.ZAR"));
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0].name, c.stored_name);
    EXPECT_EQ(facts[1].name, "OTHER.TXT");
    EXPECT_EQ(ReadArchive("KORVDATA.ZAR")[c.stored_name], c.kept ? bytes : c.file_bytes);
    const struct stat after = StatOf("KORVDATA.ZAR");
    if (c.kept) {
      // Not compressed again, and the archive not even written again.
      EXPECT_EQ(facts[0].method, ZIP_CM_STORE);
      EXPECT_EQ(facts[0].mtime, when);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    } else {
      EXPECT_EQ(facts[0].method, c.file_bytes.empty() ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
      EXPECT_EQ(facts[0].mtime, c.file_time - c.file_time % 2);
      EXPECT_NE(after.st_ino, before.st_ino);
    }
    EXPECT_TRUE(UnzipFindsNoFault(root_.Path("KORVDATA.ZAR")));
    EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));
  }
}

// A night on which nothing changed leaves the archive as it was, the same
// file with the same time; a file that has become less readable since
// narrows its mode all the same.  A new file, or an entry that must go,
// writes it again.
TEST_F(ZipArchiverTest, ArchiveWhereNothingChangedIsNotWrittenAgain) {
  root_.Write("DATA/Users.dat", MailText(300000, 2));
  root_.Write("DATA/History.Dat", "history");
  root_.Write("DATA/Empty.dat", "");
  const mode_t mask = ::umask(022);
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  const std::string first = root_.Read("KORVDATA.ZAR");
  struct stat before = StatOf("KORVDATA.ZAR");
  EXPECT_EQ(before.st_mode & 07777, 0644u);

  ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  ASSERT_EQ(result.added.size(), 3u);
  for (const ArchivedFile& file : result.added) EXPECT_TRUE(file.kept) << file.name;
  struct stat after = StatOf("KORVDATA.ZAR");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(root_.Read("KORVDATA.ZAR"), first);

  ASSERT_EQ(::chmod(root_.Path("DATA/History.Dat").c_str(), 0600), 0);
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  after = StatOf("KORVDATA.ZAR");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(root_.Read("KORVDATA.ZAR"), first);

  root_.Write("DATA/New.dat", "new");
  result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  ASSERT_EQ(result.added.size(), 4u);
  EXPECT_FALSE(result.added[2].kept);
  EXPECT_EQ(result.added[2].name, "New.dat");
  EXPECT_NE(StatOf("KORVDATA.ZAR").st_ino, before.st_ino);
  EXPECT_EQ(ModeOf("KORVDATA.ZAR"), 0600u);
  ::umask(mask);
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR").size(), 4u);
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));
}

// A year DOS cannot hold is 1980 in the entry, as libzip writes it: such a
// file is kept on the next night all the same.
TEST_F(ZipArchiverTest, FileOlderThanDosIsKeptToo) {
  root_.Write("DATA/OLD.DAT", "written in 1975");
  const struct timespec times[2] = {{170000000, 0}, {170000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, root_.Path("DATA/OLD.DAT").c_str(), times, 0), 0);
  EXPECT_FALSE(archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*").added.at(0).kept);
  EXPECT_TRUE(archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*").added.at(0).kept);
  struct tm local;
  const time_t stored = FactsOf(root_.Path("KORVDATA.ZAR")).at(0).mtime;
  ASSERT_NE(::localtime_r(&stored, &local), nullptr);
  EXPECT_EQ(local.tm_year, 80);
}

// However many threads deflate them, the archive holds the same entries,
// byte for byte, in the same order: files of one block and of several, of
// exactly one and two blocks, empty, tiny and incompressible.
TEST_F(ZipArchiverTest, OneThreadAndManyThreadsMakeTheSameArchive) {
  // Bytes that do not compress deflate fast: they make the files of several
  // blocks, text the others.
  const std::map<std::string, std::string> files = {
      {"AREA1.MSG", Noise(2500000, 3)},
      {"AREA2.MSG", Noise(1 << 20, 4)},
      {"AREA3.MSG", Noise(2 << 20, 5)},
      {"AREA4.MSG", Noise((1 << 20) + 1, 6)},
      {"AREA5.MSG", MailText(200000, 7)},
      {"EMPTY.MSG", ""},
      {"ONE.MSG", "x"},
      {"TEXT.MSG", MailText(100000, 8) + Noise(1 << 20, 9)},
  };
  for (const auto& [name, bytes] : files) root_.Write("DATA/" + name, bytes);
  std::map<std::string, std::vector<EntryFacts>> facts;
  std::map<std::string, std::string> archives;
  for (const char* threads : {"1", "3", "64"}) {
    MapEnvironment env;
    env.Set("VESTRAN_DRIVE_C", root_.path());
    env.Set("VESTRAN_THREADS", threads);
    PosixFileSystem fs(env);
    ZipArchiver archiver(fs, env, ".vestran-tmp-");
    ::unlink(root_.Path("KORVDATA.ZAR").c_str());
    ArchiveResult result = archiver.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    EXPECT_TRUE(result.warnings.empty());
    ASSERT_EQ(result.added.size(), files.size());
    facts[threads] = FactsOf(root_.Path("KORVDATA.ZAR"));
    archives[threads] = root_.Read("KORVDATA.ZAR");
    EXPECT_EQ(ReadArchive("KORVDATA.ZAR"), files) << threads;
    EXPECT_TRUE(UnzipFindsNoFault(root_.Path("KORVDATA.ZAR"))) << threads;
    EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));
  }
  for (const char* threads : {"3", "64"}) {
    EXPECT_EQ(facts[threads], facts["1"]) << threads;
    EXPECT_TRUE(archives[threads] == archives["1"]) << threads;
  }
  // In the order of the names; deflated but for the empty file.
  std::vector<std::string> names;
  for (const EntryFacts& entry : facts["1"]) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.method, entry.size == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << entry.name;
  }
  std::vector<std::string> expected;
  for (const auto& [name, bytes] : files) expected.push_back(name);
  EXPECT_EQ(names, expected);
}

// A small file comes out as libzip's own compressor gives it at the normal
// level 6 (one block, its settings), so that the archive is plain deflate
// as any compressor of that level makes it.
TEST_F(ZipArchiverTest, OneBlockIsDeflatedAsLibzipDeflatesItAtTheNormalLevel) {
  const std::string bytes = MailText(200000, 10);
  root_.Write("DATA/AREA.MSG", bytes);
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  int error = 0;
  const std::string other = root_.Path("LIBZIP.ZIP");
  zip_t* zip = zip_open(other.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  const zip_int64_t index =
      zip_file_add(zip, "AREA.MSG", zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0);
  ASSERT_GE(index, 0);
  ASSERT_EQ(zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6), 0);
  ASSERT_EQ(zip_close(zip), 0);
  auto compressed = [](const std::string& path) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    EXPECT_NE(z, nullptr);
    zip_stat_t st;
    zip_stat_index(z, 0, 0, &st);
    std::string data(st.comp_size, '\0');
    zip_file_t* file = zip_fopen_index(z, 0, ZIP_FL_COMPRESSED);
    EXPECT_EQ(zip_fread(file, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
    zip_fclose(file);
    zip_close(z);
    return data;
  };
  EXPECT_TRUE(compressed(root_.Path("KORVDATA.ZAR")) == compressed(other));
}

// A file that another program rewrites while it is archived, to other
// sizes, across block boundaries: every archive made meanwhile reads back
// whole (libzip checks each entry's CRC-32 and size as it reads it), with
// bytes of one of the file's states.
TEST_F(ZipArchiverTest, FileChangingWhileReadNeverGivesABrokenEntry) {
  auto state = [](size_t size, uint32_t x) {
    std::string bytes = MailText(20000, x);
    bytes.resize(size);
    for (size_t i = 20000; i < size; ++i) {
      x = x * 1103515245u + 12345u;
      bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
  };
  const std::vector<std::string> states = {state(3 << 20, 11), state(500000, 12),
                                           state((2 << 20) + 7, 13), ""};
  root_.Write("DATA/AREA.MSG", states[0]);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const std::string path = root_.Path("DATA/AREA.MSG");
    for (size_t k = 1; !stop.load(); ++k) {
      const std::string& bytes = states[k % states.size()];
      const int fd = ::open(path.c_str(), O_WRONLY);
      if (fd < 0) continue;
      if (::ftruncate(fd, 0) != 0 ||
          ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "cannot rewrite the file";
      }
      ::close(fd);
    }
  });
  std::set<size_t> sizes;
  for (int night = 0; night < 25; ++night) {
    ::unlink(root_.Path("KORVDATA.ZAR").c_str());
    archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    int error = 0;
    zip_t* zip = zip_open(root_.Path("KORVDATA.ZAR").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(zip, nullptr) << error;
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(zip, 0, 0, &st), 0);
    std::string bytes(st.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, 0, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(st.size))
        << zip_strerror(zip);
    char more;
    EXPECT_EQ(zip_fread(file, &more, 1), 0) << zip_file_strerror(file);
    zip_fclose(file);
    zip_close(zip);
    sizes.insert(bytes.size());
  }
  stop = true;
  writer.join();
  EXPECT_FALSE(sizes.empty());
}

// A file that the BBS or the mailer takes away, renames another over, or
// turns into what is no regular file while it is archived (before its
// first read, between its blocks, when it is read again whole or for its
// CRC) is left out, saying why; the older archive's entry of its name stays
// as it was, the other files are archived, and the archive fails not.  A
// link found in its place is never followed.  One thread, so that the
// reads come in the order of the blocks; the change is made before the
// file's open number `at`.
TEST_F(ZipArchiverTest, FileThatChangesKindWhileReadIsLeftOutAndTheRestWritten) {
  using Reason = LeftOutEntry::Reason;
  enum class Change {
    kRemove,         // unlinked
    kRenameOver,     // another file renamed over it
    kLinkToSecret,   // a link of the running user's to a file outside
    kPlantedLink,    // a link of another account's to the same file
    kDirectory,      // removed and a directory made in its place
    kFifo,           // a FIFO renamed over it
    kShrink,         // cut short in place, so that its blocks do not join
    kTargetInPlace,  // the file its link led to renamed in the link's place
  };
  enum class Older {
    kNone,       // no older archive
    kOther,      // one with other bytes under the file's name
    kSameBytes,  // one made of these very files: the entries are kept
  };
  struct Step {
    int at;
    Change change;
  };
  // What the archiver says of the file left out.
  struct Why {
    Reason reason;
    std::string cause;
  };
  struct Case {
    const char* what;
    bool via_link;  // AREA.MSG is the running user's link to OUTSIDE/AREA
    Older older;
    std::vector<Step> steps;
    std::optional<Why> left_out;  // none: the file is archived after all
  };
  using enum Change;
  using enum Older;
  const Why kGone{Reason::kGoneWhileRead, "gone while it was read"};
  const Why kReplaced{Reason::kReplacedWhileRead, "replaced by another file while it was read"};
  const std::string not_regular = "no longer a regular file while it was read";
  const Why kNowLink{Reason::kNoLongerRegularFile, not_regular + " (now a symbolic link)"};
  const Why kNowDirectory{Reason::kNoLongerRegularFile, not_regular + " (now a directory)"};
  const Why kNowFifo{Reason::kNoLongerRegularFile, not_regular + " (now a FIFO)"};
  const Why kPlanted{Reason::kLinkOfAnotherOwner, "a symbolic link owned by " + OwnerName(65534)};
  const Case cases[] = {
      {"gone before it is read", false, kNone, {{1, kRemove}}, kGone},
      {"gone after its first block", false, kOther, {{2, kRemove}}, kGone},
      {"renamed over before its last block", false, kOther, {{3, kRenameOver}}, kReplaced},
      {"a link swapped in before it is read", false, kNone, {{1, kLinkToSecret}}, kNowLink},
      {"a link swapped in after its first block", false, kOther, {{2, kLinkToSecret}}, kNowLink},
      {"a directory in its place", false, kNone, {{2, kDirectory}}, kNowDirectory},
      {"a FIFO renamed over it", false, kOther, {{3, kFifo}}, kNowFifo},
      {"shrunk, then gone when read whole", false, kOther, {{1, kShrink}, {4, kRemove}}, kGone},
      {"gone when read for its CRC", false, kSameBytes, {{1, kRemove}}, kGone},
      {"renamed over when read for its CRC", false, kSameBytes, {{1, kRenameOver}}, kReplaced},
      {"its link removed", true, kOther, {{2, kRemove}}, kGone},
      {"its link pointed elsewhere", true, kOther, {{2, kLinkToSecret}}, kReplaced},
      {"its link swapped for another account's", true, kOther, {{2, kPlantedLink}}, kPlanted},
      {"its link replaced by the file it led to", true, kNone, {{2, kTargetInPlace}}, {}},
  };
  const std::string secret = "not for the archive";
  const std::string area = Noise((2 << 20) + 4096, 21);  // three blocks
  const std::string renamed = MailText(30000, 22);
  MapEnvironment env;
  env.Set("VESTRAN_DRIVE_C", root_.path());
  env.Set("VESTRAN_THREADS", "1");
  PosixFileSystem fs(env);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.steps[0].change == kPlantedLink && ::geteuid() != 0) continue;
    root_.Remove("DATA");
    root_.Remove("OUTSIDE");
    ::unlink(root_.Path("KORVDATA.ZAR").c_str());
    ASSERT_EQ(::mkdir(root_.Path("DATA").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(root_.Path("OUTSIDE").c_str(), 0700), 0);
    root_.Write("OUTSIDE/SECRET", secret);
    root_.Write("DATA/Users.dat", "users");
    const std::string file = root_.Path("DATA/AREA.MSG");
    if (c.via_link) {
      root_.Write("OUTSIDE/AREA", area);
      ASSERT_EQ(::symlink(root_.Path("OUTSIDE/AREA").c_str(), file.c_str()), 0);
    } else {
      root_.Write("DATA/AREA.MSG", area);
    }
    ZipArchiver archiver(fs, env, ".vestran-tmp-");
    if (c.older == kOther) {
      WriteArchive("KORVDATA.ZAR", {{"AREA.MSG", "last night's area"}, {"OLD.TXT", "old"}});
    } else if (c.older == kSameBytes) {
      archiver.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    }
    const std::string before = root_.Read("KORVDATA.ZAR");
    // What was made as `scratch` (`made` is 0) takes the file's place by a
    // rename, as the BBS and the mailer replace their files.
    const std::string scratch = root_.Path("DATA/.swap");
    auto swap_in = [&](int made) {
      ASSERT_EQ(made, 0);
      ASSERT_EQ(::rename(scratch.c_str(), file.c_str()), 0);
    };
    int opens = 0;
    archiver.SetBeforeOpenForTesting([&](const std::string& name, uint64_t) {
      if (name != "AREA.MSG") return;
      ++opens;
      for (const Step& step : c.steps) {
        if (step.at != opens) continue;
        switch (step.change) {
          case kRemove:
            ASSERT_EQ(::unlink(file.c_str()), 0);
            break;
          case kRenameOver:
            root_.Write("DATA/.swap", renamed);
            swap_in(0);
            break;
          case kLinkToSecret:
            swap_in(::symlink(root_.Path("OUTSIDE/SECRET").c_str(), scratch.c_str()));
            break;
          case kPlantedLink:
            swap_in(::symlink(root_.Path("OUTSIDE/AREA").c_str(), scratch.c_str()) == 0
                        ? ::lchown(scratch.c_str(), 65534, 65534)
                        : -1);
            break;
          case kDirectory:
            ASSERT_EQ(::unlink(file.c_str()), 0);
            ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
            break;
          case kFifo:
            swap_in(::mkfifo(scratch.c_str(), 0666));
            break;
          case kShrink:
            ASSERT_EQ(::truncate(file.c_str(), 1500000), 0);
            break;
          case kTargetInPlace:
            ASSERT_EQ(::rename(root_.Path("OUTSIDE/AREA").c_str(), file.c_str()), 0);
            break;
        }
      }
    });

    const ArchiveResult result = archiver.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");

    EXPECT_GE(opens, c.steps.back().at);
    std::map<std::string, std::string> expected = {{"Users.dat", "users"}};
    if (c.older == kOther) {
      expected["AREA.MSG"] = "last night's area";
      expected["OLD.TXT"] = "old";
    }
    if (c.older == kSameBytes || !c.left_out) expected["AREA.MSG"] = area;
    EXPECT_EQ(ReadArchive("KORVDATA.ZAR"), expected);
    std::vector<std::string> added;
    for (const ArchivedFile& archived : result.added) added.push_back(archived.name);
    if (!c.left_out) {
      EXPECT_TRUE(result.left_out.empty());
      EXPECT_EQ(added, (std::vector<std::string>{"AREA.MSG", "Users.dat"}));
    } else {
      EXPECT_EQ(added, std::vector<std::string>{"Users.dat"});
      ASSERT_EQ(result.left_out.size(), 1u);
      const LeftOutEntry& out = result.left_out[0];
      EXPECT_EQ(out.reason, c.left_out->reason);
      EXPECT_EQ(out.name, "AREA.MSG");
      EXPECT_EQ(out.host, file);
      EXPECT_EQ(out.cause, c.left_out->cause);
      EXPECT_FALSE(out.removed);
      EXPECT_EQ(out.older_kept, c.older != kNone);
    }
    // Where every other entry was kept, the archive is not written again.
    if (c.older == kSameBytes) {
      EXPECT_TRUE(root_.Read("KORVDATA.ZAR") == before);
    }
    EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR", "OUTSIDE"}));
  }
}

// VESTRAN_THREADS that says no number is reported once, and the backup
// goes on on every core.
TEST_F(ZipArchiverTest, BadThreadCountIsReportedOnce) {
  root_.Write("DATA/Users.dat", "users");
  MapEnvironment env;
  env.Set("VESTRAN_DRIVE_C", root_.path());
  env.Set("VESTRAN_THREADS", "four");
  PosixFileSystem fs(env);
  ZipArchiver archiver(fs, env, ".vestran-tmp-");
  EXPECT_EQ(archiver.threads(), UsableCores());
  EXPECT_EQ(archiver.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*").warnings,
            std::vector<std::string>{"VESTRAN_THREADS=four: not a positive whole number; " +
                                     std::to_string(UsableCores()) +
                                     (UsableCores() == 1 ? " thread" : " threads") + " used"});
  EXPECT_TRUE(archiver.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*").warnings.empty());
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR")["Users.dat"], "users");
}

// Where the archive holds the local header and the stored data of its
// entry `name`, as its own central directory says.
std::pair<uint64_t, uint64_t> PlaceOf(const std::string& archive, const std::string& name) {
  const MemoryBytes bytes(archive.data(), archive.size());
  CentralDirectory directory;
  EXPECT_EQ(ReadCentralDirectory(bytes, directory), "");
  for (const CentralEntry& entry : directory.entries) {
    uint64_t data = 0;
    if (entry.name == name && LocateData(bytes, directory, entry, data)) {
      return {entry.header_offset, data};
    }
  }
  ADD_FAILURE() << "no entry " << name;
  return {0, 0};
}
uint64_t DataOffset(const std::string& archive, const std::string& name) {
  return PlaceOf(archive, name).second;
}

// The offset of the central directory field `field` of the entry `name`.
size_t CentralField(const std::string& archive, const std::string& name, size_t field) {
  const MemoryBytes bytes(archive.data(), archive.size());
  CentralDirectory directory;
  EXPECT_EQ(ReadCentralDirectory(bytes, directory), "");
  size_t at = directory.start;
  for (const CentralEntry& entry : directory.entries) {
    if (entry.name == name) return at + field;
    const auto length = [&](size_t offset) {
      return static_cast<size_t>(static_cast<uint8_t>(archive[at + offset]) |
                                 (static_cast<uint8_t>(archive[at + offset + 1]) << 8));
    };
    at += 46 + length(28) + length(30) + length(32);
  }
  ADD_FAILURE() << "no entry " << name;
  return 0;
}

// A kept entry must still hold the file: one whose stored data no longer
// inflates to its CRC and size (a flipped byte the central directory does
// not show) is replaced by the file, deflated afresh, and said so; an
// entry that does is kept, the archive not even written again.
TEST_F(ZipArchiverTest, EntryWhoseDataIsDamagedIsDeflatedAfresh) {
  const std::string users = MailText(200000, 5);
  root_.Write("DATA/USERS.DAT", users);
  root_.Write("DATA/EMPTY.DAT", "");
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  std::string archive = root_.Read("KORVDATA.ZAR");
  const uint64_t data = DataOffset(archive, "USERS.DAT");
  ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  ASSERT_EQ(result.added.size(), 2u);
  EXPECT_TRUE(result.added[1].kept);
  EXPECT_FALSE(result.added[1].damaged_entry);

  archive[data + 1000] ^= 0x10;
  root_.Write("KORVDATA.ZAR", archive);
  if (::access("/usr/bin/unzip", X_OK) == 0) {
    ASSERT_FALSE(UnzipFindsNoFault(root_.Path("KORVDATA.ZAR")));
  }
  result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  ASSERT_EQ(result.added.size(), 2u);
  EXPECT_TRUE(result.added[0].kept);  // the empty file's entry holds nothing to damage
  EXPECT_EQ(result.added[1].name, "USERS.DAT");
  EXPECT_FALSE(result.added[1].kept);
  EXPECT_TRUE(result.added[1].replaced);
  EXPECT_TRUE(result.added[1].damaged_entry);
  EXPECT_TRUE(result.damaged_cause.empty());
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR"),
            (std::map<std::string, std::string>{{"EMPTY.DAT", ""}, {"USERS.DAT", users}}));
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));
}

// An older archive that cannot be read whole is kept as it is under .BAD,
// and a fresh archive takes its place: every file deflated afresh, and the
// entries of files no longer there that still hold their data copied as
// they are.
TEST_F(ZipArchiverTest, DamagedOlderArchiveIsKeptAsBadAndAFreshOneWritten) {
  const std::string users = MailText(100000, 6);
  const std::string gone = MailText(50000, 7);
  const std::string other = "the other one";
  struct Case {
    const char* what;
    // From last night's archive of USERS.DAT, GONE.MSG and OTHER.MSG.
    std::function<std::string(std::string)> damage;
    std::string cause;
    std::map<std::string, std::string> fresh;  // what the fresh archive holds
    std::vector<std::string> left_out;         // older entries left out
  };
  constexpr size_t kOffsetField = 42;
  const Case cases[] = {
      {"an empty file",
       [](std::string) { return std::string(); },
       "Not a zip archive",
       {{"USERS.DAT", users}},
       {}},
      {"text",
       [](std::string) { return std::string("this is not a zip file"); },
       "Not a zip archive",
       {{"USERS.DAT", users}},
       {}},
      {"an impossible offset",
       [&](std::string a) {
         a.replace(CentralField(a, "USERS.DAT", kOffsetField), 4, "\xF0\xFF\xFF\x7F");
         return a;
       },
       "an entry points outside the archive",
       {{"USERS.DAT", users}, {"GONE.MSG", gone}, {"OTHER.MSG", other}},
       {}},
      {"a gone file's data damaged",
       [&](std::string a) {
         a[DataOffset(a, "GONE.MSG") + 500] ^= 0x04;
         return a;
       },
       "the stored data of GONE.MSG is damaged",
       {{"USERS.DAT", users}, {"OTHER.MSG", other}},
       {"GONE.MSG"}},
      {"a gone file's local header gone",
       [&](std::string a) {
         a[PlaceOf(a, "OTHER.MSG").first] = 'X';
         return a;
       },
       "the stored data of OTHER.MSG is damaged",
       {{"USERS.DAT", users}, {"GONE.MSG", gone}},
       {"OTHER.MSG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.Remove("DATA");
    ::unlink(root_.Path("KORVDATA.ZAR").c_str());
    ::unlink(root_.Path("KORVDATA.BAD").c_str());
    ASSERT_EQ(::mkdir(root_.Path("DATA").c_str(), 0755), 0);
    root_.Write("DATA/USERS.DAT", users);
    root_.Write("DATA/GONE.MSG", gone);
    root_.Write("DATA/OTHER.MSG", other);
    archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    ::unlink(root_.Path("DATA/GONE.MSG").c_str());
    ::unlink(root_.Path("DATA/OTHER.MSG").c_str());
    const std::string damaged = c.damage(root_.Read("KORVDATA.ZAR"));
    root_.Write("KORVDATA.ZAR", damaged);
    ASSERT_EQ(::chmod(root_.Path("KORVDATA.ZAR").c_str(), 0640), 0);
    const struct stat before = StatOf("KORVDATA.ZAR");

    ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");

    EXPECT_EQ(result.damaged_cause, c.cause);
    EXPECT_EQ(result.damaged_kept_as, "KORVDATA.BAD");
    ASSERT_EQ(result.added.size(), 1u);
    EXPECT_FALSE(result.added[0].kept);
    std::vector<std::string> left_out;
    for (const LeftOutEntry& entry : result.left_out) {
      EXPECT_EQ(entry.reason, LeftOutEntry::Reason::kDamagedInOlderArchive);
      left_out.push_back(entry.name);
    }
    EXPECT_EQ(left_out, c.left_out);
    const std::map<std::string, std::string> fresh = ReadArchive("KORVDATA.ZAR");
    EXPECT_EQ(fresh.size(), c.fresh.size());
    for (const auto& [name, bytes] : c.fresh) {
      EXPECT_TRUE(fresh.count(name) == 1 && fresh.at(name) == bytes) << name;
    }
    // The damaged archive as it was, the same file, and the fresh one with
    // its mode.
    EXPECT_TRUE(root_.Read("KORVDATA.BAD") == damaged);
    EXPECT_EQ(StatOf("KORVDATA.BAD").st_ino, before.st_ino);
    EXPECT_EQ(ModeOf("KORVDATA.ZAR"), 0640u);
    EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "KORVDATA.BAD", "KORVDATA.ZAR"}));
  }
}

// An older .BAD is never replaced, whatever holds its name (a file, a
// link, a dangling link, a directory): the next free name takes the
// damaged archive, and with all ten taken it stays in place, nothing is
// written and the error says why.
TEST_F(ZipArchiverTest, BadNamesAreNeverReplaced) {
  root_.Write("DATA/USERS.DAT", "users");
  root_.Write("KORVDATA.BAD", "an older damaged archive");
  ASSERT_EQ(::symlink("KORVDATA.BAD", root_.Path("KORVDATA.BA1").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", root_.Path("KORVDATA.BA2").c_str()), 0);
  ASSERT_EQ(::mkdir(root_.Path("KORVDATA.BA3").c_str(), 0755), 0);
  root_.Write("KORVDATA.ZAR", "damaged tonight");
  ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  EXPECT_EQ(result.damaged_kept_as, "KORVDATA.BA4");
  EXPECT_EQ(root_.Read("KORVDATA.BA4"), "damaged tonight");
  EXPECT_EQ(root_.Read("KORVDATA.BAD"), "an older damaged archive");
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR").at("USERS.DAT"), "users");

  for (char n = '5'; n <= '9'; ++n) root_.Write(std::string("KORVDATA.BA") + n, "taken");
  root_.Write("KORVDATA.ZAR", "damaged again");
  const std::set<std::string> names = root_.Entries();
  try {
    archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
    ADD_FAILURE() << "written with every .BAD name taken";
  } catch (const RunError& e) {
    EXPECT_EQ(e.where(),
              "write C:\\KORVDATA.ZAR: the older archive is damaged (Not a zip archive) and "
              "KORVDATA.BAD to KORVDATA.BA9 are all taken");
  }
  EXPECT_EQ(root_.Read("KORVDATA.ZAR"), "damaged again");
  EXPECT_EQ(root_.Entries(), names);
}

// An archive name that is the sysop's link: the damaged archive is kept
// beside the link's target, and the link stays a link.
TEST_F(ZipArchiverTest, DamagedArchiveBehindALinkIsKeptBesideItsTarget) {
  root_.Write("DATA/USERS.DAT", "users");
  ASSERT_EQ(::mkdir(root_.Path("SAFE").c_str(), 0755), 0);
  root_.Write("SAFE/REAL.ZIP", "damaged");
  ASSERT_EQ(::symlink("SAFE/REAL.ZIP", root_.Path("KORVDATA.ZAR").c_str()), 0);
  ArchiveResult result = archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  EXPECT_EQ(result.damaged_kept_as, "REAL.BAD");
  EXPECT_EQ(root_.Entries("SAFE"), (std::set<std::string>{"REAL.BAD", "REAL.ZIP"}));
  EXPECT_EQ(root_.Read("SAFE/REAL.BAD"), "damaged");
  struct stat st;
  ASSERT_EQ(::lstat(root_.Path("KORVDATA.ZAR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadArchive("SAFE/REAL.ZIP").at("USERS.DAT"), "users");
}

}  // namespace
}  // namespace vestran
