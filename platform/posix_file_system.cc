#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "platform/dos_path.h"
#include "platform/error.h"

namespace vestran {
namespace {

[[noreturn]] void Fail(int err, bool writing, const char* verb, const std::string& name) {
  throw RunError(ErrorCodeFromErrno(err, writing), Where(verb, name));
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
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
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(errno, true, "close", name_);
  }

 private:
  int fd_;
  std::string name_;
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

// The mode a file replaced at `host` keeps: its old one, or else `fallback`
// less the umask, as a plain create would give it.
mode_t ReplacementMode(const std::string& host, mode_t fallback) {
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return fallback & ~mask;
}

// Creates a temporary file beside the file `dos_name` names, lets `fill`
// write it, gives it `mode` and renames it over the file.  On any failure the
// temporary file is removed and the file stays as it was.
void WriteBeside(const std::string& dos_name, const Environment& env, mode_t fallback_mode,
                 const std::function<void(PosixFile&)>& fill, bool sync) {
  ResolvedPath path = ResolveDosPath(dos_name, env);
  if (path.error != 0) throw RunError(path.error, Where("create", dos_name));
  std::string dir = ".";
  size_t slash = path.host.rfind('/');
  if (slash != std::string::npos) dir = path.host.substr(0, slash == 0 ? 1 : slash);

  std::string temp = dir + "/.vestran-tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno, true, "create", dos_name);
  PosixFile file(fd, dos_name);
  try {
    fill(file);
    if (sync && ::fsync(fd) != 0) Fail(errno, true, "write", dos_name);
    ::fchmod(fd, ReplacementMode(path.host, fallback_mode));
    file.Close();
    if (::rename(temp.c_str(), path.host.c_str()) != 0) Fail(errno, true, "rename", dos_name);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace

void PosixFileSystem::ReplaceWhole(const std::string& dos_name, const std::string& bytes) {
  WriteBeside(
      dos_name, env_, 0666, [&](PosixFile& file) { file.WriteAt(0, bytes.data(), bytes.size()); },
      /*sync=*/true);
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
  WriteBeside(
      to, env_, st.st_mode & 0666,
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

}  // namespace vestran
