// Whether root may work in a directory.
//
// The BBS tree usually belongs to the account that runs the BBS (DOSBox,
// dosemu), while cron may run the programs as root.  Whoever can write into
// a directory can plant a link or a file there, or put a link in place of a
// directory below it, and so turn root's reads and writes of the names in
// it into reads and writes of anything on the system.  So a run as root
// first makes sure that no account but root can write into the directories
// it works in, nor into the directories above them.
//
// An account other than root can write into a directory when
//   - it owns the directory (the owner can always give itself the right),
//   - the group-write bit is set and the group is not root's (gid 0),
//   - the others-write bit is set, or
//   - its access ACL grants write to a named user or group other than root,
//     or to the owning group (not root's), within the ACL's mask.
//
// One exception, for directories above the one a run works in: a
// directory owned by root with the sticky bit (like /tmp) lets others make
// entries, but lets nobody but root remove or rename an entry that root
// owns.  The entry on the way down is then root's to keep, so such a
// directory is passed when that entry is owned by root.  A directory the
// run works in gets no such exception: others could still make the names
// the run is about to create.
//
// A name is checked on the path as it is written, each directory on the way
// judged by what it leads to (a link the sysop made is followed), and on
// the real path the kernel arrives at, up to the directory where the check
// stops: for a name on a DOS drive the drive's directory (the sysop chose
// that folder for the drive, and what lies above it is the host's), for the
// working directory and a name without a drive "/".  When the real
// path leaves that directory (through a link), its check goes on up to "/".
#ifndef VESTRAN_PLATFORM_DIRECTORY_TRUST_H_
#define VESTRAN_PLATFORM_DIRECTORY_TRUST_H_

#include <optional>
#include <string>
#include <vector>

namespace vestran {

// One entry of a directory's access ACL.
struct AclEntry {
  enum Tag { kUserObj, kUser, kGroupObj, kGroup, kMask, kOther };
  Tag tag = kOther;
  unsigned id = 0;  // the uid of kUser, the gid of kGroup
  bool write = false;
};

// What stat and the ACL tell of a directory.
struct DirectoryFacts {
  unsigned owner = 0;
  unsigned group = 0;
  unsigned mode = 0;  // permission bits with the sticky bit (st_mode & 07777)
  // The access ACL when it holds more than the three entries of the mode
  // bits; empty otherwise (then the mode bits tell everything).
  std::vector<AclEntry> acl;
};

// Who besides root can write into a directory, as WritersBesidesRoot finds.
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
// including `stop` ("/" when `path` does not lie under `stop`).  Repeated
// and trailing slashes are ignored.
std::vector<std::string> DirectoriesUpTo(const std::string& path, const std::string& stop);

// A directory that an account other than root can write into.
struct UntrustedDirectory {
  std::string path;  // as checked (Linux path)
  DirectoryFacts facts;
  DirectoryWriters writers;
  std::string owner_name;  // the owner's user name, or its number
  std::string group_name;  // the name of `writers.group`'s group, or its number
  std::string acl_name;    // the name of `writers.acl_grant`'s user or group, or its number
};

class DirectoryTrust {
 public:
  virtual ~DirectoryTrust() = default;

  // Whether the process runs with the effective user id 0.
  virtual bool RunsAsRoot() = 0;

  // The first directory among the Linux path `directory` and those above
  // it up to the Linux path `stop` (see the top of this file) that an
  // account other than root can write into; nothing when there is none.  A
  // directory that does not exist is passed over: the run reports a
  // missing one its own way.
  virtual std::optional<UntrustedDirectory> FindWritableByOthers(const std::string& directory,
                                                                 const std::string& stop) = 0;
};

class PosixDirectoryTrust : public DirectoryTrust {
 public:
  bool RunsAsRoot() override;
  std::optional<UntrustedDirectory> FindWritableByOthers(const std::string& directory,
                                                         const std::string& stop) override;
};

// A directory to check, with the directory where its check stops.
struct TrustedDirectoryCheck {
  std::string path;
  std::string stop;
  bool operator==(const TrustedDirectoryCheck&) const = default;
};

// How the program is started, for the hint of a refusal: cron or a service
// runs it unattended, the sysop starts it at a terminal.
enum class StartedBy { kSchedule, kSysop };

// When the process runs as root: throws Refusal (exit status 77) with the
// line "PROGRAM: will not run as root in a directory another account can
// write: PATH: CAUSE; HINT" for the first of `checks` that fails.  Does
// nothing for any other user, whom the kernel keeps to their own rights.
void RefuseRootInDirectoriesOthersCanWrite(DirectoryTrust& trust, const std::string& program,
                                           StartedBy started_by,
                                           const std::vector<TrustedDirectoryCheck>& checks);

// The CAUSE and HINT of that line, such as "owned by bbs (uid 1000); run
// vestran as bbs instead (in that user's crontab, or with User= in the
// systemd unit)", or for a directory of root's "owned by root (uid 0),
// world-writable; take that access away (chmod o-w)".
std::string UntrustedDirectoryCause(const UntrustedDirectory& found, const std::string& program,
                                    StartedBy started_by);

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_DIRECTORY_TRUST_H_
