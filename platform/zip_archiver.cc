#include "platform/zip_archiver.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/link_rule.h"
#include "platform/temporary_file.h"

namespace vestran {
namespace {

// Whether DOS could hold the name of a file or of an archive entry: no
// control byte, no "\" or ":" (a DOS unzip reads them as a path, so that
// "..\..\AUTOEXEC.BAT" lands outside its folder), no part "." or ".." and
// no "/" in front.  An entry's name may hold folders, separated by "/" as
// the ZIP format has it; a file's name has none.  Long names are fine.
bool DosCanHold(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t part = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      const std::string piece = name.substr(part, i - part);
      if (piece == "." || piece == "..") return false;
      part = i + 1;
      continue;
    }
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '\\' || byte == ':') return false;
  }
  return true;
}

// "nobody (uid 65534)", or "uid 65534" for an id without an account.
std::string OwnerText(uid_t uid) {
  std::string text = "uid " + std::to_string(uid);
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    text = std::string(found->pw_name) + " (" + text + ")";
  }
  return text;
}

// The directory whose files are archived, open for the run of one archive:
// every file is looked at and opened by its name in it, so the checks and
// the read meet the same directory.
struct Directory {
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  struct stat st;
  std::string host;  // its Linux path, for the lines that name a file
};

struct Candidate {
  std::string name;
  std::string host;
  bool via_link = false;  // a symbolic link that may be followed
  struct stat st;         // the file's, as the listing found it
};

// What a directory entry is to the backup: a regular file to archive (with
// its status in `st`), or not (false), with `left_out` set when the sysop
// should hear why.  A link is followed only where link_rule.h allows.
bool CheckEntry(const Directory& dir, const std::string& name, Candidate& file,
                std::optional<LeftOutEntry>& left_out) {
  struct stat st;
  if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  file.via_link = S_ISLNK(st.st_mode);
  if (file.via_link) {
    if (!LinkIsTrusted(st, dir.st)) {
      left_out = LeftOutEntry{LeftOutEntry::Reason::kLinkOfAnotherOwner, name, file.host,
                              "a symbolic link owned by " + OwnerText(st.st_uid), false};
      return false;
    }
    if (::fstatat(dir.fd, name.c_str(), &st, 0) != 0) return false;
  }
  if (!S_ISREG(st.st_mode)) return false;
  file.st = st;
  return true;
}

// Opens a file that CheckEntry took, without blocking (a FIFO put in its
// place does not hang the run) and only when it is still the regular file
// that was checked: not a link where there was none, the same file where
// the link was.  Returns the descriptor, or -1 with errno set (ESTALE for
// another file); the archive then fails as a whole and the older one stays.
int OpenChecked(const Directory& dir, const Candidate& file) {
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (file.via_link ? 0 : O_NOFOLLOW);
  if (file.via_link) {
    // The link may have been replaced since the listing.  One swapped in
    // between this check and the open can only lead to the file that was
    // checked, which the comparison below insists on.
    struct stat link;
    if (::fstatat(dir.fd, file.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISLNK(link.st_mode) || !LinkIsTrusted(link, dir.st)) {
      errno = ELOOP;
      return -1;
    }
  }
  int fd = ::openat(dir.fd, file.name.c_str(), flags);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != file.st.st_dev ||
      st.st_ino != file.st.st_ino) {
    ::close(fd);
    errno = ESTALE;
    return -1;
  }
  return fd;
}

// The directory part of a DOS file pattern (with its separator or drive)
// and the pattern of names after it.
void SplitPattern(const std::string& dos_pattern, std::string& dir, std::string& names) {
  size_t cut = dos_pattern.find_last_of("\\/");
  if (cut == std::string::npos && dos_pattern.size() >= 2 && dos_pattern[1] == ':') cut = 1;
  if (cut == std::string::npos) {
    dir.clear();
    names = dos_pattern;
  } else {
    dir = dos_pattern.substr(0, cut + 1);
    names = dos_pattern.substr(cut + 1);
  }
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (cwd == nullptr) return path;
  return path == "." ? std::string(cwd.get()) : std::string(cwd.get()) + "/" + path;
}

