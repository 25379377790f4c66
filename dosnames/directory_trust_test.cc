/*
 * Tests the judgement of whether an account other than root could change a directory, file or
 * program that a run as root depends on. The first tests feed made-up owner, mode and ACL facts to
 * the pure functions and need no privileges; the refusal test then drives the decision through a
 * fake that records which checks were asked. The fixture tests run the real check on a scratch
 * tree, changing one thing at a time with chown, chmod, ACLs and links, and skip unless run as
 * root. They count on every other directory on the way being root's, so a change has to be undone
 * before the next finding is judged.
 */
#include "dosnames/directory_trust.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "system/error.h"
#include "tests/testing/fake_directory_trust.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

// The argument order differs from the aggregate's tag, id, write, so that the id can default to 0
// for entries that name nobody, such as the mask.
AclEntry Entry(AclEntry::Tag tag, bool write, unsigned id = 0) { return {tag, id, write}; }

// The three entries of the mode bits, plus `more`.
std::vector<AclEntry> Acl(bool group_obj_write, std::vector<AclEntry> more) {
  // The owner's entry writes and the one for others does not, so a finding in an ACL case can come
  // just from the owning group's entry or from `more`.
  std::vector<AclEntry> acl = {Entry(AclEntry::kUserObj, true),
                               Entry(AclEntry::kGroupObj, group_obj_write),
                               Entry(AclEntry::kOther, false)};
  // The extra entries keep their order, which matters where the first writer among them is the one
  // expected.
  acl.insert(acl.end(), more.begin(), more.end());
  return acl;
}

// What each combination of owner, group, mode and ACL lets others do.
TEST(WritersBesidesRootTest, JudgesOwnerModeAndAcl) {
  // The last four fields are the expected answer. An empty `group` or `acl_id` means no finding of
  // that kind, which is also the answer when the group or the named entry is root's.
  struct Case {
    const char* what;
    DirectoryFacts facts;
    bool foreign_owner;
    std::optional<unsigned> group;
    bool world;
    std::optional<unsigned> acl_id;  // the id of the ACL entry found
  };
  // Without an ACL the mode bits decide: 0775 with group 1000 has the group write bit 020 set, so
  // 1000 is expected, while the same mode with group 0 gives nothing. Another owner counts even at
  // 0555, since an owner can chmod the write bit back. With an ACL a named entry needs its own
  // write and the mask's: user 1000 may write under a writable mask and not under a read-only one.
  const Case cases[] = {
      {"root's, 0755", {0, 0, 0755, {}}, false, {}, false, {}},
      {"root's, 0700", {0, 0, 0700, {}}, false, {}, false, {}},
      {"root's, group root may write", {0, 0, 0775, {}}, false, {}, false, {}},
      {"another owner, 0700", {1000, 0, 0700, {}}, true, {}, false, {}},
      {"another owner, read-only", {1000, 1000, 0555, {}}, true, {}, false, {}},
      {"group-writable by another group", {0, 1000, 0775, {}}, false, 1000u, false, {}},
      {"another group, not writable", {0, 1000, 0755, {}}, false, {}, false, {}},
      {"world-writable", {0, 0, 0777, {}}, false, {}, true, {}},
      {"world-writable and sticky", {0, 0, 01777, {}}, false, {}, true, {}},
      {"others write but cannot search", {0, 0, 0752, {}}, false, {}, true, {}},
      {"everything at once", {1000, 1000, 0777, {}}, true, 1000u, true, {}},
      {"ACL: a named user may write",
       {0, 0, 0775, Acl(false, {Entry(AclEntry::kUser, true, 1000), Entry(AclEntry::kMask, true)})},
       false,
       {},
       false,
       1000u},
      {"ACL: a named group may write",
       {0, 0, 0775,
        Acl(false, {Entry(AclEntry::kGroup, true, 2000), Entry(AclEntry::kMask, true)})},
       false,
       {},
       false,
       2000u},
      {"ACL: the mask takes a named user's write away",
       {0, 0, 0755, Acl(true, {Entry(AclEntry::kUser, true, 1000), Entry(AclEntry::kMask, false)})},
       false,
       {},
       false,
       {}},
      {"ACL: root's named entries are root",
       {0, 0, 0775,
        Acl(false, {Entry(AclEntry::kUser, true, 0), Entry(AclEntry::kGroup, true, 0),
                    Entry(AclEntry::kMask, true)})},
       false,
       {},
       false,
       {}},
      {"ACL: a named user that may only read",
       {0, 0, 0755,
        Acl(false, {Entry(AclEntry::kUser, false, 1000), Entry(AclEntry::kMask, true)})},
       false,
       {},
       false,
       {}},
      // With an ACL the group bits of the mode are the mask: the owning
      // group's own entry says whether it may write.
      {"ACL: the owning group's entry gives write",
       {0, 1000, 0775,
        Acl(true, {Entry(AclEntry::kUser, false, 3000), Entry(AclEntry::kMask, true)})},
       false,
       1000u,
       false,
       {}},
      {"ACL: the mask allows write, the owning group's entry does not",
       {0, 1000, 0775,
        Acl(false, {Entry(AclEntry::kUser, false, 3000), Entry(AclEntry::kMask, true)})},
       false,
       {},
       false,
       {}},
      {"ACL: the first of several writers is named",
       {0, 0, 0775,
        Acl(false, {Entry(AclEntry::kUser, true, 0), Entry(AclEntry::kUser, true, 1001),
                    Entry(AclEntry::kGroup, true, 2000), Entry(AclEntry::kMask, true)})},
       false,
       {},
       false,
       1001u},
  };
  for (const Case& c : cases) {
    // Puts the row's description into each failure message, as the expectations below look alike
    // for every row.
    SCOPED_TRACE(c.what);
    const DirectoryWriters w = WritersBesidesRoot(c.facts);
    EXPECT_EQ(w.foreign_owner, c.foreign_owner);
    EXPECT_EQ(w.group, c.group);
    EXPECT_EQ(w.world, c.world);
    // The grant is cut down to its id, so a user and a group entry with the same number would
    // compare equal here.
    EXPECT_EQ(w.acl_grant ? std::optional<unsigned>(w.acl_grant->id) : std::nullopt, c.acl_id);
    // The two optionals count as true when they hold a value, whatever the number, so Any() has to
    // agree with the four expectations taken together.
    EXPECT_EQ(w.Any(), c.foreign_owner || c.group || c.world || c.acl_id);
  }
}

