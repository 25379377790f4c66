// Whether root may work in a directory, and with a file.
//
// The BBS tree usually belongs to the account that runs the BBS (DOSBox,
// dosemu), while cron may run the programs as root.  Whoever can write into
// a directory can plant a link or a file there, or put a link or a tree of
// its own in place of a directory below it, and so turn root's reads and
// writes of the names in it into reads and writes of anything on the
// system.  Whoever can write a file that names the run's directories
// (Renegade.dat, Plevorin.Cfg, Fdnet.dat) sends root's writes wherever it
// likes, and whoever can write the program that COMSPEC names runs its own
// code as root.  So a run as root first makes sure that no account but root
// can write into the directories it works in, nor into any directory above
// them up to "/", nor into the files that steer it or that it writes into,
// nor into the program it starts or a directory on the way to it.
//
// An account other than root can write into a directory or a file when
//   - it owns it (the owner can always give itself the right),
//   - the group-write bit is set and the group is not root's (gid 0),
//   - the others-write bit is set, or
//   - its access ACL grants write to a named user or group other than root,
//     or to the owning group (not root's), within the ACL's mask.
// (The run is root's, so "root" is also the account that runs it.)
//
// One exception, for the directories above the one a run works in (and
// above a file or program it checks): a directory owned by root with the
// sticky bit (like /tmp) lets others make entries, but lets nobody but root
// remove or rename an entry that root owns.  The entry on the way down is
// then root's to keep, so such a directory is passed when that entry is
// owned by root.  A directory the run works in gets no such exception:
// others could still make the names the run is about to create.
//
// A name is checked on the path as it is written, each directory on the way
// judged by what it leads to (a link the sysop made is followed), and on
// the real path the kernel arrives at, each up to "/".
#ifndef VESTRAN_DOSNAMES_DIRECTORY_TRUST_H_
#define VESTRAN_DOSNAMES_DIRECTORY_TRUST_H_

#include <optional>
#include <string>
#include <vector>

namespace vestran {

// One entry of an access ACL.
struct AclEntry {
  enum Tag { kUserObj, kUser, kGroupObj, kGroup, kMask, kOther };
  Tag tag = kOther;
  unsigned id = 0;  // the uid of kUser, the gid of kGroup
  bool write = false;
};

// What stat and the ACL tell of a directory or a file.
struct DirectoryFacts {
  unsigned owner = 0;
  unsigned group = 0;
  unsigned mode = 0;  // permission bits with the sticky bit (st_mode & 07777)
  // The access ACL when it holds more than the three entries of the mode
  // bits; empty otherwise (then the mode bits tell everything).
  std::vector<AclEntry> acl;
};

// Who besides root can write into a directory or a file, as
// WritersBesidesRoot finds.
struct DirectoryWriters {
  bool foreign_owner = false;         // an account other than root owns it
  std::optional<unsigned> group;      // the non-root owning group can write (mode or ACL)
  bool world = false;                 // the others-write bit is set
  std::optional<AclEntry> acl_grant;  // the first named ACL entry that gives write
  bool Any() const { return foreign_owner || group || world || acl_grant; }
};

DirectoryWriters WritersBesidesRoot(const DirectoryFacts& facts);

// Whether a directory above the one worked in may be passed although
// others can write into it: it is root's and sticky, and the entry on the
// way down (`child_owner`, that entry's own owner, not what a link leads to)
// is root's.
bool StickyGuardsEntry(const DirectoryFacts& facts, unsigned child_owner);

// The directories whose write access a check of `path` looks at, nearest
// first: `path` and each directory above it, as written, up to and
// including "/" (up to its first part when `path` is relative).  Repeated
// and trailing slashes are ignored.
std::vector<std::string> DirectoriesUpTo(const std::string& path);

// A directory or a file that an account other than root can write into.
struct UntrustedEntry {
  std::string path;      // as checked (Linux path)
  bool is_file = false;  // the file checked itself, not a directory on its way
  DirectoryFacts facts;
  DirectoryWriters writers;
  std::string owner_name;  // the owner's user name, or its number
  std::string group_name;  // the name of `writers.group`'s group, or its number
  std::string acl_name;    // the name of `writers.acl_grant`'s user or group, or its number
};

// Where a program is started from, and what another account can change of
// it (DirectoryTrust::FindProgramWritableByOthers).
struct ProgramFinding {
  // The file that would be started, as found (Linux path); empty when none
  // is found.
  std::string path;
  // The program itself, or the first directory on the way to it or searched
  // before it, that an account other than root can write into.
  std::optional<UntrustedEntry> untrusted;
};

class DirectoryTrust {
 public:
  virtual ~DirectoryTrust() = default;

