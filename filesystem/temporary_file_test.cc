#include "filesystem/temporary_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "dosnames/trusted_path.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

class TemporaryFileTest : public ::testing::Test {
 protected:
  static void WriteFd(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Whether this directory's file system makes unnamed files: asked
  // directly, without the code under test.
  bool FileSystemMakesUnnamedFiles() const {
    int fd = ::open(dir_.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  // The scratch folder, open as the callers open a directory.
  int Dir() {
    if (dir_fd_.get() < 0) dir_fd_ = UniqueFd(::open(dir_.path().c_str(), O_PATH | O_DIRECTORY));
    return dir_fd_.get();
  }

  ScratchDir dir_{"temp"};
  UniqueFd dir_fd_;
};

constexpr char kPrefix[] = ".vestran-tmp-";

TEST_F(TemporaryFileTest, UnnamedFileHasNoNameUntilItTakesItsPlace) {
  if (!FileSystemMakesUnnamedFiles()) GTEST_SKIP() << "no O_TMPFILE on " << dir_.path();
  dir_.Write("Users.Bak", "older copy");
  TemporaryFile temp;
  ASSERT_EQ(temp.Create(Dir(), kPrefix, 0644), 0);
  EXPECT_TRUE(temp.unnamed());
  WriteFd(temp.fd(), "the whole new copy");
  // While it is written, the directory holds only the older copy.
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"Users.Bak"});
  EXPECT_EQ(dir_.Read("Users.Bak"), "older copy");
  ASSERT_EQ(temp.CommitAs("Users.Bak"), 0);
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"Users.Bak"});
  EXPECT_EQ(dir_.Read("Users.Bak"), "the whole new copy");
}

TEST_F(TemporaryFileTest, NamedFallbackCarriesThePrefix) {
  TemporaryFile temp;
  ASSERT_EQ(temp.Create(Dir(), kPrefix, 0644, /*allow_unnamed=*/false), 0);
  EXPECT_FALSE(temp.unnamed());
  std::set<std::string> entries = dir_.Entries();
  ASSERT_EQ(entries.size(), 1u);
  const std::string name = *entries.begin();
  EXPECT_EQ(name.substr(0, sizeof kPrefix - 1), kPrefix);
  EXPECT_EQ(name.size(), sizeof kPrefix - 1 + 6);
  EXPECT_EQ(temp.name(), name);
  WriteFd(temp.fd(), "new");
  ASSERT_EQ(temp.CommitAs("KORVDATA.ZAR"), 0);
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"KORVDATA.ZAR"});
  EXPECT_EQ(dir_.Read("KORVDATA.ZAR"), "new");
}

TEST_F(TemporaryFileTest, FileNotPutInPlaceLeavesNothing) {
  dir_.Write("Plevorin.Cfg", "old");
  for (bool allow_unnamed : {true, false}) {
    {
      TemporaryFile temp;
      ASSERT_EQ(temp.Create(Dir(), kPrefix, 0644, allow_unnamed), 0);
      WriteFd(temp.fd(), "abandoned");
    }
    EXPECT_EQ(dir_.Entries(), std::set<std::string>{"Plevorin.Cfg"}) << allow_unnamed;
    EXPECT_EQ(dir_.Read("Plevorin.Cfg"), "old");
  }
  // A rename that fails (a directory in the way) leaves no temporary file
  // either, also once the unnamed file has been linked in.
  ::mkdir((dir_.Path("Sub")).c_str(), 0755);
  dir_.Write("Sub/x", "keeps the directory non-empty");
  for (bool allow_unnamed : {true, false}) {
    {
      TemporaryFile temp;
      ASSERT_EQ(temp.Create(Dir(), kPrefix, 0644, allow_unnamed), 0);
      EXPECT_NE(temp.CommitAs("Sub"), 0);
    }
    EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"Plevorin.Cfg", "Sub"})) << allow_unnamed;
  }
  ::unlink((dir_.Path("Sub/x")).c_str());
}