// Opens the directory of the pattern into `dir`.
void OpenDirectory(const std::string& dos_pattern, const Environment& env, Directory& dir,
                   std::string& names) {
  std::string dos_dir;
  SplitPattern(dos_pattern, dos_dir, names);
  ResolvedPath resolved;
  resolved.host.assign(1, '.');
  resolved.exists = true;
  if (!dos_dir.empty()) resolved = ResolveDosPath(dos_dir, env);
  if (resolved.error != 0 || !resolved.exists) {
    throw RunError(kPathNotFound, Where("find", dos_pattern));
  }
  dir.fd = ::open(resolved.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd < 0 || ::fstat(dir.fd, &dir.st) != 0) {
    throw RunError(ErrorCodeFromErrno(errno, false), Where("find", dos_pattern));
  }
  dir.host = AbsolutePath(resolved.host);
}

// The regular files of the directory that match, in byte order of their
// names, leaving out the archive itself (when the archive lies in that
// directory, "*.*" would otherwise take it in).  What is left out for the
// sysop to hear of goes to `left_out`, in the same order.
std::vector<Candidate> MatchingFiles(const Directory& dir, const std::string& names,
                                     const std::string& dos_pattern,
                                     const std::string& archive_host,
                                     std::vector<LeftOutEntry>& left_out) {
  int listing_fd = ::dup(dir.fd);
  DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (listing == nullptr) {
    int err = errno;
    if (listing_fd >= 0) ::close(listing_fd);
    throw RunError(ErrorCodeFromErrno(err, false), Where("find", dos_pattern));
  }
  struct stat archive_st;
  bool have_archive = ::stat(archive_host.c_str(), &archive_st) == 0;
  std::vector<std::string> matching;
  while (dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesDosPattern(names, name)) continue;
    matching.push_back(name);
  }
  ::closedir(listing);
  std::sort(matching.begin(), matching.end());

  std::vector<Candidate> found;
  for (const std::string& name : matching) {
    Candidate file;
    file.name = name;
    file.host = dir.host + "/" + name;
    if (!DosCanHold(name)) {
      left_out.push_back({LeftOutEntry::Reason::kNameDosCannotHold, name, file.host,
                          "a name that DOS cannot hold", false});
      continue;
    }
    std::optional<LeftOutEntry> refused;
    if (!CheckEntry(dir, name, file, refused)) {
      if (refused) left_out.push_back(*refused);
      continue;
    }
    if (have_archive && file.st.st_dev == archive_st.st_dev &&
        file.st.st_ino == archive_st.st_ino) {
      continue;
    }
    found.push_back(std::move(file));
  }
  return found;
}

// The permissions that the archive may grant its group and others: those
// that every file it takes in grants.  Narrowed as libzip opens each file,
// read when the archive is committed.
struct Permissions {
  mode_t group_and_others = 0077;
};

// One file as libzip reads it (see zip_source_function): opened by
// OpenChecked when libzip opens the source, which it does for one file at a
// time while it writes the archive, so that a folder of many files needs no
// more descriptors than one.
class FileSource {
 public:
  static zip_source_t* Create(zip_t* zip, std::shared_ptr<const Directory> dir, Candidate file,
                              std::shared_ptr<Permissions> permissions) {
    auto* state = new FileSource(std::move(dir), std::move(file), std::move(permissions));
    zip_source_t* source = zip_source_function(zip, &FileSource::Callback, state);
    if (source == nullptr) delete state;
    return source;
  }

