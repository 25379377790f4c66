// PosixFileSystem::AppendText: lines appended to a DOS text file the BBS
// owns, whole or not at all, in place of a closing Ctrl-Z (file_system.h).
//
// A file without a closing 0x1A gets the lines through O_APPEND, so every
// write of ours lands at the end of the file as it is at that moment, never
// over a line the BBS appended meanwhile.
//
// A file with one gets them at the offset of that 0x1A, written over it and
// the bytes after it, and only then is what is left of those bytes cut off.
// Nothing is cut before the lines are in, because a cut can be undone only
// by writing the bytes back, and a file-size limit below the file's old
// length stops every write past the limit, also one inside the file.  On a
// failure the bytes written over are put back and the file cut to its old
// length: writes inside the part the failed write reached, and a cut that
// shrinks, neither of which a limit or a full disk refuses.
//
// The look at the file's end and the write after it are two steps; another
// program can write between them.  The file's length and time of change are
// looked at again just before the lines go in, and when either moved the
// look is stale: the lines then go after the end through O_APPEND, over
// nothing.  What is left is a window of a few microseconds between that
// check and the write, against the BBS's one line per caller event.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "filesystem/posix_file_system.h"
#include "filesystem/posix_text_append.h"
#include "system/error.h"

namespace vestran {
namespace {

// How far from the end a DOS appender looks for the file's closing 0x1A.
constexpr size_t kEndOfFileWindow = 128;
constexpr char kCtrlZ = 0x1A;

[[noreturn]] void Fail(int err, bool writing, const char* verb, const std::string& name) {
  throw RunError(ErrorCodeFromErrno(err, writing), Where(verb, name)).WithSystemError(err);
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

struct stat StatOf(int fd, const std::string& name) {
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail(errno, false, "read", name);
  return st;
}

// Whether the file is as it was at `before`: its length, and the time of
// its last change, which any write moves on.
bool Unchanged(const struct stat& before, const struct stat& now) {
  return now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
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

// Writes `bytes` at `offset` (a descriptor without O_APPEND); returns 0, or
// the errno of the failure.  `done` gets the number of bytes that reached
// the file, also on a failure.
int WriteAllAt(int fd, const char* bytes, size_t size, uint64_t offset, size_t& done) {
  done = 0;
  while (done < size) {
    ssize_t put = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return ENOSPC;
    done += static_cast<size_t>(put);
  }
  return 0;
}

// Cuts the file back to `length` after a failed write.  Best effort: the
// error that stopped the write is the one reported.
void CutBackTo(int fd, uint64_t length) {
  if (::ftruncate(fd, static_cast<off_t>(length)) != 0) return;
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

void AppendDosLines(int fd, bool readable, const std::string& lines, const std::string& dos_name,
                    const std::function<void()>& after_look) {
  struct stat looked = StatOf(fd, dos_name);
  uint64_t size = static_cast<uint64_t>(looked.st_size);
  uint64_t cut = size;
  std::string tail;
  if (readable) {
    for (int look = 0; look < 5; ++look) {
      cut = FindCut(fd, size, tail, dos_name);
      const struct stat now = StatOf(fd, dos_name);
      if (Unchanged(looked, now)) break;
      looked = now;
      size = static_cast<uint64_t>(now.st_size);
      cut = size;
      tail.clear();
    }
  }
  if (after_look) after_look();

  if (!tail.empty()) {
    // The lines go at the tail's offset, over the tail, through the same
    // descriptor without O_APPEND.  Nothing is cut before they are in.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) {
      Fail(errno, true, "write", dos_name);
    }
    if (!Unchanged(looked, StatOf(fd, dos_name))) {
      // Another program has written to the file since its end was looked
      // at: a DOS appender has put its line in place of that 0x1A, anyone
      // else has added to the end.  What the look found is stale, so
      // nothing is cut or written over, and the lines go after the end as
      // it is now, through O_APPEND again.
      if (::fcntl(fd, F_SETFL, flags) != 0) Fail(errno, true, "write", dos_name);
      tail.clear();
    }
  }

  if (tail.empty()) {
    const uint64_t end = static_cast<uint64_t>(StatOf(fd, dos_name).st_size);
    if (int err = WriteAll(fd, lines); err != 0) {
      // Back to the length before the lines; the error that stopped them
      // is the one reported.
      CutBackTo(fd, end);
      Fail(err, true, "write", dos_name);
    }
    return;
  }

  size_t done = 0;
  int err = WriteAllAt(fd, lines.data(), lines.size(), cut, done);
  if (err == 0 && cut + lines.size() < size) {
    // The lines are in; what is left of the tail after them goes.  Only
    // while the file still has its old length: bytes another program
    // appended since are not ours to cut.
    const struct stat now = StatOf(fd, dos_name);
    if (static_cast<uint64_t>(now.st_size) == size &&
        ::ftruncate(fd, static_cast<off_t>(cut + lines.size())) != 0) {
      err = errno;
    }
  }
  if (err != 0) {
    // The file as it was: cut back to its old length, and the tail's bytes
    // written over put back.  Both stay within what the write before could
    // reach, so the limit or full disk that stopped the lines lets them
    // through.  Best effort: the error that stopped the lines is the one
    // reported.
    if (cut + done > size) CutBackTo(fd, size);
    size_t back = 0;
    WriteAllAt(fd, tail.data(), std::min(done, tail.size()), cut, back);
    Fail(err, true, "write", dos_name);
  }
}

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
  // Opening to append is part of the write: a failure that is not about
  // finding the file or the right to it is error 101.
  if (fd < 0) Fail(errno, /*writing=*/true, "append", dos_name);
  Descriptor file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw RunError(kAccessDenied, Where("append", dos_name));
  }
  AppendDosLines(fd, readable, lines, dos_name);
  if (::close(file.release()) != 0 && errno != EINTR) Fail(errno, true, "close", dos_name);
}

}  // namespace vestran
