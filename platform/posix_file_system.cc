#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/temporary_file.h"

namespace vestran {
namespace {

[[noreturn]] void Fail(int err, bool writing, const char* verb, const std::string& name) {
  throw RunError(ErrorCodeFromErrno(err, writing), Where(verb, name));
}

class PosixFile : public File {
 public:
  // `owns_fd` false: the descriptor belongs to someone else (a temporary
  // file) and is neither closed here nor by Close.
  PosixFile(int fd, std::string name, bool owns_fd = true)
      : fd_(fd), name_(std::move(name)), owns_fd_(owns_fd) {}
  ~PosixFile() override {
    if (fd_ >= 0 && owns_fd_) ::close(fd_);
  }

  const std::string& name() const override { return name_; }
  int fd() const { return fd_; }

  uint64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail(errno, false, "read", name_);
    return static_cast<uint64_t>(st.st_size);
  }

  size_t ReadAt(uint64_t pos, void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t got =
          ::pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(pos + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(errno, false, "read", name_);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  void WriteAt(uint64_t pos, const void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t put = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                             static_cast<off_t>(pos + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail(errno, true, "write", name_);
      }
      if (put == 0) Fail(ENOSPC, true, "write", name_);
      done += static_cast<size_t>(put);
    }
  }

  void Append(const void* buf, size_t n) override {
    // The file is open with O_APPEND: every write goes to the end, also when
    // another program appends to the same file meanwhile.
    size_t done = 0;
    while (done < n) {
      ssize_t put = ::write(fd_, static_cast<const char*>(buf) + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail(errno, true, "write", name_);
      }
      if (put == 0) Fail(ENOSPC, true, "write", name_);
      done += static_cast<size_t>(put);
    }
  }

  void Close() override {
    if (fd_ < 0 || !owns_fd_) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(errno, true, "close", name_);
  }

 private:
  int fd_;
  std::string name_;
  bool owns_fd_;
};

const char* VerbOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
    case OpenMode::kReadWrite:
      return "open";
    case OpenMode::kCreate:
      return "create";
    case OpenMode::kAppend:
      return "append";
  }
  return "open";
}

}  // namespace

std::unique_ptr<File> PosixFileSystem::Open(const std::string& dos_name, OpenMode mode) {
  const char* verb = VerbOf(mode);
  ResolvedPath path = ResolveDosPath(dos_name, env_);
  if (path.error != 0) throw RunError(path.error, Where(verb, dos_name));
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_APPEND;
      break;
  }
  int fd = ::open(path.host.c_str(), flags, 0666);
  if (fd < 0) Fail(errno, mode == OpenMode::kCreate, verb, dos_name);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A directory (or a device) where a file is expected.
    ::close(fd);
    throw RunError(kAccessDenied, Where(verb, dos_name));
  }
  return std::make_unique<PosixFile>(fd, dos_name);
}

bool PosixFileSystem::CanOpenForReading(const std::string& dos_name) {
  ResolvedPath path = ResolveDosPath(dos_name, env_);
  if (path.error != 0 || !path.exists) return false;
  int fd = ::open(path.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

void PosixFileSystem::Remove(const std::string& dos_name) {
  ResolvedPath path = ResolveDosPath(dos_name, env_);
  if (path.error != 0) throw RunError(path.error, Where("remove", dos_name));
  if (::unlink(path.host.c_str()) != 0) Fail(errno, true, "remove", dos_name);
}

namespace {

// How a file written beside another takes its place.
struct Placement {
  std::string host;  // the path it is renamed to
  mode_t mode = 0;
  bool keep_owner = false;  // gets `uid` and `gid`, those of the file it replaces
  uid_t uid = 0;
  gid_t gid = 0;
};

// Makes a temporary file beside `placement.host` (temporary_file.h), lets
// `fill` write it, gives it its mode (and owner) and renames it over the
// file.  On any failure the temporary file is gone and the file stays as it
// was.  Errors name `dos_name`, the file as the program spelled it.
void WriteBeside(const std::string& dos_name, const std::string& prefix, const Placement& placement,
                 const std::function<void(PosixFile&)>& fill, bool sync) {
  TemporaryFile temp;
  if (int err = temp.Create(DirectoryOf(placement.host), prefix, 0600); err != 0) {
    // The file itself is being made: a missing name is its directory.
    if (err == ENOENT) throw RunError(kPathNotFound, Where("create", dos_name));
    Fail(err, true, "create", dos_name);
  }
  PosixFile file(temp.fd(), dos_name, /*owns_fd=*/false);
  fill(file);
  if (sync && ::fsync(temp.fd()) != 0) Fail(errno, true, "write", dos_name);
  // The owner first: a change of owner clears the set-id bits of the mode.
  if (placement.keep_owner && ::fchown(temp.fd(), placement.uid, placement.gid) != 0) {
    Fail(errno, true, "create", dos_name);
  }
  // A file system without Unix modes (vfat) refuses some of them; the file
  // then has what that file system gives every file.
  ::fchmod(temp.fd(), placement.mode);
  if (int err = temp.CommitAs(placement.host); err != 0) Fail(err, true, "rename", dos_name);
}

// The file that `path` names once the symbolic links of its last component
// are followed, a relative link from the directory that holds it; `path`
// itself when it is no link.  A link to nothing gives the path it points
// to, where the file is then created.  Returns 0 or an errno.
int FollowLinks(std::string path, std::string& target) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      target = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = path;
      return 0;
    }
    std::string link(static_cast<size_t>(st.st_size) + 1, '\0');
    for (;;) {
      ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
      if (n < 0) return errno;
      if (static_cast<size_t>(n) < link.size()) {
        link.resize(static_cast<size_t>(n));
        break;
      }
      link.resize(link.size() * 2);  // the link changed meanwhile
    }
    if (link.empty()) return ENOENT;
    path = link[0] == '/' ? link : DirectoryOf(path) + "/" + link;
  }
  return ELOOP;
}

}  // namespace

