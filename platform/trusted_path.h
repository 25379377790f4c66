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
#ifndef VESTRAN_PLATFORM_TRUSTED_PATH_H_
#define VESTRAN_PLATFORM_TRUSTED_PATH_H_

#include <sys/stat.h>
#include <unistd.h>

#include <string>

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

// Walks `host_path`, absolute or relative to the current directory.
// "." and ".." are taken as the kernel takes them, from the directory
// actually reached.
TrustedPlace WalkTrusted(const std::string& host_path, LastLink last = LastLink::kFollow);

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_TRUSTED_PATH_H_