 private:
  FileSource(std::shared_ptr<const Directory> dir, Candidate file,
             std::shared_ptr<Permissions> permissions)
      : dir_(std::move(dir)), file_(std::move(file)), permissions_(std::move(permissions)) {
    zip_error_init(&error_);
  }
  ~FileSource() {
    if (fd_ >= 0) ::close(fd_);
    zip_error_fini(&error_);
  }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<FileSource*>(state);
    if (cmd == ZIP_SOURCE_FREE) {
      delete self;
      return 0;
    }
    return self->Handle(data, len, cmd);
  }

  zip_int64_t Fail(int zip_code, int system_code) {
    zip_error_set(&error_, zip_code, system_code);
    return -1;
  }

  zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_STAT: {
        zip_stat_t st;
        zip_stat_init(&st);
        st.size = static_cast<zip_uint64_t>(file_.st.st_size);
        st.mtime = file_.st.st_mtime;
        st.valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        if (len < sizeof st) return Fail(ZIP_ER_INVAL, 0);
        std::memcpy(data, &st, sizeof st);
        return sizeof st;
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        // As libzip's own file source records them: the Unix mode, and
        // DOS's read-only bit for a file its owner cannot write.
        if (len < sizeof(zip_file_attributes_t)) return Fail(ZIP_ER_INVAL, 0);
        auto* attributes = static_cast<zip_file_attributes_t*>(data);
        zip_file_attributes_init(attributes);
        attributes->valid |=
            ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
        attributes->host_system = ZIP_OPSYS_UNIX;
        const auto mode = static_cast<zip_uint32_t>(file_.st.st_mode);
        attributes->external_file_attributes = (mode << 16) | ((mode & S_IWUSR) ? 0 : 1);
        return sizeof(zip_file_attributes_t);
      }
      case ZIP_SOURCE_OPEN: {
        if (fd_ >= 0) ::close(fd_);
        fd_ = OpenChecked(*dir_, file_);
        if (fd_ < 0) return Fail(errno == ESTALE ? ZIP_ER_CHANGED : ZIP_ER_OPEN, errno);
        struct stat st;
        if (::fstat(fd_, &st) != 0) return Fail(ZIP_ER_READ, errno);
        permissions_->group_and_others &= st.st_mode & 0077;
        return 0;
      }
      case ZIP_SOURCE_READ: {
        for (;;) {
          ssize_t got =
              ::read(fd_, data, static_cast<size_t>(std::min<zip_uint64_t>(len, 1 << 30)));
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return Fail(ZIP_ER_READ, errno);
          return got;
        }
      }
      case ZIP_SOURCE_CLOSE:
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return 0;
      default:
        return Fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  const std::shared_ptr<const Directory> dir_;
  const Candidate file_;
  const std::shared_ptr<Permissions> permissions_;
  zip_error_t error_;
  int fd_ = -1;
};

// The archive file as libzip reads and writes it (see zip_source_function).
// libzip's own file source writes a new archive to a file of its naming
// beside the old one, which a killed run leaves behind; this one writes it
// to a TemporaryFile and, when libzip commits it, renames it over the
// archive.  Until then the old archive stays whole, whatever happens.
//
// Like libzip's file source it takes the archive's state once, when it is
// made: whether it exists, its size and time.  An empty file is no archive.
class ArchiveSource {
 public:
  // Returns a libzip source for the archive at `host`, which owns the
  // ArchiveSource, or null with `error` set.  The archive it commits grants
  // its group and others no more than `permissions` holds by then.
  static zip_source_t* Create(const std::string& host, const std::string& temporary_prefix,
                              std::shared_ptr<const Permissions> permissions, zip_error_t* error) {
    auto* state = new ArchiveSource(host, temporary_prefix, std::move(permissions));
    zip_source_t* source = zip_source_function_create(&ArchiveSource::Callback, state, error);
    if (source == nullptr) delete state;
    return source;
  }

