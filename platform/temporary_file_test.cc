/*
 * Runs TemporaryFile and RemoveLeftoverTemporaries against a real scratch directory, made afresh
 * for each test. The usual path is Create, a write through the descriptor it opened, then CommitAs
 * to move the content to its final name; leaving the scope without a commit is the other way out.
 * Listing the directory afterwards and comparing it with an exact set of names shows both that the
 * target is there and that no stray file is. Where unnamed and named temporary files must behave
 * alike, a loop over allow_unnamed repeats the same steps for each.
 */
#include "platform/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

namespace vestran {
namespace {

class TemporaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp overwrites the six X's in place with the name it chose.
    char templ[] = "/tmp/vestran-temp-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    for (const std::string& name : Entries()) {
      std::string path = dir_ + "/" + name;
      // unlink fails on a directory, so rmdir gets the second try. That removes only an empty one:
      // a test that fills a subdirectory has to empty it itself.
      if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
    }
    ::rmdir(dir_.c_str());
  }

  // Dot files are included, which matters because kPrefix begins with a dot. A directory that
  // cannot be opened gives an empty set.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      ::closedir(d);
    }
    return names;
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Returns void because ASSERT_EQ needs that; a failure here leaves only this helper, and the
  // calling test goes on.
  static void WriteFd(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Whether this directory's file system makes unnamed files: asked
  // directly, without the code under test.
  bool FileSystemMakesUnnamedFiles() const {
    // O_TMPFILE must be combined with write access. The file never gets a name, so closing it is
    // all the cleanup needed.
    int fd = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  std::string dir_;
};

constexpr char kPrefix[] = ".vestran-tmp-";

TEST_F(TemporaryFileTest, UnnamedFileHasNoNameUntilItTakesItsPlace) {
  if (!FileSystemMakesUnnamedFiles()) GTEST_SKIP() << "no O_TMPFILE on " << dir_;
  Write("Users.Bak", "older copy");
  TemporaryFile temp;
  ASSERT_EQ(temp.Create(dir_, kPrefix, 0644), 0);
  EXPECT_TRUE(temp.unnamed());
  WriteFd(temp.fd(), "the whole new copy");
  // While it is written, the directory holds only the older copy.
  EXPECT_EQ(Entries(), std::set<std::string>{"Users.Bak"});
  EXPECT_EQ(Read("Users.Bak"), "older copy");
  ASSERT_EQ(temp.CommitAs(dir_ + "/Users.Bak"), 0);
  EXPECT_EQ(Entries(), std::set<std::string>{"Users.Bak"});
  EXPECT_EQ(Read("Users.Bak"), "the whole new copy");
}

TEST_F(TemporaryFileTest, NamedFallbackCarriesThePrefix) {
  TemporaryFile temp;
  ASSERT_EQ(temp.Create(dir_, kPrefix, 0644, /*allow_unnamed=*/false), 0);
  EXPECT_FALSE(temp.unnamed());
  std::set<std::string> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  const std::string name = *entries.begin();
  // sizeof counts the closing NUL, hence the - 1: the prefix is 13 characters and the whole name
  // 13 + 6 = 19.
  EXPECT_EQ(name.substr(0, sizeof kPrefix - 1), kPrefix);
  EXPECT_EQ(name.size(), sizeof kPrefix - 1 + 6);
  EXPECT_EQ(temp.name(), dir_ + "/" + name);
  WriteFd(temp.fd(), "new");
  ASSERT_EQ(temp.CommitAs(dir_ + "/KORVDATA.ZAR"), 0);
  EXPECT_EQ(Entries(), std::set<std::string>{"KORVDATA.ZAR"});
  EXPECT_EQ(Read("KORVDATA.ZAR"), "new");
}

TEST_F(TemporaryFileTest, FileNotPutInPlaceLeavesNothing) {
  Write("Plevorin.Cfg", "old");
  for (bool allow_unnamed : {true, false}) {
    {
      // The inner scope runs the destructor before the directory is looked at.
      TemporaryFile temp;
      ASSERT_EQ(temp.Create(dir_, kPrefix, 0644, allow_unnamed), 0);
      WriteFd(temp.fd(), "abandoned");
    }
    EXPECT_EQ(Entries(), std::set<std::string>{"Plevorin.Cfg"}) << allow_unnamed;
    EXPECT_EQ(Read("Plevorin.Cfg"), "old");
  }
  // A rename that fails (a directory in the way) leaves no temporary file
  // either, also once the unnamed file has been linked in.
  ::mkdir((dir_ + "/Sub").c_str(), 0755);
  Write("Sub/x", "keeps the directory non-empty");
  for (bool allow_unnamed : {true, false}) {
    {
      TemporaryFile temp;
      ASSERT_EQ(temp.Create(dir_, kPrefix, 0644, allow_unnamed), 0);
      EXPECT_NE(temp.CommitAs(dir_ + "/Sub"), 0);
    }
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Entries(), (std::set<std::string>{"Plevorin.Cfg", "Sub"})) << allow_unnamed;
  }
  ::unlink((dir_ + "/Sub/x").c_str());
}

