#include "dosnames/trusted_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dosnames/link_rule.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

constexpr uid_t kOther = 65534;
constexpr uid_t kThird = 65533;

struct stat Owned(uid_t uid) {
  struct stat st {};
  st.st_uid = uid;
  return st;
}

TEST(LinkIsTrustedTest, TheRunningUserTheDirectorysOwnerAndRoot) {
  const uid_t me = ::geteuid();
  const uid_t stranger = me == kOther ? kThird : kOther;
  const uid_t dir_owner = me == 4242 ? 4243 : 4242;
  struct Case {
    const char* what;
    uid_t link_owner;
    uid_t dir_owner;
    bool trusted;
  };
  const Case cases[] = {
      {"made by the running user", me, dir_owner, true},
      {"made by the directory's owner", dir_owner, dir_owner, true},
      {"made by root", 0, dir_owner, true},
      {"made by another account in someone else's directory", stranger, dir_owner, false},
      {"made by another account in the running user's directory", stranger, me, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkIsTrusted(Owned(c.link_owner), Owned(c.dir_owner)), c.trusted) << c.what;
  }
}

std::string AccountOf(uid_t uid) {
  struct passwd* pw = ::getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return pw != nullptr ? std::string(pw->pw_name) + " (" + number + ")" : number;
}

// A scratch folder of root's, in which links of other owners are planted
// with lchown.  The tests need root to give a link away.
class TrustedPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to another owner";
    ASSERT_EQ(::mkdir(Path("outside").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path("tree").c_str(), 0755), 0);
    Write("outside/secret", "root's file");
  }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  void Write(const std::string& rel, const std::string& bytes) {
    std::ofstream(Path(rel), std::ios::binary) << bytes;
  }
  void Link(const std::string& target, const std::string& rel, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), Path(rel).c_str()), 0) << rel;
    ASSERT_EQ(::lchown(Path(rel).c_str(), owner, owner), 0) << rel;
  }
  static ino_t InodeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  ScratchDir scratch_{"walk"};
  std::string root_ = scratch_.path();
};