 private:
  ArchiveSource(const std::string& host, const std::string& temporary_prefix,
                std::shared_ptr<const Permissions> permissions)
      : host_(host), prefix_(temporary_prefix), permissions_(std::move(permissions)) {
    zip_error_init(&error_);
    zip_error_init(&stat_error_);
    zip_stat_init(&stat_);
    struct stat st;
    if (::stat(host_.c_str(), &st) != 0) {
      // libzip tells a missing archive, which ZIP_CREATE makes, by this error.
      zip_error_set(&stat_error_, ZIP_ER_READ, errno);
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      zip_error_set(&stat_error_, ZIP_ER_OPEN, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      return;
    }
    exists_ = true;
    mode_ = st.st_mode & 0777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    stat_.size = static_cast<zip_uint64_t>(st.st_size);
    stat_.mtime = st.st_mtime;
    stat_.valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  }

  ~ArchiveSource() {
    if (in_ >= 0) ::close(in_);
    zip_error_fini(&error_);
    zip_error_fini(&stat_error_);
  }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<ArchiveSource*>(state);
    if (cmd == ZIP_SOURCE_FREE) {
      delete self;
      return 0;
    }
    return self->Handle(data, len, cmd);
  }

  zip_int64_t Fail(int zip_code, int system_code) {
    zip_error_set(&error_, zip_code, system_code);
    return -1;
  }

  zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE |
               zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
      case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_STAT: {
        if (zip_error_code_zip(&stat_error_) != ZIP_ER_OK) {
          return Fail(zip_error_code_zip(&stat_error_), zip_error_code_system(&stat_error_));
        }
        if (len < sizeof stat_) return Fail(ZIP_ER_INVAL, 0);
        std::memcpy(data, &stat_, sizeof stat_);
        return sizeof stat_;
      }