// In a sticky directory an entry can be renamed or removed by the entry's owner, the directory's
// owner or root. Root's entry is therefore kept when both owners are root and the bit 01000 is
// set.
TEST(StickyGuardsEntryTest, OnlyRootsStickyDirectoryOverRootsEntry) {
  struct Case {
    unsigned owner;
    unsigned mode;
    unsigned child_owner;
    bool guards;
  };
  // The three false rows each break one condition: the entry belongs to 65534, the sticky bit is
  // missing, or the directory belongs to 1000. The last row shows that a directory writable by its
  // group alone is guarded in the same way.
  const Case cases[] = {
      {0, 01777, 0, true},     {0, 01777, 65534, false}, {0, 0777, 0, false},
      {1000, 01777, 0, false}, {0, 01775, 0, true},
  };
  for (const Case& c : cases) {
    // The group is fixed at 0 and the ACL is empty, as the expected answers turn on the two owners
    // and the mode.
    EXPECT_EQ(StickyGuardsEntry({c.owner, 0, c.mode, {}}, c.child_owner), c.guards)
        << c.owner << " " << std::oct << c.mode << " " << std::dec << c.child_owner;
  }
}

// The list runs from the path itself up to "/", so its order is part of what is checked.
TEST(DirectoriesUpToTest, GoesUpToTheRoot) {
  using Chain = std::vector<std::string>;
  struct Case {
    std::string path;
    Chain chain;
  };
  // Doubled and trailing slashes leave no empty parts: "/srv//c/RG/" gives "/srv/c/RG", "/srv/c",
  // "/srv" and "/". An empty path gives an empty list, not "/" or ".".
  const Case cases[] = {
      {"/srv/bbs/c/RG/DATA",
       {"/srv/bbs/c/RG/DATA", "/srv/bbs/c/RG", "/srv/bbs/c", "/srv/bbs", "/srv", "/"}},
      {"/srv//c/RG/", {"/srv/c/RG", "/srv/c", "/srv", "/"}},
      {"/work", {"/work", "/"}},
      {"/", {"/"}},
      // ".." stays as written: each prefix is a directory the kernel passes.
      {"/c/RG/../TEXT", {"/c/RG/../TEXT", "/c/RG/..", "/c/RG", "/c", "/"}},
      // A relative path goes up to its first part (its real path is checked
      // on to "/").
      {"bin/dos", {"bin/dos", "bin"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoriesUpTo(c.path), c.chain) << c.path;
  }
}

// Builds a finding by hand, without touching the disk. The names are fixed: a nonzero owner is
// "bbs", and "alice" stands for a user or a group, whichever the ACL entry names.
UntrustedEntry Found(DirectoryFacts facts, bool is_file = false) {
  UntrustedEntry found;
  found.path = "/srv/bbs";
  found.is_file = is_file;
  found.facts = facts;
  // Taken from the function under test above, so that the writers cannot disagree with the facts
  // in the same finding.
  found.writers = WritersBesidesRoot(facts);
  found.owner_name = facts.owner == 0 ? "root" : "bbs";
  found.group_name = "dosbox";
  found.acl_name = "alice";
  return found;
}

// The cause first lists what was found, in the order owner, mode (for a file), group, world and
// ACL, and then gives the advice after a semicolon.
TEST(UntrustedEntryCauseTest, NamesWhoCanWriteAndWhatToDo) {
  struct Case {
    DirectoryFacts facts;
    bool is_file;
    StartedBy started_by;
    std::string cause;
  };
  // For a directory of another owner the advice is to run as that owner, even when it is 0777 as
  // well, and `started_by` picks between the sudo and the crontab wording. For root's directory
  // each writer gets its own remedy. Under an ACL the group bits are the mask, so 0777 with a
  // writing group entry 3000 asks for o-w and setfacl but not for g-w. A file gets go-w in one
  // step, and chown root if another account owns it.
  const Case cases[] = {
      {{1000, 1000, 0755, {}},
       false,
       StartedBy::kSchedule,
       "owned by bbs (uid 1000); run vestran as bbs instead (in that user's crontab, or with "
       "User= in the systemd unit)"},
      {{1000, 1000, 0755, {}},
       false,
       StartedBy::kSysop,
       "owned by bbs (uid 1000); run vestran as bbs instead (sudo -u bbs vestran)"},
      {{1000, 2000, 0777, {}},
       false,
       StartedBy::kSchedule,
       "owned by bbs (uid 1000), group-writable by dosbox (gid 2000), world-writable; run "
       "vestran as bbs instead (in that user's crontab, or with User= in the systemd unit)"},
      {{0, 2000, 0775, {}},
       false,
       StartedBy::kSchedule,
       "owned by root (uid 0), group-writable by dosbox (gid 2000); take that access away "
       "(chmod g-w)"},
      {{0, 0, 01777, {}},
       false,
       StartedBy::kSchedule,
       "owned by root (uid 0), world-writable; take that access away (chmod o-w)"},
      {{0, 0, 0775, Acl(false, {Entry(AclEntry::kUser, true, 1001), Entry(AclEntry::kMask, true)})},
       false,
       StartedBy::kSchedule,
       "owned by root (uid 0), writable by user alice (uid 1001) through its ACL; take that "
       "access away (setfacl -x u:alice)"},
      {{0, 0, 0777,
        Acl(false, {Entry(AclEntry::kGroup, true, 3000), Entry(AclEntry::kMask, true)})},
       false,
       StartedBy::kSchedule,
       "owned by root (uid 0), world-writable, writable by group alice (gid 3000) through its "
       "ACL; take that access away (chmod o-w, setfacl -x g:alice)"},
      // A file names its mode; whoever else owns it gives it to root.
      {{0, 0, 0666, {}},
       true,
       StartedBy::kSchedule,
       "owned by root (uid 0), mode 0666, world-writable; take that access away (chmod go-w)"},
      {{0, 2000, 0664, {}},
       true,
       StartedBy::kSysop,
       "owned by root (uid 0), mode 0664, group-writable by dosbox (gid 2000); take that access "
       "away (chmod go-w)"},
      {{0, 2000, 0666, {}},
       true,
       StartedBy::kSchedule,
       "owned by root (uid 0), mode 0666, group-writable by dosbox (gid 2000), world-writable; "
       "take that access away (chmod go-w)"},
      {{1000, 1000, 0644, {}},
       true,
       StartedBy::kSchedule,
       "owned by bbs (uid 1000), mode 0644; make it root's (chown root)"},
      {{1000, 0, 0646, {}},
       true,
       StartedBy::kSysop,
       "owned by bbs (uid 1000), mode 0646, world-writable; make it root's and take that access "
       "away (chown root, chmod go-w)"},
      {{0, 0, 0664, Acl(false, {Entry(AclEntry::kUser, true, 1001), Entry(AclEntry::kMask, true)})},
       true,
       StartedBy::kSchedule,
       "owned by root (uid 0), mode 0664, writable by user alice (uid 1001) through its ACL; take "
       "that access away (setfacl -x u:alice)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UntrustedEntryCause(Found(c.facts, c.is_file), "vestran", c.started_by), c.cause);
  }
}

// The first check that finds another account's write access refuses, with
// the words for what it found; a run as another user checks nothing.
TEST(RefuseRootTest, RefusesTheFirstPlaceOthersCanWriteOnlyAsRoot) {
  // The order matters: the checks are expected to be made from the front, and each row's `asked`
  // is the position of the marked path. "/w/Sysop.log" is third, so its row expects 3.
  const std::vector<TrustCheck> checks = {{TrustCheck::kDirectory, "/w"},
                                          {TrustCheck::kFile, "/w/Renegade.dat"},
                                          {TrustCheck::kFile, "/w/Sysop.log"},
                                          {TrustCheck::kProgram, "/bin/dosrun"},
                                          {TrustCheck::kProgram, "/opt/dos/run"}};
  // The cause expected for a path marked as owned by another account. It carries the scheduled-run
  // wording because the calls below pass kSchedule.
  const std::string kOwnedByBbs =
      "owned by bbs (uid 1000); run vestran as bbs instead (in that user's crontab, or with User= "
      "in the systemd unit)";
  const std::string kWorldWritable =
      "owned by root (uid 0), mode 0666, world-writable; take that access away (chmod go-w)";
  struct Case {
    const char* what;
    std::function<void(testing::FakeDirectoryTrust&)> mark;
    std::string line;
    size_t asked;  // how many checks were made
  };
  // The opening words depend on the check and on what it found. A file check that comes back with
  // a directory uses the directory wording, whereas a program check keeps the COMSPEC wording for
  // a file and a directory alike.
  const Case cases[] = {
      {"a directory", [](testing::FakeDirectoryTrust& t) { t.MarkOwnedByOther("/w"); },
       "vestran: will not run as root in a directory another account can write: /w: " + kOwnedByBbs,
       1},
      {"a file", [](testing::FakeDirectoryTrust& t) { t.MarkFileWorldWritable("/w/Sysop.log"); },
       "vestran: will not run as root with a file another account can write: /w/Sysop.log: " +
           kWorldWritable,
       3},
      // A file's check found a directory on its way.
      {"a directory on a file's way",
       [](testing::FakeDirectoryTrust& t) { t.MarkOwnedByOther("/w/Renegade.dat"); },
       "vestran: will not run as root in a directory another account can write: "
       "/w/Renegade.dat: " +
           kOwnedByBbs,
       2},
      {"the program",
       [](testing::FakeDirectoryTrust& t) { t.MarkFileWorldWritable("/opt/dos/run"); },
       "vestran: will not run as root with a COMSPEC program another account can change: "
       "/opt/dos/run: " +
           kWorldWritable,
       5},
      {"a directory on the program's way",
       [](testing::FakeDirectoryTrust& t) { t.MarkOwnedByOther("/bin/dosrun"); },
       "vestran: will not run as root with a COMSPEC program another account can change: "
       "/bin/dosrun: " +
           kOwnedByBbs,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeDirectoryTrust trust;
    c.mark(trust);
    // The fake is not root yet, so the call has to return without a refusal although the row's
    // place is already marked.
    RefuseRootWhereOthersCanWrite(trust, "vestran", StartedBy::kSchedule, checks);
    EXPECT_TRUE(trust.asked.empty());

    // The same object is used again; its record is still empty, so what is compared at the end
    // comes from the second call alone.
    trust.root = true;
    try {
      RefuseRootWhereOthersCanWrite(trust, "vestran", StartedBy::kSchedule, checks);
      // Records the failure without leaving the test, so the comparison of the checks made still
      // runs.
      ADD_FAILURE() << "no refusal";
    } catch (const Refusal& e) {
      EXPECT_EQ(e.status(), kExitNoPermission);
      EXPECT_EQ(e.line(), c.line);
    }
    // Compares with the first `asked` checks, which shows both that they were made in order and
    // that nothing was asked after the finding.
    EXPECT_EQ(trust.asked, std::vector<TrustCheck>(checks.begin(), checks.begin() + c.asked));
  }
}

// The real check on real directories and files.  Playing another owner
// takes root; the tree lies in a scratch directory of root's in /tmp, whose
// sticky bit keeps root's entries.
class PosixDirectoryTrustTest : public ::testing::Test {
 protected:
  // Changing a directory's owner to another account takes root, so the tests are skipped for other
  // users rather than failed.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another owner";
    // Parents come before their children, because mkdir makes just the last directory of a path.
    for (const char* dir : {"/c", "/c/RG", "/c/RG/DATA", "/outside", "/outside/deep"}) {
      ASSERT_EQ(::mkdir((root_ + dir).c_str(), 0755), 0) << dir;
      // The umask narrows the mode given to mkdir; chmod does not go through it, so each directory
      // starts at exactly 0755.
      ASSERT_EQ(::chmod((root_ + dir).c_str(), 0755), 0) << dir;
    }
  }

  // Takes a path below the scratch directory, with its leading slash. The path in the finding is
  // the full one, so compare it with Path() of the same name.
  std::optional<UntrustedEntry> Find(const std::string& dir) {
    return trust_.FindWritableByOthers(root_ + dir);
  }
  std::optional<UntrustedEntry> FindFile(const std::string& file) {
    return trust_.FindFileWritableByOthers(root_ + file);
  }
  std::string Path(const std::string& dir) const { return root_ + dir; }

  ScratchDir scratch_{"trust"};
  // Has to stay below `scratch_`: members are initialised in the order they are declared, and this
  // one reads the path from it.
  std::string root_ = scratch_.path();
  PosixDirectoryTrust trust_;
};

TEST_F(PosixDirectoryTrustTest, RootsOwnDirectoriesPass) {
  EXPECT_TRUE(trust_.RunsAsRoot());
  // A pass here also needs the directories above the scratch tree to be acceptable, as the check
  // goes on up to "/".
  EXPECT_FALSE(Find("/c/RG/DATA"));
  // A missing directory is passed over, and so is a file in its place.
  EXPECT_FALSE(Find("/c/RG/MSGS"));
  // creat returns an open descriptor, which is closed at once. If creat fails, close gets -1 and
  // fails too, so one assertion covers both calls.
  ASSERT_EQ(::close(::creat(Path("/c/RG/FILE").c_str(), 0644)), 0);
  EXPECT_FALSE(Find("/c/RG/FILE"));
}

TEST_F(PosixDirectoryTrustTest, FindsWhoElseCanWrite) {
  // Each row changes the one directory `dir`, while the directory checked is the same throughout.
  // An empty `dir` is the scratch directory itself.
  struct Case {
    const char* what;
    const char* dir;  // changed, under the scratch directory; C:\RG\DATA is checked
    uid_t uid;
    gid_t gid;
    mode_t mode;
    const char* acl;  // an access ACL in setfacl's text form, or null
    bool found;
  };
  // 65534 serves as an account other than root. In the ACL rows the mask limits named entries:
  // u:65534:rwx under m::r-x leaves r-x and no finding, while under m::rwx the write counts.
  const Case cases[] = {
      {"another owner", "/c/RG/DATA", 65534, 0, 0755, nullptr, true},
      {"another owner, no access for anyone", "/c/RG/DATA", 65534, 0, 0, nullptr, true},
      {"group-writable by another group", "/c/RG/DATA", 0, 65534, 0775, nullptr, true},
      {"group-writable by root's group", "/c/RG/DATA", 0, 0, 0775, nullptr, false},
      {"world-writable", "/c/RG/DATA", 0, 0, 0777, nullptr, true},
      {"sticky and world-writable itself", "/c/RG/DATA", 0, 0, 01777, nullptr, true},
      {"ACL names a user who may write", "/c/RG/DATA", 0, 0, 0755,
       "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", true},
      {"ACL names a group that may write", "/c/RG/DATA", 0, 0, 0755,
       "u::rwx,g::r-x,g:65534:rwx,m::rwx,o::r-x", true},
      {"ACL's mask takes the write away", "/c/RG/DATA", 0, 0, 0755,
       "u::rwx,u:65534:rwx,g::r-x,m::r-x,o::r-x", false},
      {"ACL names a user who may only read", "/c/RG/DATA", 0, 0, 0755,
       "u::rwx,u:65534:r-x,g::r-x,m::r-x,o::r-x", false},
      // The directories above count as well: those up to the drive's
      // directory,
      {"a parent has another owner", "/c/RG", 65534, 0, 0755, nullptr, true},
      {"the drive's directory is world-writable", "/c", 0, 0, 0777, nullptr, true},
      {"a sticky parent of root's keeps root's entry", "/c/RG", 0, 0, 01777, nullptr, false},
      {"a sticky parent of another owner's", "/c/RG", 65534, 0, 01777, nullptr, true},
      // and those above it, up to "/".
      {"above the drive, another owner", "", 65534, 0, 0755, nullptr, true},
      {"above the drive, world-writable", "", 0, 0, 0777, nullptr, true},
      {"above the drive, sticky and root's", "", 0, 0, 01777, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Path(c.dir);
    ASSERT_EQ(::chown(dir.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
    // The ACL is set after the chmod because on a directory with an ACL chmod rewrites the mask,
    // which would undo what the row asks for.
    if (c.acl != nullptr) {
      acl_t acl = ::acl_from_text(c.acl);
      ASSERT_NE(acl, nullptr);
      ASSERT_EQ(::acl_set_file(dir.c_str(), ACL_TYPE_ACCESS, acl), 0);
      ::acl_free(acl);
    }
    std::optional<UntrustedEntry> found = Find("/c/RG/DATA");
    EXPECT_EQ(found.has_value(), c.found);
    if (found) {
      // The finding has to name the directory that was changed, which for the parent rows is not
      // the one that was asked about.
      EXPECT_EQ(found->path, dir);
      EXPECT_EQ(found->facts.owner, c.uid);
      EXPECT_TRUE(found->writers.Any());
    }
    // Back to root's 0755 (which also drops the ACL's extra entries).
    ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    // An ACL made from a mode holds just the three base entries, so setting it removes the named
    // entries and the mask. A chmod alone would leave them in place.
    acl_t plain = ::acl_from_mode(0755);
    ASSERT_EQ(::acl_set_file(dir.c_str(), ACL_TYPE_ACCESS, plain), 0);
    ::acl_free(plain);
    // The scratch directory goes back to 0700 and the directories below it to 0755.
    ASSERT_EQ(::chmod(dir.c_str(), c.dir[0] == '\0' ? 0700 : 0755), 0);
    // Anything left over would make the following rows find the wrong directory, so the clean
    // state is checked after each one.
    EXPECT_FALSE(Find("/c/RG/DATA")) << "not put back";
  }
}

TEST_F(PosixDirectoryTrustTest, NamesTheOwnerAndTheGroup) {
  ASSERT_EQ(::chown(Path("/c/RG").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(Path("/c/RG").c_str(), 0775), 0);
  std::optional<UntrustedEntry> found = Find("/c/RG/DATA");
  ASSERT_TRUE(found);
  // The name of this account differs between systems and may be missing, so the expectation is
  // looked up, with the number as the fallback.
  struct passwd* pw = ::getpwuid(65534);
  EXPECT_EQ(found->owner_name, pw != nullptr ? std::string(pw->pw_name) : "65534");
  EXPECT_EQ(found->writers.group, 65534u);
  // The group's name is not fixed across systems either, so it just has to be there.
  EXPECT_FALSE(found->group_name.empty());
  // A number without an account is shown as the number.
  ASSERT_EQ(::chown(Path("/c/RG").c_str(), 4123456, 4123456), 0);
  // The mode is still 0775 after the second chown, so the group counts as a writer again and its
  // name is filled in.
  found = Find("/c/RG/DATA");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->owner_name, "4123456");
  EXPECT_EQ(found->group_name, "4123456");
}

TEST_F(PosixDirectoryTrustTest, FollowsLinksToWhereTheyLead) {
  // A link of the sysop's inside the drive to a directory outside it: the
  // target and the directories above it are what the kernel passes.
  ASSERT_EQ(::symlink(Path("/outside/deep").c_str(), Path("/c/RG/LINKED").c_str()), 0);
  // The link and both directories it leads through are root's, so a link by itself is no reason
  // for a finding.
  EXPECT_FALSE(Find("/c/RG/LINKED"));
  ASSERT_EQ(::chown(Path("/outside/deep").c_str(), 65534, 65534), 0);
  std::optional<UntrustedEntry> found = Find("/c/RG/LINKED");
  ASSERT_TRUE(found);
  // The target is reported under the path that was asked for, the link's, and not under its real
  // path.
  EXPECT_EQ(found->path, Path("/c/RG/LINKED"));
  // The target is given back to root first, so the next finding can come from the directory above
  // it alone.
  ASSERT_EQ(::chown(Path("/outside/deep").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(Path("/outside").c_str(), 0777), 0);
  found = Find("/c/RG/LINKED");
  ASSERT_TRUE(found);
  // "/outside" is no prefix of the path asked for; it turns up because the directories above the
  // link's real target are checked as well.
  EXPECT_EQ(found->path, Path("/outside"));
  EXPECT_TRUE(found->writers.world);
}

TEST_F(PosixDirectoryTrustTest, AStickyParentKeepsOnlyRootsOwnEntries) {
  ASSERT_EQ(::chmod(Path("/c/RG").c_str(), 01777), 0);
  // DATA exists and is root's, so the sticky bit keeps others from replacing it although they can
  // write to its parent.
  EXPECT_FALSE(Find("/c/RG/DATA"));
  // Nothing there yet: anyone could make it.
  std::optional<UntrustedEntry> found = Find("/c/RG/MSGS");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, Path("/c/RG"));
  // A link that another account owns there can be replaced by that account.
  ASSERT_EQ(::symlink("DATA", Path("/c/RG/TEXT").c_str()), 0);
  EXPECT_FALSE(Find("/c/RG/TEXT"));
  // lchown changes the link itself; chown would follow it and change DATA instead.
  ASSERT_EQ(::lchown(Path("/c/RG/TEXT").c_str(), 65534, 65534), 0);
  found = Find("/c/RG/TEXT");
  ASSERT_TRUE(found);
  // The directory is reported and not the link, since write access to the directory is what the
  // sticky bit no longer holds back.
  EXPECT_EQ(found->path, Path("/c/RG"));
}

// A file that steers the run or that it writes into, under the same rule
// as a directory; what else is in its place is left to the run.
TEST_F(PosixDirectoryTrustTest, FindsWhoElseCanWriteAFile) {
  struct Case {
    const char* what;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    const char* acl;  // an access ACL in setfacl's text form, or null
    bool found;
  };
  // 0602 gives others write without read, which is enough for a finding. The 0444 file counts
  // because its owner could make it writable again.
  const Case cases[] = {
      {"root's", 0, 0, 0644, nullptr, false},
      {"group-writable by root's group", 0, 0, 0664, nullptr, false},
      {"world-writable", 0, 0, 0666, nullptr, true},
      {"world-writable only", 0, 0, 0602, nullptr, true},
      {"group-writable by another group", 0, 65534, 0664, nullptr, true},
      {"another owner, read-only", 65534, 0, 0444, nullptr, true},
      {"ACL names a user who may write", 0, 0, 0644, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--",
       true},
      {"ACL's mask takes the write away", 0, 0, 0644, "u::rw-,u:65534:rw-,g::r--,m::r--,o::r--",
       false},
  };
  // The directories above stay root's at 0755, so a finding in this test can come from the file
  // alone.
  const std::string file = Path("/c/RG/DATA/Sysop.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is made anew for each row, and removing it at the end drops its owner, mode and ACL
    // together, so nothing has to be put back.
    ASSERT_EQ(::close(::creat(file.c_str(), 0644)), 0);
    ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.acl != nullptr) {
      acl_t acl = ::acl_from_text(c.acl);
      ASSERT_NE(acl, nullptr);
      ASSERT_EQ(::acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl), 0);
      ::acl_free(acl);
    }
    std::optional<UntrustedEntry> found = FindFile("/c/RG/DATA/Sysop.log");
    EXPECT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->path, file);
      EXPECT_TRUE(found->is_file);
      EXPECT_EQ(found->facts.owner, c.uid);
    }
    ASSERT_EQ(::unlink(file.c_str()), 0);
  }
}

TEST_F(PosixDirectoryTrustTest, AFilesDirectoriesCountUpToTheRoot) {
  // Missing, or of another kind: nothing to judge, and nothing opened.
  EXPECT_FALSE(FindFile("/c/RG/DATA/Users.Bak"));
  // Opening a FIFO for reading blocks until a writer comes, so a check that opened its path that
  // way would hang here.
  ASSERT_EQ(::mkfifo(Path("/c/RG/DATA/FIFO").c_str(), 0666), 0);
  EXPECT_FALSE(FindFile("/c/RG/DATA/FIFO"));
  ASSERT_EQ(::close(::creat(Path("/c/RG/DATA/Sysop.log").c_str(), 0644)), 0);

  // A directory on the way, up to "/".
  ASSERT_EQ(::chmod(root_.c_str(), 0777), 0);
  std::optional<UntrustedEntry> found = FindFile("/c/RG/DATA/Sysop.log");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, root_);
  // Tells a directory on the way from the file itself; the wording of the cause and of the refusal
  // depends on this flag.
  EXPECT_FALSE(found->is_file);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);

  // The directory that holds the file, sticky and root's, keeps root's file
  // but not one that is missing or another account's.
  ASSERT_EQ(::chmod(Path("/c/RG/DATA").c_str(), 01777), 0);
  EXPECT_FALSE(FindFile("/c/RG/DATA/Sysop.log"));
  // The missing file has no owner that the sticky bit could protect, so the directory where it
  // could be created is the finding.
  found = FindFile("/c/RG/DATA/Users.Bak");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, Path("/c/RG/DATA"));
  ASSERT_EQ(::chown(Path("/c/RG/DATA/Sysop.log").c_str(), 65534, 65534), 0);
  found = FindFile("/c/RG/DATA/Sysop.log");
  ASSERT_TRUE(found);
  // With the file no longer root's, the sticky directory does not guard it either; of the two, the
  // file is the one reported.
  EXPECT_TRUE(found->is_file);
  // Takes the write access away again, so the findings for the link below can come just from the
  // place it leads to.
  ASSERT_EQ(::chmod(Path("/c/RG/DATA").c_str(), 0755), 0);

  // A link of the sysop's to a file elsewhere: the directories of the place
  // it leads to are on the way too.
  ASSERT_EQ(::close(::creat(Path("/outside/deep/log").c_str(), 0644)), 0);
  ASSERT_EQ(::symlink(Path("/outside/deep/log").c_str(), Path("/c/RG/LOG").c_str()), 0);
  // The first look passes, which shows that the chmod of "/outside" that follows is what causes
  // the finding.
  EXPECT_FALSE(FindFile("/c/RG/LOG"));
  ASSERT_EQ(::chmod(Path("/outside").c_str(), 0777), 0);
  found = FindFile("/c/RG/LOG");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, Path("/outside"));
}