TEST_F(TrustedPathTest, FollowsTrustedLinksAnywhereOnThePath) {
  ASSERT_EQ(::mkdir(Path("tree/mine").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(Path("tree/theirs").c_str(), 0755), 0);
  ASSERT_EQ(::chown(Path("tree/theirs").c_str(), kOther, kOther), 0);
  Link("../outside", "tree/dir-link", 0);                   // root's, as a directory on the way
  Link(Path("outside/secret"), "tree/mine/abs", 0);         // absolute
  Link("../../outside/secret", "tree/theirs/rel", kOther);  // the directory owner's
  Link("rel", "tree/theirs/chain", kOther);                 // a link to a link
  struct Case {
    const char* path;  // under the scratch folder
    const char* found;
  };
  const Case cases[] = {
      {"tree/dir-link/secret", "outside/secret"},
      {"tree/mine/abs", "outside/secret"},
      {"tree/theirs/rel", "outside/secret"},
      {"tree/theirs/chain", "outside/secret"},
      {"tree/dir-link/../tree/mine/abs", "outside/secret"},  // ".." from where the link led
  };
  for (const Case& c : cases) {
    TrustedPlace place = WalkTrusted(Path(c.path));
    ASSERT_TRUE(place.ok()) << c.path << ": " << place.error << " " << place.untrusted_link;
    EXPECT_TRUE(place.exists) << c.path;
    EXPECT_EQ(place.Path(), Path(c.found)) << c.path;
    EXPECT_EQ(place.st.st_ino, InodeOf(Path(c.found))) << c.path;
    // The descriptor is the directory that holds the file.
    struct stat st;
    ASSERT_EQ(::fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(st.st_ino, InodeOf(Path(c.found))) << c.path;
  }
}

TEST_F(TrustedPathTest, StopsAtALinkAnotherAccountPlanted) {
  ASSERT_EQ(::mkdir(Path("tree/TEXT").c_str(), 0755), 0);
  Link(Path("outside/secret"), "tree/TEXT/BULL1.ASC", kOther);
  Link("../outside", "tree/MSGS", kOther);
  Link("TEXT/BULL1.ASC", "tree/sysop-link", 0);  // trusted, but leads to the planted one
  const std::string cause =
      "a symbolic link owned by " + AccountOf(kOther) + ", in a directory owned by root";
  struct Case {
    const char* path;
    const char* link;  // the link reported
  };
  const Case cases[] = {
      {"tree/TEXT/BULL1.ASC", "tree/TEXT/BULL1.ASC"},
      {"tree/MSGS/secret", "tree/MSGS"},
      {"tree/MSGS/missing", "tree/MSGS"},
      {"tree/sysop-link", "tree/TEXT/BULL1.ASC"},
  };
  for (const Case& c : cases) {
    TrustedPlace place = WalkTrusted(Path(c.path));
    EXPECT_TRUE(place.refused()) << c.path;
    EXPECT_FALSE(place.ok()) << c.path;
    EXPECT_EQ(place.error, 0) << c.path;
    EXPECT_EQ(place.untrusted_link, Path(c.link)) << c.path;
    EXPECT_EQ(place.untrusted_cause, cause) << c.path;
  }
  // Taken as it is, the link itself is the place (to remove it).
  TrustedPlace kept = WalkTrusted(Path("tree/TEXT/BULL1.ASC"), LastLink::kKeep);
  ASSERT_TRUE(kept.ok());
  EXPECT_TRUE(S_ISLNK(kept.st.st_mode));
  EXPECT_EQ(kept.Path(), Path("tree/TEXT/BULL1.ASC"));
  // ... but not when the planted link is on the way to it.
  EXPECT_TRUE(WalkTrusted(Path("tree/MSGS/secret"), LastLink::kKeep).refused());
}

TEST_F(TrustedPathTest, LinkOfTheDirectorysOwnerIsFollowedInTheirDirectory) {
  // The owner of a folder can put any file in it anyway.
  ASSERT_EQ(::mkdir(Path("tree/bbs").c_str(), 0755), 0);
  ASSERT_EQ(::chown(Path("tree/bbs").c_str(), kOther, kOther), 0);
  Link(Path("outside/secret"), "tree/bbs/Laston.dat", kOther);
  Link(Path("outside/secret"), "tree/bbs/Users.dat", kThird);
  EXPECT_TRUE(WalkTrusted(Path("tree/bbs/Laston.dat")).ok());
  TrustedPlace third = WalkTrusted(Path("tree/bbs/Users.dat"));
  EXPECT_TRUE(third.refused());
  EXPECT_EQ(third.untrusted_cause,
            "a symbolic link owned by " + AccountOf(kThird) + ", in a directory owned by " +
                std::string(::getpwuid(kOther) ? ::getpwuid(kOther)->pw_name : "uid 65534"));
}

TEST_F(TrustedPathTest, MissingNamesAndOddPaths) {
  Write("tree/file", "x");
  Link("loop-b", "tree/loop-a", 0);
  Link("loop-a", "tree/loop-b", 0);
  Link("nowhere/else", "tree/dangling", 0);
  Link("new-name", "tree/to-be-made", 0);
  struct Case {
    const char* path;
    int error;
    bool exists;
    const char* place;  // when error is 0
  };
  const Case cases[] = {
      {"tree/missing", 0, false, "tree/missing"},
      {"tree/missing/name", ENOENT, false, ""},
      {"tree/file/name", ENOTDIR, false, ""},
      {"tree/loop-a", ELOOP, false, ""},
      {"tree/dangling", ENOENT, false, ""},
      {"tree/to-be-made", 0, false, "tree/new-name"},  // a file made where the link points
      {"tree/.", 0, true, "tree"},
      {"tree/file/..", ENOTDIR, false, ""},
  };
  for (const Case& c : cases) {
    TrustedPlace place = WalkTrusted(Path(c.path));
    EXPECT_EQ(place.error, c.error) << c.path;
    EXPECT_FALSE(place.refused()) << c.path;
    if (c.error == 0) {
      EXPECT_EQ(place.exists, c.exists) << c.path;
      EXPECT_EQ(place.Path(), Path(c.place)) << c.path;
    }
  }
}

TEST_F(TrustedPathTest, RelativePathsStartInTheCurrentDirectory) {
  Write("tree/file", "x");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(Path("tree").c_str()), 0);
  TrustedPlace place = WalkTrusted("file");
  TrustedPlace here = WalkTrusted("");
  ASSERT_EQ(::chdir(cwd), 0);
  ASSERT_TRUE(place.ok());
  EXPECT_TRUE(place.exists);
  EXPECT_EQ(place.Path(), Path("tree/file"));
  ASSERT_TRUE(here.ok());
  EXPECT_EQ(here.Path(), Path("tree"));
  EXPECT_TRUE(S_ISDIR(here.st.st_mode));
}

TEST_F(TrustedPathTest, JudgeLinkAtTellsTheArchiverWhichEntriesToLeaveOut) {
  Write("tree/plain", "x");
  Link(Path("outside/secret"), "tree/planted", kOther);
  Link(Path("outside/secret"), "tree/roots", 0);
  UniqueFd dir(::open(Path("tree").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(dir.get(), 0);
  std::string cause;
  EXPECT_EQ(JudgeLinkAt(dir.get(), "plain", &cause), LinkVerdict::kNoLink);
  EXPECT_EQ(JudgeLinkAt(dir.get(), "missing", &cause), LinkVerdict::kNoLink);
  EXPECT_EQ(JudgeLinkAt(dir.get(), "roots", &cause), LinkVerdict::kTrusted);
  EXPECT_TRUE(cause.empty());
  EXPECT_EQ(JudgeLinkAt(dir.get(), "planted", &cause), LinkVerdict::kUntrusted);
  EXPECT_EQ(cause,
            "a symbolic link owned by " + AccountOf(kOther) + ", in a directory owned by root");
}

// Walks from a directory held open: the folder "top/drive" of a scratch
// folder, with the file "Users.dat" in its folder "RG".  The links are the
// running user's, so trusted: what is looked at is where the walk goes.
class HeldWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(Path("top").c_str(), 0755), 0);
    MakeTree("top/drive", "the held tree's");
    drive_ = vestran::WalkToDirectory(Path("top/drive"));
    ASSERT_TRUE(drive_.ok());
    ASSERT_EQ(drive_.name, ".");
    held_[drive_.dir_path] = drive_.dir.get();
  }
  std::string Path(const std::string& rel) const { return scratch_.Path(rel); }
  void MakeTree(const std::string& rel, const std::string& bytes) {
    ASSERT_EQ(::mkdir(Path(rel).c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path(rel + "/RG").c_str(), 0755), 0);
    scratch_.Write(rel + "/RG/Users.dat", bytes);
  }
  // What the file the walk ended at holds.
  static std::string Contents(const TrustedPlace& place) {
    UniqueFd fd(::openat(place.dir.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW));
    std::string bytes(64, '\0');
    const ssize_t n = fd.get() < 0 ? -1 : ::read(fd.get(), bytes.data(), bytes.size());
    return n < 0 ? "" : bytes.substr(0, static_cast<size_t>(n));
  }
  TrustedPlace FromDrive(const std::vector<std::string>& names,
                         NameCase name_case = NameCase::kExact, bool use_held = true) {
    return WalkTrustedFrom(drive_.dir.get(), drive_.dir_path, names, LastLink::kFollow, name_case,
                           use_held ? &held_ : nullptr);
  }

  ScratchDir scratch_{"held"};
  TrustedPlace drive_;
  HeldDirectories held_;
};

