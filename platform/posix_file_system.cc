#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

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

void PosixFileSystem::ReplaceWhole(const std::string& dos_name, const std::string& bytes) {
  ResolvedPath path = ResolveDosPath(dos_name, env_);
  if (path.error != 0) throw RunError(path.error, Where("create", dos_name));
  std::string dir = ".";
  size_t slash = path.host.rfind('/');
  if (slash != std::string::npos) dir = path.host.substr(0, slash == 0 ? 1 : slash);

  std::string temp = dir + "/.vestran-tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno, true, "create", dos_name);
  PosixFile file(fd, dos_name);
  try {
    file.WriteAt(0, bytes.data(), bytes.size());
    if (::fsync(fd) != 0) Fail(errno, true, "write", dos_name);
    // A new file gets the permissions a plain create would give it.
    mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    mode_t mode = (::stat(path.host.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~mask);
    ::fchmod(fd, mode);
    file.Close();
    if (::rename(temp.c_str(), path.host.c_str()) != 0) Fail(errno, true, "rename", dos_name);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace vestran
