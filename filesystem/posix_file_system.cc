#include "filesystem/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "dosnames/dos_path.h"
#include "dosnames/link_rule.h"
#include "filesystem/temporary_file.h"
#include "system/error.h"

namespace vestran {
namespace {

[[noreturn]] void Fail(int err, bool writing, const char* verb, const std::string& name) {
  throw RunError(ErrorCodeFromErrno(err, writing), Where(verb, name)).WithSystemError(err);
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

// Flags that every open of a file in the tree takes: a link swapped in
// after the walk is not followed, and a FIFO or terminal swapped in is
// neither waited for nor made the controlling terminal (the type check on
// the open file then refuses it).  O_NONBLOCK means nothing to a regular
// file.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

}  // namespace

TrustedPlace PosixFileSystem::WalkParts(const std::string& dos_name, bool directory,
                                        LastLink last) {
  DosNameParts parts = SplitDosName(dos_name, env_);
  if (parts.end != DosPathWalk::End::kResolved) {
    TrustedPlace nowhere;
    nowhere.error = ENOENT;
    return nowhere;
  }
  // A "." after the last name makes the walk enter it (trusted_path.h).
  if (directory) parts.components.push_back(".");
  if (parts.drive_variable.empty()) {
    TrustedPlace start = StartOfWalk(parts.base);
    if (start.error != 0) return start;
    return WalkTrustedFrom(start.dir.get(), start.dir_path, parts.components, last,
                           NameCase::kIgnoringAsciiCase, &held_paths_);
  }
  auto drive = drives_.find(parts.base);
  if (drive == drives_.end()) {
    // The drive's first use: its folder is walked once, from "/" or the
    // current directory as its variable says, and held from now on.
    TrustedPlace folder = vestran::WalkToDirectory(parts.base, &held_paths_);
    if (folder.refused()) return folder;
    if (!folder.ok()) {
      // A drive whose folder cannot be reached does not exist (error 3).
      TrustedPlace nowhere;
      nowhere.error = ENOENT;
      return nowhere;
    }
    HeldDrive held{std::move(folder.dir), folder.dir_path};
    held_paths_[held.path] = held.fd.get();
    drive = drives_.emplace(parts.base, std::move(held)).first;
  }
  return WalkTrustedFrom(drive->second.fd.get(), drive->second.path, parts.components, last,
                         NameCase::kIgnoringAsciiCase, &held_paths_);
}

TrustedPlace PosixFileSystem::Walk(const std::string& dos_name, LastLink last) {
  return WalkParts(dos_name, /*directory=*/false, last);
}

TrustedPlace PosixFileSystem::WalkToDirectory(const std::string& dos_name) {
  return WalkParts(dos_name, /*directory=*/true, LastLink::kFollow);
}

TrustedPlace PosixFileSystem::Place(const std::string& dos_name, const char* verb, bool writing,
                                    LastLink last) {
  TrustedPlace place = Walk(dos_name, last);
  if (place.refused()) {
    throw RunError(
        kAccessDenied, Where(verb, dos_name),
        DiagnosticLine(program_,
                       writing ? "will not write through a link another account made"
                               : "will not read through a link another account made",
                       place.untrusted_link, place.untrusted_cause + "; " + kUntrustedLinkHint));
  }
  if (place.error != 0) {
    // A name that maps to no place, or a directory on the way that is
    // missing or no directory.
    if (place.error == ENOENT || place.error == ENOTDIR) {
      throw RunError(kPathNotFound, Where(verb, dos_name));
    }
    Fail(place.error, writing, verb, dos_name);
  }
  return place;
}

std::unique_ptr<File> PosixFileSystem::Open(const std::string& dos_name, OpenMode mode) {
  const char* verb = VerbOf(mode);
  const bool writing = mode != OpenMode::kRead;
  TrustedPlace place = Place(dos_name, verb, writing);
  if (place.exists && !S_ISREG(place.st.st_mode)) {
    // A directory, FIFO, socket or device where a file is expected.
    throw RunError(kAccessDenied, Where(verb, dos_name));
  }
  int flags = kOpenFlags;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::kCreate:
      // Emptied below, once it is known to be a regular file.
      flags |= O_WRONLY | O_CREAT;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_APPEND;
      break;
  }
  int fd = ::openat(place.dir.get(), place.name.c_str(), flags, 0666);
  if (fd < 0) Fail(errno, mode == OpenMode::kCreate, verb, dos_name);
  auto file = std::make_unique<PosixFile>(fd, dos_name);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw RunError(kAccessDenied, Where(verb, dos_name));
  }
  if (mode == OpenMode::kCreate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    Fail(errno, true, verb, dos_name);
  }
  return file;
}