// Whatever is renamed after the folder was taken, the folder itself or one
// above it, and another tree put at its path, the walk from it finds the
// file it found before; a walk of the path from "/" finds the other.
TEST_F(HeldWalkTest, RenamesAfterTheFolderWasTakenDoNotRedirectTheWalk) {
  struct Case {
    const char* renamed;
    const char* to;
  };
  for (const Case& c : {Case{"top/drive", "top/moved"}, Case{"top", "moved"}}) {
    SCOPED_TRACE(c.renamed);
    ASSERT_EQ(::rename(Path(c.renamed).c_str(), Path(c.to).c_str()), 0);
    ::mkdir(Path("top").c_str(), 0755);
    MakeTree("top/drive", "another tree's");

    TrustedPlace place = FromDrive({"RG", "Users.dat"});
    ASSERT_TRUE(place.ok()) << place.error;
    EXPECT_EQ(Contents(place), "the held tree's");
    EXPECT_EQ(Contents(WalkTrusted(Path("top/drive/RG/Users.dat"))), "another tree's");
    // Its path, for messages, is the one it was taken under.
    EXPECT_EQ(place.Path(), Path("top/drive/RG/Users.dat"));
    // Back as it was, for the next case.
    scratch_.Remove("top/drive");
    ASSERT_EQ(::rename(Path(c.to).c_str(), Path(c.renamed).c_str()), 0);
  }
}

