/*
 * Runs AddMatching on real files and checks what it leaves on the disk. The fixture maps a scratch
 * folder as drive C, so the DOS names given to the archiver lead into it, and results are read
 * back with libzip and POSIX calls rather than through the archiver. Besides the archive's
 * entries, the tests compare the folder's listing, where a temporary file left beside the archive
 * would show. Writes that must fail run in a child process, which keeps the file size limit away
 * from the test process.
 */
#include "platform/zip_archiver.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/error.h"

namespace vestran {
namespace {

// A scratch folder mapped as drive C, with a data folder to archive; the
// archives are written into the folder itself.
class ZipArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/vestran-zip-XXXXXX";
    // mkdtemp fills in the X's in place, hence an array and not a string literal.
    ASSERT_NE(::mkdtemp(templ), nullptr);
    root_ = templ;
    env_.Set("VESTRAN_DRIVE_C", root_);
    ASSERT_EQ(::mkdir((root_ + "/DATA").c_str(), 0755), 0);
  }
  void TearDown() override { RemoveTree(root_); }

  // Whether opendir succeeds tells a folder from a file; a folder's contents go first because
  // rmdir takes only an empty one.
  static void RemoveTree(const std::string& path) {
    if (DIR* d = ::opendir(path.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      ::closedir(d);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  void WriteHost(const std::string& rel, const std::string& bytes) {
    std::ofstream(root_ + "/" + rel, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, just as an empty file does; comparing Entries() as
  // well tells the two apart.
  std::string ReadHost(const std::string& rel) const {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    if (DIR* d = ::opendir(root_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      ::closedir(d);
    }
    return names;
  }
  // The entries of an archive: name -> contents.
  std::map<std::string, std::string> ReadArchive(const std::string& rel) const {
    std::map<std::string, std::string> entries;
    int error = 0;
    // ZIP_CHECKCONS has libzip check the archive's structure more strictly, so an inconsistent
    // archive fails here.
    zip_t* zip = zip_open((root_ + "/" + rel).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip == nullptr) {
      ADD_FAILURE() << "cannot open " << rel << ": " << error;
      return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
      zip_stat_t st;
      zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
      std::string bytes(st.size, '\0');
      zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
      EXPECT_EQ(zip_fread(file, bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
      zip_fclose(file);
      entries[st.name] = bytes;
    }
    zip_close(zip);
    return entries;
  }
  mode_t ModeOf(const std::string& rel) const {
    struct stat st;
    return ::stat((root_ + "/" + rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  // The error number `op` met in a child process whose files may not grow
  // past `limit` bytes (0 for none).
  static int ErrorUnderFileSizeLimit(rlim_t limit, const std::function<void()>& op) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
      // child.
      struct rlimit rl = {limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(250);
      int code = 0;
      try {
        op();
      } catch (const RunError& e) {
        code = e.code();
      }
      ::_exit(code);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    // An exit status carries 8 bits, so the error number comes back whole only below 256.
    return WEXITSTATUS(status);
  }

  std::string root_;
  MapEnvironment env_;
  // Declared after env_ because it keeps a reference to it; the drive that SetUp sets later is
  // seen through that reference.
  ZipArchiver archiver_{env_, ".vestran-tmp-"};
};

TEST_F(ZipArchiverTest, NewArchiveThenOneEntryReplacedAndTheOthersKept) {
  WriteHost("DATA/Users.dat", "users v1");
  WriteHost("DATA/History.Dat", "history");
  // The umask belongs to the whole process, so it is fixed for this call and then put back: 0666
  // without 022 gives the 0644 expected below.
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
  EXPECT_EQ(Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));

  // An archive that is replaced keeps its mode.
  ASSERT_EQ(::chmod((root_ + "/KORVDATA.ZAR").c_str(), 0600), 0);
  ::unlink((root_ + "/DATA/History.Dat").c_str());
  WriteHost("DATA/USERS.DAT", "users v2");
  ::unlink((root_ + "/DATA/Users.dat").c_str());
  // The archive is named in lower case and must still be found: Entries() below shows no second
  // one. History.Dat is gone from the folder but stays in the archive, while USERS.DAT takes the
  // place of Users.dat and brings its own spelling.
  added = archiver_.AddMatching("C:\\korvdata.zar", "C:\\DATA\\*.*").added;
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].name, "USERS.DAT");
  EXPECT_TRUE(added[0].replaced);
  EXPECT_EQ(
      ReadArchive("KORVDATA.ZAR"),
      (std::map<std::string, std::string>{{"History.Dat", "history"}, {"USERS.DAT", "users v2"}}));
  EXPECT_EQ(ModeOf("KORVDATA.ZAR"), 0600u);
  EXPECT_EQ(Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"}));
}

TEST_F(ZipArchiverTest, FailedWriteLeavesLastNightsArchiveAndNothingElse) {
  WriteHost("DATA/Users.dat", "users v1");
  archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
  const std::string last_night = ReadHost("KORVDATA.ZAR");
  // Files that do not compress, so that the new archive outgrows the limit.
  std::string noise(200000, '\0');
  uint32_t x = 12345;
  // The unsigned arithmetic wraps modulo 2^32 and the seed is fixed, so the noise is the same on
  // each run; the first step yields 3554416254, whose top byte is 211.
  for (char& c : noise) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  WriteHost("DATA/Users.dat", noise);
  // At 0 not a byte can be written; 150000 falls inside the 200000 bytes of noise, so the write
  // breaks off partway through the entry.
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{150000}}) {
    EXPECT_EQ(ErrorUnderFileSizeLimit(
                  limit, [&] { archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*"); }),
              kDiskWriteError)
        << limit;
    EXPECT_EQ(ReadHost("KORVDATA.ZAR"), last_night) << limit;
    EXPECT_EQ(Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"})) << limit;
  }
  // 1 << 20 is 1048576 bytes, room enough for the noise, so the same call succeeds under a limit
  // and the parent reads the archive its child made.
  EXPECT_EQ(ErrorUnderFileSizeLimit(
                1 << 20, [&] { archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*"); }),
            0);
  EXPECT_EQ(ReadArchive("KORVDATA.ZAR")["Users.dat"], noise);
}

TEST_F(ZipArchiverTest, WhatIsNoArchiveIsLeftAsItWas) {
  WriteHost("DATA/Users.dat", "users");
  struct Case {
    const char* what;
    std::string bytes;
    std::string report;
  };
  const Case cases[] = {
      {"an empty file", "", "open C:\\KORVDATA.ZAR: Not a zip archive"},
      {"text", "this is not a zip file", "open C:\\KORVDATA.ZAR: Not a zip archive"},
  };
  for (const Case& c : cases) {
    WriteHost("KORVDATA.ZAR", c.bytes);
    try {
      archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.*");
      ADD_FAILURE() << c.what << " was taken for an archive";
    } catch (const RunError& e) {
      EXPECT_EQ(e.where(), c.report) << c.what;
    }
    EXPECT_EQ(ReadHost("KORVDATA.ZAR"), c.bytes) << c.what;
    EXPECT_EQ(Entries(), (std::set<std::string>{"DATA", "KORVDATA.ZAR"})) << c.what;
  }
  // Nothing to add and no archive yet: none is made.
  ::unlink((root_ + "/KORVDATA.ZAR").c_str());
  EXPECT_TRUE(archiver_.AddMatching("C:\\KORVDATA.ZAR", "C:\\DATA\\*.NONE").added.empty());
  EXPECT_EQ(Entries(), std::set<std::string>{"DATA"});
}

}  // namespace
}  // namespace vestran
