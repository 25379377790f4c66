// Linux paths walked one name at a time, following only the symbolic links
// that link_rule.h trusts.
//
// The kernel follows every link on a path it is given.  To follow only
// some, the path is walked here a component at a time from an O_PATH
// descriptor of the directory reached so far: each name is opened with
// O_PATH | O_NOFOLLOW, which opens a link, a FIFO or a device without
// following, blocking or waking a driver, and looked at on that descriptor
// (fstat).  A link is judged on that same descriptor and read through it,
// so the link followed is the link judged; a directory is entered through
// its descriptor, so a name swapped for a link after the look is never
// followed.  The walk ends at the directory that holds the last name, open,
// and the last name's lstat: the caller opens the file there with openat
// and O_NOFOLLOW, so that nothing between the walk and the open can send it
// through a link.
//
// A walk may also start from a directory the caller holds open (a drive's
// folder, taken once for the whole run): every step is then an openat on the
// descriptor of the step before, so a rename or swap of any directory above
// the start, or of one walked through, sends the walk nowhere else.  Only an
// absolute link starts again from "/"; a walk that comes, that way, to the
// path of a directory the caller holds goes on from the held descriptor.
#ifndef VESTRAN_DOSNAMES_TRUSTED_PATH_H_
#define VESTRAN_DOSNAMES_TRUSTED_PATH_H_

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace vestran {

// A descriptor closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct TrustedPlace {
  // 0, or the errno that ended the walk early: ENOENT for a directory on the
  // way that is missing, ENOTDIR for one that is a file, ELOOP for more than
  // 40 links, and whatever else openat gave.
  int error = 0;
  // When the walk ended at a link it must not follow: that link's Linux path
  // and DescribeUntrustedLink's words for it.  `error` is then 0.
  std::string untrusted_link;
  std::string untrusted_cause;

  UniqueFd dir;          // O_PATH descriptor of the directory that holds the last name
  std::string dir_path;  // that directory's path, with the links on the way resolved
  std::string name;      // the last name ("." for a path that names a directory by itself)
  bool exists = false;   // whether the last name is an entry of `dir`
  struct stat st {};     // its lstat, when it exists

  bool ok() const { return error == 0 && untrusted_link.empty(); }
  bool refused() const { return !untrusted_link.empty(); }
  // dir_path and name joined.
  std::string Path() const;
};

enum class LastLink {
  kFollow,  // a link in the last place is followed (when trusted) to what it names
  kKeep,    // the last name is taken as it is, link or not (to remove it, say)
};

// How the names given to a walk are looked up (the components of a link's
// text are always looked up exactly, as the kernel would).
enum class NameCase {
  kExact,
  // As DOS finds a name (dos_path.h): the exact name when there is such an
  // entry, else the first entry in byte order that equals it without regard
  // to ASCII case; a last name found neither way keeps its spelling.  And as
  // a DOS name's directories are either found or not, a directory on the
  // way that cannot be looked up, for whatever reason, ends the walk with
  // ENOENT.
  kIgnoringAsciiCase,
};

// Directories held open by the caller, by their Linux path as a walk spells
// it (dir_path, links resolved), each with its descriptor.  A walk that
// comes to one of these paths on the way to its last name goes on from the
// held descriptor, whatever stands at that path now.
using HeldDirectories = std::map<std::string, int>;

// Walks `host_path`, absolute or relative to the current directory.
// "." and ".." are taken as the kernel takes them, from the directory
// actually reached.
TrustedPlace WalkTrusted(const std::string& host_path, LastLink last = LastLink::kFollow);

// Where a walk of `host_path` starts: "/" when it is absolute, else the
// current directory (dir_path from getcwd), as the place of name ".".
TrustedPlace StartOfWalk(const std::string& host_path);

// Walks `names`, one component each, from the directory open as `start`
// (an O_PATH descriptor will do; it stays the caller's), whose Linux path is
// `start_path`.  No names: the place is that directory itself, name ".".
TrustedPlace WalkTrustedFrom(int start, const std::string& start_path,
                             const std::vector<std::string>& names,
                             LastLink last = LastLink::kFollow,
                             NameCase name_case = NameCase::kExact,
                             const HeldDirectories* held = nullptr);

// The directory at `host_path` itself, walked as WalkTrusted walks: on
// success `dir` is its descriptor and `name` is "."; a path that ends at
// something other than a directory is ENOTDIR, one that is missing ENOENT.
TrustedPlace WalkToDirectory(const std::string& host_path, const HeldDirectories* held = nullptr);

}  // namespace vestran

#endif  // VESTRAN_DOSNAMES_TRUSTED_PATH_H_