      case ZIP_SOURCE_OPEN: {
        if (in_ >= 0) ::close(in_);
        in_ = ::open(host_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (in_ < 0) return Fail(ZIP_ER_OPEN, errno);
        struct stat st;
        if (::fstat(in_, &st) != 0 || !S_ISREG(st.st_mode)) return Fail(ZIP_ER_OPEN, EINVAL);
        in_pos_ = 0;
        return 0;
      }
      case ZIP_SOURCE_READ: {
        const uint64_t left = in_pos_ < stat_.size ? stat_.size - in_pos_ : 0;
        size_t want = static_cast<size_t>(std::min<uint64_t>(len, left));
        size_t done = 0;
        while (done < want) {
          ssize_t got = ::pread(in_, static_cast<char*>(data) + done, want - done,
                                static_cast<off_t>(in_pos_ + done));
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return Fail(ZIP_ER_READ, errno);
          if (got == 0) break;
          done += static_cast<size_t>(got);
        }
        in_pos_ += done;
        return static_cast<zip_int64_t>(done);
      }
      case ZIP_SOURCE_SEEK: {
        zip_int64_t to = zip_source_seek_compute_offset(in_pos_, stat_.size, data, len, &error_);
        if (to < 0) return -1;
        in_pos_ = static_cast<uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(in_pos_);
      case ZIP_SOURCE_CLOSE:
        if (in_ >= 0) ::close(in_);
        in_ = -1;
        return 0;

      case ZIP_SOURCE_BEGIN_WRITE: {
        // Readable by no one else while it is written; it gets its mode
        // when it is complete.
        out_ = std::make_unique<TemporaryFile>();
        if (int err = out_->Create(DirectoryOf(host_), prefix_, 0600); err != 0) {
          out_.reset();
          return Fail(ZIP_ER_TMPOPEN, err);
        }
        out_pos_ = 0;
        out_size_ = 0;
        return 0;
      }
      case ZIP_SOURCE_WRITE: {
        if (!out_) return Fail(ZIP_ER_INTERNAL, 0);
        size_t done = 0;
        while (done < len) {
          ssize_t put = ::pwrite(out_->fd(), static_cast<const char*>(data) + done, len - done,
                                 static_cast<off_t>(out_pos_ + done));
          if (put < 0 && errno == EINTR) continue;
          if (put < 0) return Fail(ZIP_ER_WRITE, errno);
          if (put == 0) return Fail(ZIP_ER_WRITE, ENOSPC);
          done += static_cast<size_t>(put);
        }
        out_pos_ += done;
        out_size_ = std::max(out_size_, out_pos_);
        return static_cast<zip_int64_t>(done);
      }
      case ZIP_SOURCE_SEEK_WRITE: {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &error_);
        if (args == nullptr) return -1;
        // As lseek: anywhere from the start on, also past the end.
        zip_int64_t base = args->whence == SEEK_SET   ? 0
                           : args->whence == SEEK_CUR ? static_cast<zip_int64_t>(out_pos_)
                           : args->whence == SEEK_END ? static_cast<zip_int64_t>(out_size_)
                                                      : -1;
        if (base < 0 || base + args->offset < 0) return Fail(ZIP_ER_SEEK, EINVAL);
        out_pos_ = static_cast<uint64_t>(base + args->offset);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(out_pos_);
      case ZIP_SOURCE_COMMIT_WRITE: {
        if (!out_) return Fail(ZIP_ER_INTERNAL, 0);
        // The archive is the night's backup: on the disk before it replaces
        // the last one, with its owner and mode before it has its name.
        if (::fsync(out_->fd()) != 0) return Fail(ZIP_ER_WRITE, errno);
        ::fchmod(out_->fd(), FinalMode());
        if (int err = out_->CommitAs(host_); err != 0) {
          out_.reset();
          return Fail(ZIP_ER_RENAME, err);
        }
        out_.reset();
        return 0;
      }
      case ZIP_SOURCE_ROLLBACK_WRITE:
        out_.reset();  // removes the temporary file
        return 0;
      case ZIP_SOURCE_REMOVE:
        if (::unlink(host_.c_str()) != 0) return Fail(ZIP_ER_REMOVE, errno);
        return 0;

      default:
        return Fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  // The mode (and owner) of the new archive, given to its temporary file.
  // A new archive starts from what a plain create gives (0666 less the
  // umask); one that replaces an older one from the older one's mode, owner
  // and group, since it holds what that one held.  Either way its group and
  // others keep only what every file added grants them, and its group
  // nothing when the older one's group cannot be kept (the new group could
  // be anyone's).  The entries kept from the older archive were archived
  // from files whose modes are no longer known: the older archive's own
  // mode stands for them.  A file system without Unix modes refuses the
  // changes; the file then has what it gives every file.
  mode_t FinalMode() {
    mode_t mode = exists_ ? mode_ : ReplacementMode(host_, 0666);
    if (exists_ && ::fchown(out_->fd(), uid_, gid_) != 0 &&
        ::fchown(out_->fd(), static_cast<uid_t>(-1), gid_) != 0) {
      mode &= ~static_cast<mode_t>(0070);
    }
    return mode & (0700 | permissions_->group_and_others);
  }

  const std::string host_;
  const std::string prefix_;
  const std::shared_ptr<const Permissions> permissions_;
  zip_error_t error_;
  zip_error_t stat_error_;  // set when the archive could not be looked at
  zip_stat_t stat_;
  bool exists_ = false;
  mode_t mode_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int in_ = -1;
  uint64_t in_pos_ = 0;
  std::unique_ptr<TemporaryFile> out_;
  uint64_t out_pos_ = 0;
  uint64_t out_size_ = 0;
};

[[noreturn]] void FailZip(zip_t* zip, const std::string& archive, const char* what) {
  std::string message = zip_strerror(zip);
  zip_discard(zip);
  throw RunError(kDiskWriteError, Where(what, archive) + ": " + message);
}

}  // namespace

ArchiveResult ZipArchiver::AddMatching(const std::string& archive, const std::string& dos_pattern) {
  ResolvedPath archive_path = ResolveDosPath(archive, env_);
  if (archive_path.error != 0) throw RunError(archive_path.error, Where("create", archive));
  // libzip would only say that it cannot open the file: the sysop should
  // hear what stands in the archive's place.
  struct stat in_place;
  if (archive_path.exists && ::lstat(archive_path.host.c_str(), &in_place) == 0 &&
      !S_ISREG(in_place.st_mode) && !S_ISLNK(in_place.st_mode)) {
    throw RunError(kAccessDenied,
                   Where("open", archive) + (S_ISDIR(in_place.st_mode)
                                                 ? ": a directory stands where the archive belongs"
                                                 : ": not a regular file"));
  }
  auto dir = std::make_shared<Directory>();
  std::string names;
  OpenDirectory(dos_pattern, env_, *dir, names);
  ArchiveResult result;
  std::vector<LeftOutEntry> files_left_out;
  std::vector<Candidate> files =
      MatchingFiles(*dir, names, dos_pattern, archive_path.host, files_left_out);

  auto permissions = std::make_shared<Permissions>();
  zip_error_t open_error;
  zip_error_init(&open_error);
  zip_t* zip = nullptr;
  if (zip_source_t* source =
          ArchiveSource::Create(archive_path.host, temporary_prefix_, permissions, &open_error)) {
    zip = zip_open_from_source(source, ZIP_CREATE, &open_error);
    if (zip == nullptr) zip_source_free(source);
  }
  if (zip == nullptr) {
    // Reported by libzip's code alone, as zip_open reports it.
    zip_error_t details;
    zip_error_init_with_code(&details, zip_error_code_zip(&open_error));
    std::string message = zip_error_strerror(&details);
    zip_error_fini(&details);
    zip_error_fini(&open_error);
    throw RunError(kAccessDenied, Where("open", archive) + ": " + message);
  }
  zip_error_fini(&open_error);

  // What an older archive holds under a name DOS cannot hold goes: the
  // backup would hand it on to a DOS unzip.  The name as stored, not as
  // libzip would translate it from code page 437.
  const zip_int64_t entries = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* stored = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    if (stored == nullptr) FailZip(zip, archive, "read");
    const std::string name = stored;
    if (DosCanHold(name)) continue;
    if (zip_delete(zip, index) != 0) FailZip(zip, archive, "write");
    result.left_out.push_back(
        {LeftOutEntry::Reason::kNameDosCannotHold, name, "", "a name that DOS cannot hold", true});
  }
  result.left_out.insert(result.left_out.end(), files_left_out.begin(), files_left_out.end());