  // Whether the process runs with the effective user id 0.
  virtual bool RunsAsRoot() = 0;

  // The first directory among the Linux path `directory` and those above
  // it up to "/" (see the top of this file) that an account other than
  // root can write into; nothing when there is none.  A directory that
  // does not exist is passed over: the run reports a missing one its own
  // way.
  virtual std::optional<UntrustedEntry> FindWritableByOthers(const std::string& directory) = 0;

  // The file at the Linux path `file` (what a link leads to) when an
  // account other than root can write it, or else the first directory
  // above it, as written and on its real path, up to "/", that such an
  // account can write into.  A missing file, and anything but a regular
  // file, is passed over: the run makes the one and reports the other its
  // own way (its directories are checked all the same).
  virtual std::optional<UntrustedEntry> FindFileWritableByOthers(const std::string& file) = 0;

  // The program that starting `program` (the value of COMSPEC) runs: a name
  // with a slash is that file; a bare name is looked for in the directories
  // of PATH in turn, as posix_spawnp looks ("/bin:/usr/bin" when PATH is
  // unset).  Untrusted is the program, when another account can write it,
  // or a directory on the way to it (as FindFileWritableByOthers), or one of
  // the directories of PATH searched before it (a program put there would
  // be started instead; each is checked as FindWritableByOthers checks).
  virtual ProgramFinding FindProgramWritableByOthers(const std::string& program) = 0;
};

class PosixDirectoryTrust : public DirectoryTrust {
 public:
  bool RunsAsRoot() override;
  std::optional<UntrustedEntry> FindWritableByOthers(const std::string& directory) override;
  std::optional<UntrustedEntry> FindFileWritableByOthers(const std::string& file) override;
  ProgramFinding FindProgramWritableByOthers(const std::string& program) override;
};

// One thing a run as root checks before it starts.
struct TrustCheck {
  enum Kind {
    kDirectory,  // a directory the run works in (a Linux path)
    kFile,       // a file that steers the run or that it writes into, when it exists
    kProgram,    // the program COMSPEC names (its value, as it stands)
  };
  Kind kind = kDirectory;
  std::string path;
  bool operator==(const TrustCheck&) const = default;
};

// How the program is started, for the hint of a refusal: cron or a service
// runs it unattended, the sysop starts it at a terminal.
enum class StartedBy { kSchedule, kSysop };

// The WHAT of a refusal, by what was found: a directory (also one on the
// way to a file), a file, or the program COMSPEC names (or a directory on
// its way).
inline constexpr char kRootInDirectory[] =
    "will not run as root in a directory another account can write";
inline constexpr char kRootWithFile[] =
    "will not run as root with a file another account can write";
inline constexpr char kRootWithProgram[] =
    "will not run as root with a COMSPEC program another account can change";

// When the process runs as root: throws Refusal (exit status 77) with the
// line "PROGRAM: WHAT: PATH: CAUSE; HINT" for the first of `checks` that
// fails.  Does nothing for any other user, whom the kernel keeps to their
// own rights.
void RefuseRootWhereOthersCanWrite(DirectoryTrust& trust, const std::string& program,
                                   StartedBy started_by, const std::vector<TrustCheck>& checks);

// The CAUSE and HINT of that line.  For a directory such as "owned by bbs
// (uid 1000); run vestran as bbs instead (in that user's crontab, or with
// User= in the systemd unit)", or for a directory of root's "owned by root
// (uid 0), world-writable; take that access away (chmod o-w)"; for a file
// such as "owned by root (uid 0), mode 0666, world-writable; take that
// access away (chmod go-w)" or "owned by bbs (uid 1000), mode 0644; make it
// root's (chown root)".
std::string UntrustedEntryCause(const UntrustedEntry& found, const std::string& program,
                                StartedBy started_by);

}  // namespace vestran

#endif  // VESTRAN_DOSNAMES_DIRECTORY_TRUST_H_