void PosixFileSystem::ReplaceWhole(const std::string& dos_name, const std::string& bytes) {
  ResolvedPath path = ResolveDosPath(dos_name, env_);
  if (path.error != 0) throw RunError(path.error, Where("create", dos_name));
  Placement placement;
  if (int err = FollowLinks(path.host, placement.host); err != 0) {
    Fail(err, true, "create", dos_name);
  }
  struct stat st;
  if (::stat(placement.host.c_str(), &st) == 0) {
    // DOS never replaces a read-only file, whoever asks.
    if ((st.st_mode & S_IWUSR) == 0) throw RunError(kAccessDenied, Where("create", dos_name));
    placement.mode = st.st_mode & 07777;
    // Only root can give a file away; anyone else's new file is their own.
    placement.keep_owner = ::geteuid() == 0;
    placement.uid = st.st_uid;
    placement.gid = st.st_gid;
  } else {
    placement.mode = ReplacementMode(placement.host, 0666);
  }
  WriteBeside(
      dos_name, temporary_prefix_, placement,
      [&](PosixFile& file) { file.WriteAt(0, bytes.data(), bytes.size()); }, /*sync=*/true);
}

void PosixFileSystem::ReplaceHostFile(const std::string& host_path, const std::string& bytes) {
  if (host_path.empty()) throw RunError(kFileNotFound, Where("create", host_path));
  Placement placement;
  placement.host = host_path;
  placement.mode = ReplacementMode(host_path, 0666);
  WriteBeside(
      host_path, temporary_prefix_, placement,
      [&](PosixFile& file) { file.WriteAt(0, bytes.data(), bytes.size()); }, /*sync=*/true);
}

void PosixFileSystem::CopyWhole(const std::string& from, const std::string& to) {
  std::unique_ptr<File> opened = Open(from, OpenMode::kRead);
  PosixFile& source = static_cast<PosixFile&>(*opened);
  struct stat st;
  if (::fstat(source.fd(), &st) != 0) Fail(errno, false, "read", from);
  // A file is never copied onto itself (under another spelling, a link or a
  // symbolic link): the "copy" would be the very file the caller goes on to
  // change, and renaming it over itself would hand the BBS a new file.
  ResolvedPath target = ResolveDosPath(to, env_);
  struct stat target_st;
  if (target.error == 0 && target.exists && ::stat(target.host.c_str(), &target_st) == 0 &&
      target_st.st_dev == st.st_dev && target_st.st_ino == st.st_ino) {
    throw RunError(kAccessDenied, Where("copy", from) + " onto " + to);
  }
  // Not synced: a kill leaves the old copy or the whole new one either way,
  // and forcing a large user file to the disk would take several times as
  // long as the copy itself.  (On ext4 the rename over the older copy starts
  // writing the new one out at once.)
  if (target.error != 0) throw RunError(target.error, Where("create", to));
  Placement placement;
  placement.host = target.host;
  placement.mode = ReplacementMode(target.host, st.st_mode & 0666);
  WriteBeside(
      to, temporary_prefix_, placement,
      [&](PosixFile& target) {
        // Reserving the space first finds a full disk before anything is
        // copied and lets the file system lay the copy out in one piece,
        // which makes both the copy and its later write-out faster.
        if (st.st_size > 0 && ::fallocate(target.fd(), 0, 0, st.st_size) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS) {
          Fail(errno, true, "write", to);
        }
        uint64_t pos = 0;
        // The kernel copies without bringing the bytes through this process
        // where it can; otherwise, or after a failure that it cannot tell
        // apart, the copy goes on through a buffer from where it stopped.
        for (;;) {
          ssize_t n = ::copy_file_range(source.fd(), nullptr, target.fd(), nullptr, 1 << 30, 0);
          if (n > 0) {
            pos += static_cast<uint64_t>(n);
            continue;
          }
          if (n < 0 && errno == EINTR) continue;
          break;
        }
        std::vector<char> buffer(1 << 20);
        for (;;) {
          size_t got = source.ReadAt(pos, buffer.data(), buffer.size());
          if (got == 0) break;
          target.WriteAt(pos, buffer.data(), got);
          pos += got;
        }
      },
      /*sync=*/false);
  opened->Close();
}

std::string PosixFileSystem::LinuxPath(const std::string& dos_name) {
  ResolvedPath path = ResolveDosPath(dos_name, env_);
  if (path.error != 0) return dos_name;
  if (path.host.empty() || path.host[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path.host;
    std::string base = cwd;
    if (path.host.empty()) return base;
    return base == "/" ? "/" + path.host : base + "/" + path.host;
  }
  return path.host;
}

void PosixFileSystem::RemoveLeftoverTemporaries() {
  vestran::RemoveLeftoverTemporaries(".", temporary_prefix_);
}

}  // namespace vestran
