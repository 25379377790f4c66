// PosixFileSystem::AppendText: lines appended to a DOS text file the BBS
// owns, whole or not at all, in place of a closing Ctrl-Z (file_system.h).
//
// The file is opened with O_APPEND, so every write of ours lands at the end
// of the file as it is at that moment, never over a line the BBS appended
// meanwhile.  Cutting a closing 0x1A off needs the file's length, which the
// BBS can change between our look at it and the ftruncate: the tail is read
// again until the length holds still, which leaves a window of a few
// microseconds, against the BBS's one line per caller event.  The same holds
// for the cut back after a failed write.
//
// Putting the end-of-file bytes back after a failure is itself a write: it
// reaches the file whenever the file could hold them before, which is the
// case for a full disk (they were on it) and for a file-size limit at or
// past the file's old length.  A limit below the old length (the file was
// already too large for it) can leave the tail short.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.h"
#include "platform/posix_file_system.h"

namespace vestran {
namespace {

// How far from the end a DOS appender looks for the file's closing 0x1A.
constexpr size_t kEndOfFileWindow = 128;
constexpr char kCtrlZ = 0x1A;

[[noreturn]] void Fail(int err, bool writing, const char* verb, const std::string& name) {
  throw RunError(ErrorCodeFromErrno(err, writing), Where(verb, name));
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

uint64_t SizeOf(int fd, const std::string& name) {
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail(errno, false, "read", name);
  return static_cast<uint64_t>(st.st_size);
}

// Writes all of `bytes` to the end of the file; returns 0, or the errno of
// the failure.
int WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return ENOSPC;
    done += static_cast<size_t>(put);
  }
  return 0;
}

// Where the lines go: the offset of the first 0x1A among the last 128 bytes
// of a file of `size` bytes, or `size`; `tail` gets the bytes from there on.
uint64_t FindCut(int fd, uint64_t size, std::string& tail, const std::string& name) {
  const size_t window = static_cast<size_t>(std::min<uint64_t>(kEndOfFileWindow, size));
  const uint64_t from = size - window;
  char buffer[kEndOfFileWindow];
  size_t got = 0;
  while (got < window) {
    ssize_t n = ::pread(fd, buffer + got, window - got, static_cast<off_t>(from + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, false, "read", name);
    }
    if (n == 0) break;  // cut shorter meanwhile; the caller looks again
    got += static_cast<size_t>(n);
  }
  const char* z = std::find(buffer, buffer + got, kCtrlZ);
  if (z == buffer + got) {
    tail.clear();
    return size;
  }
  tail.assign(z, static_cast<size_t>(buffer + got - z));
  return from + static_cast<uint64_t>(z - buffer);
}

}  // namespace

void PosixFileSystem::AppendText(const std::string& dos_name, const std::string& lines,
                                 bool create_if_missing) {
  // Only a regular file takes lines: the type is looked at before the
  // open, and again on the open file.  O_NONBLOCK and O_NOFOLLOW keep a
  // FIFO or a link swapped in after the look from holding the run or
  // sending the lines elsewhere.
  TrustedPlace place = Place(dos_name, "append", /*writing=*/true);
  if (place.exists && !S_ISREG(place.st.st_mode)) {
    throw RunError(kAccessDenied, Where("append", dos_name));
  }
  if (!place.exists && !create_if_missing) {
    throw RunError(kFileNotFound, Where("append", dos_name));
  }
  // Read access finds the closing 0x1A.
  const int flags =
      O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (create_if_missing ? O_CREAT : 0);
  int fd = ::openat(place.dir.get(), place.name.c_str(), O_RDWR | flags, 0666);
  bool readable = true;
  if (fd < 0 && errno == EACCES) {
    // A file we may append to but not read: the lines go after its end.
    fd = ::openat(place.dir.get(), place.name.c_str(), O_WRONLY | flags, 0666);
    readable = false;
  }
  if (fd < 0) Fail(errno, create_if_missing, "append", dos_name);
  Descriptor file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw RunError(kAccessDenied, Where("append", dos_name));
  }

  uint64_t size = static_cast<uint64_t>(st.st_size);
  uint64_t cut = size;
  std::string tail;
  if (readable) {
    for (int look = 0; look < 5; ++look) {
      cut = FindCut(fd, size, tail, dos_name);
      const uint64_t now = SizeOf(fd, dos_name);
      if (now == size) break;
      size = now;
      cut = size;
      tail.clear();
    }
  }
  if (cut < size && ::ftruncate(fd, static_cast<off_t>(cut)) != 0) {
    Fail(errno, true, "write", dos_name);
  }

  if (int err = WriteAll(fd, lines); err != 0) {
    // Back to the length before the lines, then the end-of-file bytes that
    // were cut off for them.  Best effort: the error that stopped the lines
    // is the one reported.
    if (::ftruncate(fd, static_cast<off_t>(cut)) == 0) WriteAll(fd, tail);
    Fail(err, true, "write", dos_name);
  }
  if (::close(file.release()) != 0 && errno != EINTR) Fail(errno, true, "close", dos_name);
}

}  // namespace vestran