TEST_F(TemporaryFileTest, ModeIsGivenLessTheUmask) {
  // The umask belongs to the whole process, so the old one is put back at the end. With 022, 0666
  // becomes 0644.
  const mode_t mask = ::umask(022);
  for (bool allow_unnamed : {true, false}) {
    TemporaryFile temp;
    ASSERT_EQ(temp.Create(dir_, kPrefix, 0666, allow_unnamed), 0);
    // On the second pass "f" exists already and is replaced.
    ASSERT_EQ(temp.CommitAs(dir_ + "/f"), 0);
    struct stat st;
    ASSERT_EQ(::stat((dir_ + "/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << allow_unnamed;
  }
  ::umask(mask);
}

TEST_F(TemporaryFileTest, MissingDirectoryIsReported) {
  TemporaryFile temp;
  EXPECT_EQ(temp.Create(dir_ + "/gone", kPrefix, 0644), ENOENT);
  EXPECT_EQ(temp.fd(), -1);
}

TEST_F(TemporaryFileTest, LeftoversOfTheProgramAreRemovedAndNothingElse) {
  struct Entry {
    const char* name;
    bool removed;
  };
  // `removed` holds for a sweep with kPrefix only.
  const Entry entries[] = {
      {".vestran-tmp-Ab12Cd", true},         // a killed run's Users.Bak or archive
      {".vestran-tmp-dump-4711", true},      // a killed run's screen dump
      {".vestran-setup-tmp-Xy34Zw", false},  // vestran-setup's, maybe being written
      {"x.vestran-tmp-Ab12Cd", false},       // the prefix elsewhere in the name
      {".VESTRAN-TMP-Ab12Cd", false},        // the prefix in another case
      {".vestran-tmp", false},               // shorter than the prefix
      {"Users.Bak", false},
  };
  for (const Entry& e : entries) Write(e.name, "bytes");
  // Only files: a directory or a link under the prefix is not a leftover,
  // and the file a link points to stays.
  ASSERT_EQ(::mkdir((dir_ + "/.vestran-tmp-dir").c_str(), 0755), 0);
  // The target is relative, so it names the Users.Bak beside the link.
  ASSERT_EQ(::symlink("Users.Bak", (dir_ + "/.vestran-tmp-link").c_str()), 0);

  EXPECT_EQ(RemoveLeftoverTemporaries(dir_, kPrefix), 2);
  std::set<std::string> expected = {".vestran-tmp-dir", ".vestran-tmp-link"};
  for (const Entry& e : entries) {
    if (!e.removed) expected.insert(e.name);
  }
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(Read("Users.Bak"), "bytes");

  // The other prefix now takes the one file that the first sweep had to spare.
  EXPECT_EQ(RemoveLeftoverTemporaries(dir_, ".vestran-setup-tmp-"), 1);
  EXPECT_EQ(Entries().count(".vestran-setup-tmp-Xy34Zw"), 0u);
  // A missing directory counts as nothing removed.
  EXPECT_EQ(RemoveLeftoverTemporaries(dir_ + "/gone", kPrefix), 0);
}

}  // namespace
}  // namespace vestran