bool PosixFileSystem::CanOpenForReading(const std::string& dos_name) {
  TrustedPlace place = Walk(dos_name);
  if (!place.ok() || !place.exists || !S_ISREG(place.st.st_mode)) return false;
  UniqueFd fd(::openat(place.dir.get(), place.name.c_str(), O_RDONLY | kOpenFlags));
  if (fd.get() < 0) return false;
  struct stat st;
  return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

FileLook PosixFileSystem::Look(const std::string& dos_name) {
  FileLook look;
  TrustedPlace place = Walk(dos_name);
  if (place.refused()) {
    look.kind = FileLook::kUnreachable;
    look.error = kAccessDenied;
    look.detail = place.untrusted_link + ": " + place.untrusted_cause + "; " + kUntrustedLinkHint;
    return look;
  }
  if (place.error != 0) {
    look.kind = FileLook::kUnreachable;
    look.error = place.error == ENOENT || place.error == ENOTDIR
                     ? kPathNotFound
                     : ErrorCodeFromErrno(place.error, /*writing=*/false);
    return look;
  }
  const int dir = place.dir.get();
  auto may = [&](const char* name, int how) {
    return ::faccessat(dir, name, how, AT_EACCESS) == 0;
  };
  look.directory_writable = may(".", W_OK | X_OK);
  if (!place.exists) return look;
  const mode_t mode = place.st.st_mode;
  if (S_ISREG(mode)) {
    look.kind = FileLook::kFile;
    look.size = static_cast<uint64_t>(place.st.st_size);
    look.readable = may(place.name.c_str(), R_OK);
    look.writable = may(place.name.c_str(), W_OK);
  } else if (S_ISDIR(mode)) {
    look.kind = FileLook::kDirectory;
    look.readable = may(place.name.c_str(), R_OK | X_OK);
    look.writable = may(place.name.c_str(), W_OK | X_OK);
  } else {
    look.kind = FileLook::kOther;
  }
  return look;
}

void PosixFileSystem::Remove(const std::string& dos_name) {
  // The name itself goes, link or not; only the links on the way to it are
  // followed.
  TrustedPlace place = Place(dos_name, "remove", /*writing=*/true, LastLink::kKeep);
  if (!place.exists) throw RunError(kFileNotFound, Where("remove", dos_name));
  if (S_ISDIR(place.st.st_mode)) throw RunError(kAccessDenied, Where("remove", dos_name));
  if (::unlinkat(place.dir.get(), place.name.c_str(), 0) != 0) {
    Fail(errno, true, "remove", dos_name);
  }
}

namespace {

// How a file written beside another takes its place.
struct Placement {
  int dir = -1;      // the directory, open
  std::string name;  // the name it is renamed to there
  mode_t mode = 0;
  bool keep_owner = false;  // gets `uid` and `gid`, those of the file it replaces
  uid_t uid = 0;
  gid_t gid = 0;
};

// Makes a temporary file beside `placement.name` (temporary_file.h), lets
// `fill` write it, gives it its mode (and owner) and renames it over the
// file.  On any failure the temporary file is gone and the file stays as it
// was.  Errors name `dos_name`, the file as the program spelled it.
void WriteBeside(const std::string& dos_name, const std::string& prefix, const Placement& placement,
                 const std::function<void(PosixFile&)>& fill, bool sync) {
  TemporaryFile temp;
  if (int err = temp.Create(placement.dir, prefix, 0600); err != 0) {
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
  if (int err = temp.CommitAs(placement.name); err != 0) {
    Fail(err, true, "rename", dos_name);
  }
}

// The mode of a new file, `mode` less the umask, as a plain create gives it.
mode_t LessUmask(mode_t mode) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask;
}

// Copies the data of `source` (`size` bytes) into the empty `target` at the
// same offsets and gives `target` that length.  Only the data regions are
// copied: the holes of a sparse file stay holes, so that a user file that
// a fault made gigabytes long, mostly of nothing, is copied in the space
// it takes rather than the length it claims.  A file system that cannot
// tell data from holes has the whole file copied as one region.
void CopyExtents(PosixFile& source, uint64_t size, PosixFile& target, const std::string& to) {
  const int in = source.fd();
  const int out = target.fd();
  std::vector<char> buffer;
  uint64_t pos = 0;
  while (pos < size) {
    off_t data = ::lseek(in, static_cast<off_t>(pos), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // nothing but a hole to the end
      if (errno != EINVAL && errno != EOPNOTSUPP) Fail(errno, false, "read", source.name());
      data = static_cast<off_t>(pos);  // no SEEK_DATA here: all of it is data
    }
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0) hole = static_cast<off_t>(size);
    const uint64_t begin = static_cast<uint64_t>(data);
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(hole), size);
    if (begin >= end) break;  // cut shorter meanwhile
    // The kernel copies without bringing the bytes through this process
    // where it can; otherwise, or after a failure that it cannot tell
    // apart, the region is finished through a buffer from where it stopped.
    uint64_t at = begin;
    while (at < end) {
      loff_t off_in = static_cast<loff_t>(at);
      loff_t off_out = static_cast<loff_t>(at);
      ssize_t n = ::copy_file_range(in, &off_in, out, &off_out,
                                    static_cast<size_t>(std::min<uint64_t>(end - at, 1 << 30)), 0);
      if (n > 0) {
        at += static_cast<uint64_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (at < end && buffer.empty()) buffer.resize(1 << 20);
    while (at < end) {
      size_t got = source.ReadAt(at, buffer.data(),
                                 static_cast<size_t>(std::min<uint64_t>(end - at, buffer.size())));
      if (got == 0) break;  // cut shorter meanwhile
      target.WriteAt(at, buffer.data(), got);
      at += got;
    }
    pos = end;
  }
  if (::ftruncate(out, static_cast<off_t>(size)) != 0) Fail(errno, true, "write", to);
}

}  // namespace

void PosixFileSystem::ReplaceWhole(const std::string& dos_name, const std::string& bytes) {
  // A link in the file's place is followed, and the file it names replaced
  // in its own directory.
  TrustedPlace place = Place(dos_name, "create", /*writing=*/true);
  Placement placement;
  placement.dir = place.dir.get();
  placement.name = place.name;
  if (place.exists) {
    // DOS never replaces a read-only file, whoever asks.
    if ((place.st.st_mode & S_IWUSR) == 0) throw RunError(kAccessDenied, Where("create", dos_name));
    placement.mode = place.st.st_mode & 07777;
    // Only root can give a file away; anyone else's new file is their own.
    placement.keep_owner = ::geteuid() == 0;
    placement.uid = place.st.st_uid;
    placement.gid = place.st.st_gid;
  } else {
    placement.mode = LessUmask(0666);
  }
  WriteBeside(
      dos_name, temporary_prefix_, placement,
      [&](PosixFile& file) { file.WriteAt(0, bytes.data(), bytes.size()); }, /*sync=*/true);
}

namespace {

// A temporary file that becomes the file `placement.name` at its Commit.
class TemporaryWholeFile : public WholeFile {
 public:
  TemporaryWholeFile(std::string dos_name, Placement placement)
      : dos_name_(std::move(dos_name)), placement_(std::move(placement)) {}

  // Makes the temporary file in `placement.dir`; returns 0 or the errno.
  int Create(const std::string& prefix) {
    if (int err = temp_.Create(placement_.dir, prefix, 0600); err != 0) return err;
    // From here on the directory is the temporary file's own descriptor.
    placement_.dir = temp_.dir();
    file_ = std::make_unique<PosixFile>(temp_.fd(), dos_name_, /*owns_fd=*/false);
    return 0;
  }

  File& file() override { return *file_; }
  bool in_place() const override { return false; }

  void Commit() override {
    const int fd = temp_.fd();
    if (::fsync(fd) != 0) Fail(errno, true, "write", dos_name_);
    // The owner first: a change of owner clears the set-id bits of the mode.
    if (placement_.keep_owner && ::fchown(fd, placement_.uid, placement_.gid) != 0) {
      Fail(errno, true, "create", dos_name_);
    }
    // A file system without Unix modes (vfat) refuses some of them.
    ::fchmod(fd, placement_.mode);
    if (int err = temp_.CommitAs(placement_.name); err != 0) Fail(err, true, "rename", dos_name_);
  }

 private:
  std::string dos_name_;
  Placement placement_;
  TemporaryFile temp_;
  std::unique_ptr<PosixFile> file_;
};

}  // namespace

std::unique_ptr<WholeFile> PosixFileSystem::BeginWhole(const std::string& dos_name) {
  // A link in the file's place is followed: the new file is made beside the
  // file it names.
  TrustedPlace place = Place(dos_name, "create", /*writing=*/true);
  if (place.exists && !S_ISREG(place.st.st_mode)) {
    throw RunError(kAccessDenied, Where("create", dos_name));
  }
  Placement placement;
  placement.dir = place.dir.get();
  placement.name = place.name;
  if (place.exists) {
    if (::faccessat(place.dir.get(), place.name.c_str(), W_OK, AT_EACCESS) != 0) {
      Fail(errno, true, "create", dos_name);
    }
    placement.mode = place.st.st_mode & 07777;
    // Only root can give a file away; anyone else's new file is their own.
    placement.keep_owner = ::geteuid() == 0;
    placement.uid = place.st.st_uid;
    placement.gid = place.st.st_gid;
  } else {
    placement.mode = LessUmask(0666);
  }
  RemoveLeftoversIn(place.dir.get(), temporary_prefix_);
  auto whole = std::make_unique<TemporaryWholeFile>(dos_name, placement);
  const int err = whole->Create(temporary_prefix_);
  if (err == 0) return whole;
  if (place.exists && (err == EACCES || err == EPERM)) {
    // A directory that takes no new entry: the file itself, as DOS writes it.
    return FileSystem::BeginWhole(dos_name);
  }
  if (err == ENOENT) throw RunError(kPathNotFound, Where("create", dos_name));
  Fail(err, true, "create", dos_name);
}

void PosixFileSystem::ReplaceHostFile(const std::string& host_path, const std::string& bytes) {
  if (host_path.empty()) throw RunError(kFileNotFound, Where("create", host_path));
  Placement placement;
  UniqueFd opened;
  auto held = host_directories_.find(DirectoryOf(host_path));
  if (held != host_directories_.end()) {
    placement.dir = held->second.get();
  } else {
    opened = UniqueFd(::open(DirectoryOf(host_path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0) {
      // The file itself is being made: a missing name is its directory.
      if (errno == ENOENT) throw RunError(kPathNotFound, Where("create", host_path));
      Fail(errno, true, "create", host_path);
    }
    placement.dir = opened.get();
  }
  const size_t slash = host_path.rfind('/');
  placement.name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  // Root's dump is a new file of root's with a mode of its own: the mode of
  // a file another account put in its place (setuid, world-writable) is
  // never taken over.  Anyone else keeps the mode of the file it replaces.
  placement.mode =
      ::geteuid() == 0 ? LessUmask(0644) : ReplacementMode(placement.dir, placement.name, 0666);
  WriteBeside(
      host_path, temporary_prefix_, placement,
      [&](PosixFile& file) { file.WriteAt(0, bytes.data(), bytes.size()); }, /*sync=*/true);
}

void PosixFileSystem::CopyWhole(const std::string& from, const std::string& to) {
  std::unique_ptr<File> opened = Open(from, OpenMode::kRead);
  PosixFile& source = static_cast<PosixFile&>(*opened);
  struct stat st;
  if (::fstat(source.fd(), &st) != 0) Fail(errno, false, "read", from);
  // The copy takes the place of what a link there names, as ReplaceWhole's
  // files do.
  TrustedPlace place = Place(to, "create", /*writing=*/true);
  // A file is never copied onto itself (under another spelling, a link or a
  // symbolic link): the "copy" would be the very file the caller goes on to
  // change, and renaming it over itself would hand the BBS a new file.
  if (place.exists && place.st.st_dev == st.st_dev && place.st.st_ino == st.st_ino) {
    throw RunError(kAccessDenied, Where("copy", from) + " onto " + to);
  }
  // Not synced: a kill leaves the old copy or the whole new one either way,
  // and forcing a large user file to the disk would take several times as
  // long as the copy itself.  (On ext4 the rename over the older copy starts
  // writing the new one out at once.)  Nothing reserves the space first: a
  // sparse file would have its whole length reserved.
  Placement placement;
  placement.dir = place.dir.get();
  placement.name = place.name;
  // The copy holds what the user file holds, so it is as readable as the
  // user file, whatever an older copy allowed (or whoever planted one).
  placement.mode = st.st_mode & 0777;
  WriteBeside(
      to, temporary_prefix_, placement,
      [&](PosixFile& target) {
        CopyExtents(source, static_cast<uint64_t>(st.st_size), target, to);
      },
      /*sync=*/false);
  opened->Close();
}

namespace {

// `host` made absolute from the working directory; as it is when the
// working directory cannot be found.  The directory's path may be longer
// than PATH_MAX: getcwd then finds it by walking up.
std::string Absolute(const std::string& host) {
  if (!host.empty() && host[0] == '/') return host;
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return host;
  std::string base = cwd.get();
  if (host.empty()) return base;
  return base == "/" ? "/" + host : base + "/" + host;
}

}  // namespace

std::string PosixFileSystem::LinuxPath(const std::string& dos_name) {
  ResolvedPath path = ResolveDosPath(dos_name, env_);
  if (path.error != 0) return dos_name;
  return Absolute(path.host);
}

std::string PosixFileSystem::SpelledLinuxPath(const std::string& dos_name) {
  // Taken apart only, never looked up: the length of a name is measured
  // before anything in the tree is touched (the drive's folder is held at
  // its first look).
  const DosNameParts parts = SplitDosName(dos_name, env_);
  if (parts.end != DosPathWalk::End::kResolved) return {};
  std::string host = parts.base;
  for (const std::string& component : parts.components) {
    if (!host.empty() && host.back() != '/') host += '/';
    host += component;
  }
  // Only the working directory itself maps to an empty path.
  if (host.empty() && !dos_name.empty()) return {};
  return Absolute(host);
}

void PosixFileSystem::HoldDirectoryOf(const std::string& host_path) {
  if (host_path.empty()) return;
  const std::string dir = DirectoryOf(host_path);
  if (host_directories_.count(dir) != 0) return;
  UniqueFd fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // A directory that is not there yet is looked for when the file is
  // written.
  if (fd.get() >= 0) host_directories_.emplace(dir, std::move(fd));
}

void PosixFileSystem::RemoveLeftoverTemporaries() {
  vestran::RemoveLeftoverTemporaries(".", temporary_prefix_);
}

}  // namespace vestran
