#include "filesystem/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vestran {
namespace {

// Six characters of a temporary name.  Names only have to differ from the
// names in the directory, which a failed attempt reports (EEXIST); the
// randomness keeps such attempts rare.
std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy yet (early at boot): a sequence from the process id
    // still tells two runs apart, and EEXIST catches a collision.
    static uint32_t state = static_cast<uint32_t>(::getpid()) * 2654435761u;
    for (uint8_t& b : bytes) {
      state = state * 1103515245u + 12345u;
      b = static_cast<uint8_t>(state >> 16);
    }
  }
  std::string suffix;
  for (uint8_t b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

constexpr int kNameAttempts = 100;

// Errors with which a file system (or an older kernel) refuses O_TMPFILE
// itself, rather than the file: the named file is made instead.
bool RefusesUnnamedFiles(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// An unnamed file gets its name through its /proc entry; without /proc it
// could not get one, so it is never made unnamed.
bool CanNameUnnamedFiles() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

// The leftovers of the directory `name` in the directory open as `at`.
int RemoveLeftoversAt(int at, const std::string& name, const std::string& prefix) {
  if (prefix.empty()) return 0;
  const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return 0;
  }
  int removed = 0;
  while (dirent* entry = ::readdir(listing)) {
    const std::string entry_name = entry->d_name;
    if (entry_name.compare(0, prefix.size(), prefix) != 0) continue;
    // Only files: a link or a directory under such a name is nobody's
    // leftover of ours.
    struct stat st;
    if (::fstatat(::dirfd(listing), entry_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    if (::unlinkat(::dirfd(listing), entry_name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!name_.empty()) ::unlinkat(dir_, name_.c_str(), 0);
  if (dir_ >= 0) ::close(dir_);
}

int TemporaryFile::Create(int dir, const std::string& prefix, mode_t mode, bool allow_unnamed) {
  prefix_ = prefix;
  int err = EEXIST;
  if (allow_unnamed && CanNameUnnamedFiles()) {
    fd_ = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    err = fd_ >= 0 ? 0 : errno;
    if (fd_ < 0 && !RefusesUnnamedFiles(err)) return err;
  }
  for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
    std::string name = prefix + RandomSuffix();
    fd_ = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      name_ = name;
      err = 0;
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  if (err != 0) return err;
  // The directory's own descriptor, for every later step.
  if (dir_ >= 0) ::close(dir_);
  dir_ = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (dir_ < 0) {
    err = errno;
    if (!name_.empty()) ::unlinkat(dir, name_.c_str(), 0);
    name_.clear();
    ::close(fd_);
    fd_ = -1;
    return err;
  }
  return 0;
}

int TemporaryFile::CommitAs(const std::string& name) {
  if (fd_ < 0) return EBADF;
  if (name_.empty()) {
    // The unnamed file's /proc entry names the file itself, not a path.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    int err = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && err == EEXIST; ++attempt) {
      std::string temporary = prefix_ + RandomSuffix();
      if (::linkat(AT_FDCWD, proc.c_str(), dir_, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = temporary;
        err = 0;
      } else {
        err = errno;
      }
    }
    if (err != 0) return err;
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return errno;
  if (::renameat(dir_, name_.c_str(), dir_, name.c_str()) != 0) return errno;
  name_.clear();
  return 0;
}

int RemoveLeftoverTemporaries(const std::string& dir, const std::string& prefix) {
  return RemoveLeftoversAt(AT_FDCWD, dir, prefix);
}

int RemoveLeftoversIn(int dir, const std::string& prefix) {
  return RemoveLeftoversAt(dir, ".", prefix);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

mode_t ReplacementMode(int dir, const std::string& name, mode_t fallback) {
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, 0) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return fallback & ~mask;
}

}  // namespace vestran