// An exchange of the folder with another (renameat2's RENAME_EXCHANGE)
// sends neither a walk from it nor an absolute link that leads back into
// it through its path anywhere else.
TEST_F(HeldWalkTest, ExchangedFolderAndLinksBackIntoItStayInTheHeldTree) {
  const std::string back = Path("top/drive/RG");
  ASSERT_EQ(::symlink(back.c_str(), Path("top/drive/RG/back").c_str()), 0);
  MakeTree("top/other", "another tree's");
  ASSERT_EQ(::symlink(back.c_str(), Path("top/other/RG/back").c_str()), 0);
  ASSERT_EQ(::renameat2(AT_FDCWD, Path("top/drive").c_str(), AT_FDCWD, Path("top/other").c_str(),
                        RENAME_EXCHANGE),
            0);

  EXPECT_EQ(Contents(FromDrive({"RG", "Users.dat"})), "the held tree's");
  EXPECT_EQ(Contents(FromDrive({"RG", "back", "Users.dat"})), "the held tree's");
  // Without the held folders the link's text is taken from "/" as it stands.
  EXPECT_EQ(Contents(FromDrive({"RG", "back", "Users.dat"}, NameCase::kExact, false)),
            "another tree's");
}

// As DOS looks names up: exact first, else the first of the held folder's
// own entries in byte order; a directory on the way that is missing ends
// the walk as not found.
TEST_F(HeldWalkTest, NamesWithoutRegardToCaseAreLookedUpInTheHeldFolder) {
  scratch_.Write("top/drive/RG/USERS.DAT", "upper");
  scratch_.Write("top/drive/RG/users.DAT", "lower first");
  ASSERT_EQ(::rename(Path("top/drive").c_str(), Path("top/moved").c_str()), 0);
  MakeTree("top/drive", "another tree's");
  scratch_.Write("top/drive/RG/Users.DAT", "another tree's");
  struct Case {
    std::vector<std::string> names;
    int error;
    bool exists;
    const char* name;      // the last name, as the place spells it
    const char* contents;  // when it exists
  };
  const Case cases[] = {
      {{"rg", "Users.dat"}, 0, true, "Users.dat", "the held tree's"},
      {{"RG", "USERS.DAT"}, 0, true, "USERS.DAT", "upper"},
      {{"Rg", "uSeRs.DaT"}, 0, true, "USERS.DAT", "upper"},
      {{"RG", "History.Dat"}, 0, false, "History.Dat", ""},
      {{"DATA", "History.Dat"}, ENOENT, false, "", ""},
      {{"RG", "Users.dat", "x"}, ENOTDIR, false, "", ""},
  };
  for (const Case& c : cases) {
    const std::string trace = c.names.front() + "/" + c.names.back();
    TrustedPlace place = FromDrive(c.names, NameCase::kIgnoringAsciiCase);
    EXPECT_EQ(place.error, c.error) << trace;
    if (c.error != 0) continue;
    EXPECT_EQ(place.exists, c.exists) << trace;
    EXPECT_EQ(place.name, c.name) << trace;
    if (c.exists) {
      EXPECT_EQ(Contents(place), c.contents) << trace;
    }
  }
  // Exactly, a name of another case is missing.
  EXPECT_FALSE(FromDrive({"RG", "users.dat"}).exists);
}

}  // namespace
}  // namespace vestran