// Sets PATH for as long as it lives.
class PathVariable {
 public:
  // The old value is copied before setenv runs, because the pointer from getenv may no longer be
  // valid after the variable changes.
  explicit PathVariable(const std::string& value) {
    if (const char* old = ::getenv("PATH")) saved_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  // Also runs when a failed ASSERT leaves the test early, so the changed PATH does not reach later
  // tests in the process.
  ~PathVariable() {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  // Empty when PATH was not set at all, which is put back with unsetenv; a PATH set to an empty
  // string is kept as a value.
  std::optional<std::string> saved_;
};

TEST_F(PosixDirectoryTrustTest, FindsTheProgramAsPathFindsIt) {
  for (const char* dir : {"/bin1", "/bin2"}) ASSERT_EQ(::mkdir(Path(dir).c_str(), 0755), 0);
  const std::string program = Path("/bin2/dosrun");
  ASSERT_EQ(::close(::creat(program.c_str(), 0755)), 0);
  // Not executable: passed over, as posix_spawnp passes it.
  ASSERT_EQ(::close(::creat(Path("/bin1/dosrun").c_str(), 0644)), 0);
  // /bin1 is searched first, so finding the program in /bin2 proves that the file without execute
  // permission was passed over. The object lives to the end of the test, and every lookup below
  // uses this PATH.
  PathVariable path(Path("/bin1") + ":" + Path("/bin2"));

  ProgramFinding found = trust_.FindProgramWritableByOthers("dosrun");
  EXPECT_EQ(found.path, program);
  EXPECT_FALSE(found.untrusted);
  // A name with a slash is taken as a path and not searched for.
  EXPECT_EQ(trust_.FindProgramWritableByOthers(program).path, program);
  // A program that is not found is told by the empty path.
  EXPECT_EQ(trust_.FindProgramWritableByOthers("nosuch").path, "");

  // A directory searched first would let another account put a program of
  // its own before the one found.
  ASSERT_EQ(::chmod(Path("/bin1").c_str(), 0777), 0);
  found = trust_.FindProgramWritableByOthers("dosrun");
  ASSERT_TRUE(found.untrusted);
  EXPECT_EQ(found.untrusted->path, Path("/bin1"));
  // The same program named by its full path passes, as the directories in PATH play no part then.
  EXPECT_FALSE(trust_.FindProgramWritableByOthers(program).untrusted);
  ASSERT_EQ(::chmod(Path("/bin1").c_str(), 0755), 0);

  // The program itself, and the directory it is in.
  ASSERT_EQ(::chmod(program.c_str(), 0777), 0);
  // The program's own mode has to count whether it was found through PATH or named in full.
  for (const std::string& name : {std::string("dosrun"), program}) {
    found = trust_.FindProgramWritableByOthers(name);
    ASSERT_TRUE(found.untrusted) << name;
    EXPECT_EQ(found.untrusted->path, program);
    EXPECT_TRUE(found.untrusted->is_file);
  }
  // The program is put back first, so that the directory holding it is the one thing left to find.
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Path("/bin2").c_str(), 0777), 0);
  found = trust_.FindProgramWritableByOthers(program);
  ASSERT_TRUE(found.untrusted);
  EXPECT_EQ(found.untrusted->path, Path("/bin2"));
}

}  // namespace
}  // namespace vestran