TEST_F(TemporaryFileTest, ModeIsGivenLessTheUmask) {
  const mode_t mask = ::umask(022);
  for (bool allow_unnamed : {true, false}) {
    TemporaryFile temp;
    ASSERT_EQ(temp.Create(Dir(), kPrefix, 0666, allow_unnamed), 0);
    ASSERT_EQ(temp.CommitAs("f"), 0);
    struct stat st;
    ASSERT_EQ(::stat((dir_.Path("f")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << allow_unnamed;
  }
  ::umask(mask);
}

TEST_F(TemporaryFileTest, MissingDirectoryIsReported) {
  TemporaryFile temp;
  ASSERT_EQ(::mkdir(dir_.Path("gone").c_str(), 0755), 0);
  UniqueFd gone(::open(dir_.Path("gone").c_str(), O_PATH | O_DIRECTORY));
  ASSERT_EQ(::rmdir(dir_.Path("gone").c_str()), 0);
  // (An unnamed file in a removed directory is refused as not permitted.)
  EXPECT_NE(temp.Create(gone.get(), kPrefix, 0644), 0);
  EXPECT_EQ(temp.fd(), -1);
  EXPECT_EQ(temp.Create(gone.get(), kPrefix, 0644, /*allow_unnamed=*/false), ENOENT);
  EXPECT_EQ(temp.fd(), -1);
}

// The file is made and renamed in the directory it was given, also when
// that directory has been moved and another put at its path meanwhile.
TEST_F(TemporaryFileTest, StaysInItsDirectoryWhenThatIsMoved) {
  ASSERT_EQ(::mkdir(dir_.Path("work").c_str(), 0755), 0);
  UniqueFd work(::open(dir_.Path("work").c_str(), O_PATH | O_DIRECTORY));
  ASSERT_GE(work.get(), 0);
  for (bool allow_unnamed : {true, false}) {
    SCOPED_TRACE(allow_unnamed);
    TemporaryFile temp;
    ASSERT_EQ(temp.Create(work.get(), kPrefix, 0644, allow_unnamed), 0);
    WriteFd(temp.fd(), "copy");
    ASSERT_EQ(::rename(dir_.Path("work").c_str(), dir_.Path("moved").c_str()), 0);
    ASSERT_EQ(::mkdir(dir_.Path("work").c_str(), 0755), 0);
    ASSERT_EQ(temp.CommitAs("Users.Bak"), 0);
    EXPECT_EQ(dir_.Read("moved/Users.Bak"), "copy");
    EXPECT_EQ(dir_.Entries("work"), std::set<std::string>());
    ASSERT_EQ(::rmdir(dir_.Path("work").c_str()), 0);
    ASSERT_EQ(::rename(dir_.Path("moved").c_str(), dir_.Path("work").c_str()), 0);
  }
}

TEST_F(TemporaryFileTest, LeftoversOfTheProgramAreRemovedAndNothingElse) {
  struct Entry {
    const char* name;
    bool removed;
  };
  const Entry entries[] = {
      {".vestran-tmp-Ab12Cd", true},         // a killed run's Users.Bak or archive
      {".vestran-tmp-dump-4711", true},      // a killed run's screen dump
      {".vestran-setup-tmp-Xy34Zw", false},  // vestran-setup's, maybe being written
      {"x.vestran-tmp-Ab12Cd", false},       // the prefix elsewhere in the name
      {".VESTRAN-TMP-Ab12Cd", false},        // the prefix in another case
      {".vestran-tmp", false},               // shorter than the prefix
      {"Users.Bak", false},
  };
  for (const Entry& e : entries) dir_.Write(e.name, "bytes");
  // Only files: a directory or a link under the prefix is not a leftover,
  // and the file a link points to stays.
  ASSERT_EQ(::mkdir((dir_.Path(".vestran-tmp-dir")).c_str(), 0755), 0);
  ASSERT_EQ(::symlink("Users.Bak", (dir_.Path(".vestran-tmp-link")).c_str()), 0);

  EXPECT_EQ(RemoveLeftoverTemporaries(dir_.path(), kPrefix), 2);
  std::set<std::string> expected = {".vestran-tmp-dir", ".vestran-tmp-link"};
  for (const Entry& e : entries) {
    if (!e.removed) expected.insert(e.name);
  }
  EXPECT_EQ(dir_.Entries(), expected);
  EXPECT_EQ(dir_.Read("Users.Bak"), "bytes");

  EXPECT_EQ(RemoveLeftoverTemporaries(dir_.path(), ".vestran-setup-tmp-"), 1);
  EXPECT_EQ(dir_.Entries().count(".vestran-setup-tmp-Xy34Zw"), 0u);
  EXPECT_EQ(RemoveLeftoverTemporaries(dir_.Path("gone"), kPrefix), 0);
}

}  // namespace
}  // namespace vestran