  for (Candidate& file : files) {
    const std::string name = file.name;
    const auto size = static_cast<uint64_t>(file.st.st_size);
    zip_source_t* source = FileSource::Create(zip, dir, std::move(file), permissions);
    if (source == nullptr) FailZip(zip, archive, "add to");
    // An entry of the same spelling is replaced; otherwise one that differs
    // only in case is replaced and takes the file's spelling.
    zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    bool rename = false;
    if (index < 0) {
      index = zip_name_locate(zip, name.c_str(), ZIP_FL_NOCASE);
      rename = index >= 0;
    }
    if (index >= 0) {
      if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) != 0) {
        zip_source_free(source);
        FailZip(zip, archive, "add to");
      }
      if (rename && zip_file_rename(zip, static_cast<zip_uint64_t>(index), name.c_str(), 0) != 0) {
        FailZip(zip, archive, "add to");
      }
    } else if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_GUESS) < 0) {
      zip_source_free(source);
      FailZip(zip, archive, "add to");
    }
    result.added.push_back({name, size, index >= 0});
  }
  // libzip writes the new archive through the ArchiveSource: to a temporary
  // file beside the old one, renamed into place; on failure the old archive
  // stays.
  if (zip_close(zip) != 0) FailZip(zip, archive, "write");
  return result;
}

}  // namespace vestran
