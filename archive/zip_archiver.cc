#include "archive/zip_archiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "archive/archive_listing.h"
#include "archive/block_deflate.h"
#include "archive/worker_threads.h"
#include "archive/zip_directory.h"
#include "dosnames/dos_path.h"
#include "dosnames/link_rule.h"
#include "dosnames/trusted_path.h"
#include "filesystem/file_system.h"
#include "filesystem/temporary_file.h"
#include "system/error.h"

namespace vestran {
namespace {

// The permissions that the archive may grant its group and others: those
// that every file it takes in grants.  Narrowed from the files as they
// were opened, read when the archive is committed.
struct Permissions {
  mode_t group_and_others = 0077;
};

// A time as the archive records it: the DOS date and time of its
// local-time fields, seconds halved, as libzip converts a file's time when
// it writes an entry (and back when it reads one); like libzip, a year
// before 1980 is taken as 1980.  0 for a time that cannot be converted.
uint32_t DosTime(time_t when) {
  struct tm local;
  if (::localtime_r(&when, &local) == nullptr) return 0;
  if (local.tm_year < 80) local.tm_year = 80;
  const auto date = static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
  const auto time =
      static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return (date << 16) | time;
}

// What the libzip sources below share (see zip_source_function): the
// callback that hands every command to Derived::Handle, frees the source
// on ZIP_SOURCE_FREE and answers ZIP_SOURCE_ERROR with the error that Fail
// set last.  Derived names SourceCallbacks<Derived> a friend.
template <typename Derived>
class SourceCallbacks {
 protected:
  SourceCallbacks() { zip_error_init(&error_); }
  ~SourceCallbacks() { zip_error_fini(&error_); }
  SourceCallbacks(const SourceCallbacks&) = delete;
  SourceCallbacks& operator=(const SourceCallbacks&) = delete;

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<Derived*>(state);
    if (cmd == ZIP_SOURCE_FREE) {
      delete self;
      return 0;
    }
    if (cmd == ZIP_SOURCE_ERROR) return zip_error_to_data(&self->error_, data, len);
    return self->Handle(data, len, cmd);
  }

  zip_int64_t Fail(int zip_code, int system_code) {
    zip_error_set(&error_, zip_code, system_code);
    return -1;
  }

  zip_error_t error_;
};

// A file's data for libzip, deflated already (see zip_source_function): it
// reports the compressed size, method and CRC, so that libzip copies the
// data as it is, and the attributes its own file source and compressor
// would have given the entry.
class PackedSource : public SourceCallbacks<PackedSource> {
 public:
  static zip_source_t* Create(zip_t* zip, PackedFile packed) {
    auto* state = new PackedSource(std::move(packed));
    zip_source_t* source = zip_source_function(zip, &PackedSource::Callback, state);
    if (source == nullptr) delete state;
    return source;
  }

 private:
  explicit PackedSource(PackedFile packed) : packed_(std::move(packed)) {}

  friend class SourceCallbacks<PackedSource>;

  zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      case ZIP_SOURCE_STAT: {
        zip_stat_t st;
        zip_stat_init(&st);
        st.size = packed_.size;
        st.comp_size = packed_.compressed_size;
        st.comp_method = packed_.method;
        st.crc = packed_.crc;
        st.mtime = packed_.mtime;
        st.encryption_method = ZIP_EM_NONE;
        st.valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
        if (len < sizeof st) return Fail(ZIP_ER_INVAL, 0);
        std::memcpy(data, &st, sizeof st);
        return sizeof st;
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        // The Unix mode and DOS's read-only bit for a file its owner cannot
        // write, as libzip's file source records them; the version and
        // the bits its compressor gives a deflated entry.
        if (len < sizeof(zip_file_attributes_t)) return Fail(ZIP_ER_INVAL, 0);
        auto* attributes = static_cast<zip_file_attributes_t*>(data);
        zip_file_attributes_init(attributes);
        attributes->valid |=
            ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
        attributes->host_system = ZIP_OPSYS_UNIX;
        const auto mode = static_cast<zip_uint32_t>(packed_.mode);
        attributes->external_file_attributes = (mode << 16) | ((mode & S_IWUSR) ? 0 : 1);
        if (packed_.copied) {
          attributes->host_system = packed_.host_system;
          attributes->external_file_attributes = packed_.external_attributes;
        }
        if (packed_.method == ZIP_CM_DEFLATE) {
          attributes->valid |=
              ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
          attributes->version_needed = 20;
          attributes->general_purpose_bit_flags = kDeflateLevelBits;
          attributes->general_purpose_bit_mask = 0x06;
        }
        return sizeof(zip_file_attributes_t);
      }
      case ZIP_SOURCE_OPEN:
        segment_ = 0;
        position_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        while (segment_ < packed_.segments.size() &&
               position_ == packed_.segments[segment_].length) {
          ++segment_;
          position_ = 0;
        }
        if (segment_ == packed_.segments.size() || len == 0) return 0;
        const Segment& segment = packed_.segments[segment_];
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(len, segment.length - position_));
        for (;;) {
          ssize_t got =
              ::pread(segment.fd, data, want, static_cast<off_t>(segment.offset + position_));
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return Fail(ZIP_ER_READ, errno);
          if (got == 0) return Fail(ZIP_ER_READ, EIO);
          position_ += static_cast<uint64_t>(got);
          return got;
        }
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      default:
        return Fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  const PackedFile packed_;
  size_t segment_ = 0;
  uint64_t position_ = 0;
};

// The names a damaged older archive may be kept under, beside the archive:
// its base name with .BAD, then .BA1 to .BA9.  A name that holds anything
// (a file, a link, a directory) is taken: an older .BAD is never replaced.
struct DamagedKeep {
  std::vector<std::string> names;
  std::string kept_as;  // the name it was kept under, once it is
};

std::vector<std::string> DamagedNames(const std::string& archive_name) {
  const size_t dot = archive_name.rfind('.');
  const std::string base =
      dot == std::string::npos || dot == 0 ? archive_name : archive_name.substr(0, dot);
  std::vector<std::string> names = {base + ".BAD"};
  for (char n = '1'; n <= '9'; ++n) names.push_back(base + ".BA" + n);
  return names;
}

// The first of the names that holds nothing in the directory open as
// `dir`; empty when every one is taken.
std::string FreeName(int dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return name;
  }
  return "";
}

// Renames `from` to `to` in the directory open as `dir` unless something
// is there already (EEXIST); never over a file, a link or a directory.
int RenameNoReplace(int dir, const std::string& from, const std::string& to) {
  if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot refuse to replace: looked at just before.
  struct stat st;
  if (::fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? 0 : errno;
}

// Keeps the file `name` of the directory open as `dir` under the first free
// name of `keep`: a hard link, or with `move` (or where the file system
// refuses hard links) a rename, `moved` then set.  Returns 0 or the errno
// of the failure, EEXIST when every name is taken.
int KeepUnderFreeName(int dir, const std::string& name, DamagedKeep& keep, bool move, bool& moved) {
  moved = move;
  for (const std::string& to : keep.names) {
    int err = 0;
    if (!moved) {
      // linkat never follows a link at either name.
      err = ::linkat(dir, name.c_str(), dir, to.c_str(), 0) == 0 ? 0 : errno;
      if (err == EPERM || err == EOPNOTSUPP || err == EXDEV || err == EMLINK) moved = true;
    }
    if (moved) err = RenameNoReplace(dir, name, to);
    if (err == 0) {
      keep.kept_as = to;
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// The archive file as libzip reads and writes it (see zip_source_function).
// libzip's own file source writes a new archive to a file of its naming
// beside the old one, which a killed run leaves behind; this one writes it
// to a TemporaryFile and, when libzip commits it, renames it over the
// archive.  Until then the old archive stays whole, whatever happens.
//
// Like libzip's file source it takes the archive's state once, when it is
// made: whether it exists, its size and time.  An empty file is no archive.
// The archive is read, written and removed by its name in its directory's
// descriptor, as the walk to it found them; an older archive already open
// is read through that descriptor, so that libzip and the checks of its
// entries read the same file.
//
// A fresh archive that replaces a damaged one keeps that one under a name
// of `keep`: linked there just before the fresh one is renamed into place
// (a kill leaves the damaged archive in place, or under both names, never
// no archive), or renamed there just before where the file system has no
// hard links.
class ArchiveSource : public SourceCallbacks<ArchiveSource> {
 public:
  // Returns a libzip source for the archive called `name` in the directory
  // open as `dir`, which owns the ArchiveSource, or null with `error` set.
  // The archive it commits grants its group and others no more than
  // `permissions` holds by then.  `older` is the archive open for reading
  // (or holds -1), `keep` null unless the older archive is damaged.
  static zip_source_t* Create(int dir, const std::string& name, const std::string& temporary_prefix,
                              std::shared_ptr<const Permissions> permissions,
                              std::shared_ptr<const UniqueFd> older,
                              std::shared_ptr<DamagedKeep> keep,
                              std::function<void()> before_replacing, zip_error_t* error) {
    auto* state = new ArchiveSource(dir, name, temporary_prefix, std::move(permissions),
                                    std::move(older), std::move(keep), std::move(before_replacing));
    zip_source_t* source = zip_source_function_create(&ArchiveSource::Callback, state, error);
    if (source == nullptr) delete state;
    return source;
  }

 private:
  ArchiveSource(int dir, const std::string& name, const std::string& temporary_prefix,
                std::shared_ptr<const Permissions> permissions,
                std::shared_ptr<const UniqueFd> older, std::shared_ptr<DamagedKeep> keep,
                std::function<void()> before_replacing)
      : dir_(::fcntl(dir, F_DUPFD_CLOEXEC, 0)),
        name_(name),
        prefix_(temporary_prefix),
        permissions_(std::move(permissions)),
        older_(std::move(older)),
        keep_(std::move(keep)),
        before_replacing_(std::move(before_replacing)) {
    zip_error_init(&stat_error_);
    zip_stat_init(&stat_);
    struct stat st;
    const int found = older_ && older_->get() >= 0
                          ? ::fstat(older_->get(), &st)
                          : ::fstatat(dir_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (found != 0) {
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
    zip_error_fini(&stat_error_);
  }

  friend class SourceCallbacks<ArchiveSource>;

  zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE |
               zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
      case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0;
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
        in_ = older_ && older_->get() >= 0
                  ? ::fcntl(older_->get(), F_DUPFD_CLOEXEC, 0)
                  : ::openat(dir_.get(), name_.c_str(),
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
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
        if (int err = out_->Create(dir_.get(), prefix_, 0600); err != 0) {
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
        if (before_replacing_) {
          try {
            before_replacing_();
          } catch (...) {
            // Never into libzip's C frames; the hook reports its own failures.
          }
        }
        bool moved = false;
        if (keep_ && exists_) {
          if (int err = KeepUnderFreeName(dir_.get(), name_, *keep_, false, moved); err != 0) {
            out_.reset();
            return Fail(ZIP_ER_RENAME, err);
          }
        }
        if (int err = out_->CommitAs(name_); err != 0) {
          out_.reset();
          // The damaged archive goes back to its name alone.
          if (keep_ && !keep_->kept_as.empty()) {
            if (moved) {
              RenameNoReplace(dir_.get(), keep_->kept_as, name_);
            } else {
              ::unlinkat(dir_.get(), keep_->kept_as.c_str(), 0);
            }
            keep_->kept_as.clear();
          }
          return Fail(ZIP_ER_RENAME, err);
        }
        out_.reset();
        return 0;
      }
      case ZIP_SOURCE_ROLLBACK_WRITE:
        out_.reset();  // removes the temporary file
        return 0;
      case ZIP_SOURCE_REMOVE: {
        // A damaged archive of which nothing is left to copy is kept all
        // the same.
        bool moved = false;
        if (keep_ && exists_) {
          if (int err = KeepUnderFreeName(dir_.get(), name_, *keep_, true, moved); err != 0) {
            return Fail(ZIP_ER_REMOVE, err);
          }
          return 0;
        }
        if (::unlinkat(dir_.get(), name_.c_str(), 0) != 0) return Fail(ZIP_ER_REMOVE, errno);
        return 0;
      }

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
    mode_t mode = exists_ ? mode_ : ReplacementMode(dir_.get(), name_, 0666);
    if (exists_ && ::fchown(out_->fd(), uid_, gid_) != 0 &&
        ::fchown(out_->fd(), static_cast<uid_t>(-1), gid_) != 0) {
      mode &= ~static_cast<mode_t>(0070);
    }
    return mode & (0700 | permissions_->group_and_others);
  }

  const UniqueFd dir_;
  const std::string name_;
  const std::string prefix_;
  const std::shared_ptr<const Permissions> permissions_;
  const std::shared_ptr<const UniqueFd> older_;
  const std::shared_ptr<DamagedKeep> keep_;
  // Runs just before the new archive is renamed over the older one.
  const std::function<void()> before_replacing_;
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

// Takes from the archive called `name` in the directory open as `dir` what
// its group and others may no longer have.  The archive is left as it is
// where that fails: it grants nothing that it did not grant last night.
void NarrowMode(int dir, const std::string& name, mode_t group_and_others) {
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const mode_t mode = st.st_mode & 07777;
    const mode_t narrowed = mode & (07700 | group_and_others);
    if (narrowed != mode) ::fchmod(fd, narrowed);
  }
  ::close(fd);
}

[[noreturn]] void FailZip(zip_t* zip, const std::string& archive, const char* what) {
  std::string message = zip_strerror(zip);
  zip_discard(zip);
  throw RunError(kDiskWriteError, Where(what, archive) + ": " + message);
}

// Whether libzip's failure to open an older archive says that the file is
// no archive it can read whole, rather than that it could not be read.
bool IsDamage(int zip_code) {
  return zip_code == ZIP_ER_NOZIP || zip_code == ZIP_ER_INCONS || zip_code == ZIP_ER_EOF ||
         zip_code == ZIP_ER_MULTIDISK || zip_code == ZIP_ER_SEEK;
}

// Opens the archive through an ArchiveSource: the older one, or with `keep`
// a fresh one that starts empty and takes the damaged older one's place.
// Returns null with `damaged` set to libzip's words when the older archive
// is no archive libzip can read; any other failure throws RunError.
zip_t* OpenArchive(int dir, const std::string& name, const std::string& prefix,
                   std::shared_ptr<const Permissions> permissions,
                   std::shared_ptr<const UniqueFd> older, std::shared_ptr<DamagedKeep> keep,
                   std::function<void()> before_replacing, const std::string& archive,
                   std::string& damaged) {
  zip_error_t open_error;
  zip_error_init(&open_error);
  zip_t* zip = nullptr;
  const int flags = ZIP_CREATE | (keep ? ZIP_TRUNCATE : 0);
  if (zip_source_t* source =
          ArchiveSource::Create(dir, name, prefix, std::move(permissions), std::move(older),
                                std::move(keep), std::move(before_replacing), &open_error)) {
    zip = zip_open_from_source(source, flags, &open_error);
    if (zip == nullptr) zip_source_free(source);
  }
  if (zip != nullptr) {
    zip_error_fini(&open_error);
    return zip;
  }
  // Reported by libzip's code alone, as zip_open reports it.
  const int code = zip_error_code_zip(&open_error);
  zip_error_fini(&open_error);
  zip_error_t details;
  zip_error_init_with_code(&details, code);
  std::string message = zip_error_strerror(&details);
  zip_error_fini(&details);
  if ((flags & ZIP_TRUNCATE) == 0 && IsDamage(code)) {
    damaged = message;
    return nullptr;
  }
  throw RunError(kAccessDenied, Where("open", archive) + ": " + message);
}

// Whether libzip holds the entries the directory lists, one for one in the
// same order: name, sizes, CRC-32 and method.
bool SameEntries(zip_t* zip, const CentralDirectory& directory) {
  const zip_int64_t count = zip_get_num_entries(zip, ZIP_FL_UNCHANGED);
  if (count < 0 || static_cast<uint64_t>(count) != directory.entries.size()) return false;
  const zip_uint64_t needed =
      ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  for (size_t i = 0; i < directory.entries.size(); ++i) {
    const CentralEntry& entry = directory.entries[i];
    zip_stat_t st;
    if (zip_stat_index(zip, i, ZIP_FL_ENC_RAW | ZIP_FL_UNCHANGED, &st) != 0 ||
        (st.valid & needed) != needed || entry.name != st.name || entry.size != st.size ||
        entry.compressed_size != st.comp_size || entry.crc != st.crc ||
        entry.method != st.comp_method) {
      return false;
    }
  }
  return true;
}

// An entry of the older archive as libzip takes it to copy as it is: its
// stored data read from the older archive, its attributes as they were.
// Null when its local header does not lead to its data.
std::optional<PackedFile> CopyOf(const std::shared_ptr<const UniqueFd>& older,
                                 const ArchiveBytes& bytes, const CentralDirectory& directory,
                                 const CentralEntry& entry) {
  uint64_t data = 0;
  if (!LocateData(bytes, directory, entry, data)) return std::nullopt;
  PackedFile copy;
  copy.size = entry.size;
  copy.crc = entry.crc;
  copy.method = entry.method;
  copy.compressed_size = entry.compressed_size;
  const int64_t when = TimeOfDosTime(entry.dos_time);
  copy.mtime = when < 0 ? 0 : static_cast<time_t>(when);
  copy.copied = true;
  copy.host_system = static_cast<uint8_t>(entry.made_by >> 8);
  copy.external_attributes = entry.external_attributes;
  if (entry.compressed_size > 0) {
    copy.segments.push_back({older, older->get(), data, entry.compressed_size});
  }
  return copy;
}

// What the worker threads do for one archive: every file read once (a file
// that may be kept whole by one thread, for its CRC-32 and its entry's
// data, the others in blocks, the blocks of the largest files first so that
// the threads finish together), and each older entry of `checks` inflated
// to see whether it holds its data.
struct PackWork {
  std::vector<PackedFile> packed;
  // A file that is gone, replaced or no longer a regular file when one of
  // its reads opens it is left out, whatever its other reads found; the
  // first task of the file to find it says why.
  // (Held by pointer: a folder may hold a million files, and few change.)
  std::vector<std::unique_ptr<LeftOutEntry>> file_changes;
  std::vector<char> holds;  // for each of `checks`
};

void PackOnThreads(size_t threads, std::vector<std::unique_ptr<BlockDeflater>>& packers,
                   const std::function<std::unique_ptr<BlockDeflater>()>& make_packer,
                   const PatternDirectory& dir, const std::vector<ListedFile>& files,
                   const std::vector<KeepCandidate>& older, const ArchiveBytes* bytes,
                   const CentralDirectory* directory, const std::vector<size_t>& checks,
                   PackWork& work) {
  enum class Kind { kBlock, kWhole, kCheck };
  struct Task {
    Kind kind;
    size_t index;  // the file, or the position in `checks`
    uint64_t offset;
    BlockEnd end;
  };
  std::vector<size_t> by_size(files.size());
  for (size_t i = 0; i < by_size.size(); ++i) by_size[i] = i;
  std::stable_sort(by_size.begin(), by_size.end(),
                   [&](size_t a, size_t b) { return files[a].st.st_size > files[b].st.st_size; });
  work.packed.assign(files.size(), PackedFile{});
  work.file_changes.clear();
  work.file_changes.resize(files.size());
  work.holds.assign(checks.size(), 0);
  std::vector<std::vector<Block>> blocks(files.size());
  std::vector<Task> tasks;
  for (size_t i : by_size) {
    work.packed[i].mtime = files[i].st.st_mtime;
    work.packed[i].mode = files[i].st.st_mode;
    const auto size = static_cast<uint64_t>(files[i].st.st_size);
    if (older[i].possible && size == older[i].size &&
        DosTime(files[i].st.st_mtime) == older[i].dos_time) {
      continue;
    }
    const uint64_t count = std::max<uint64_t>(1, (size + kBlock - 1) / kBlock);
    blocks[i].resize(count);
    for (uint64_t b = 0; b < count; ++b) {
      tasks.push_back(
          {Kind::kBlock, i, b * kBlock, b + 1 == count ? BlockEnd::kLast : BlockEnd::kFollowed});
    }
  }
  for (size_t i : by_size) {
    if (blocks[i].empty()) tasks.push_back({Kind::kWhole, i, 0, BlockEnd::kFind});
  }
  for (size_t k = 0; k < checks.size(); ++k) tasks.push_back({Kind::kCheck, k, 0, BlockEnd::kFind});
  std::vector<std::unique_ptr<LeftOutEntry>> task_changes(tasks.size());
  const size_t used = std::max<size_t>(1, std::min(threads, tasks.size()));
  while (packers.size() < used) packers.push_back(make_packer());
  ForEachOnThreads(used, tasks.size(), [&](size_t worker, size_t k) {
    const Task& task = tasks[k];
    try {
      switch (task.kind) {
        case Kind::kWhole:
          packers[worker]->KeepOrPack(dir, files[task.index], older[task.index],
                                      work.packed[task.index]);
          break;
        case Kind::kBlock:
          blocks[task.index][task.offset / kBlock] =
              packers[worker]->PackBlock(dir, files[task.index], task.offset, task.end);
          break;
        case Kind::kCheck:
          work.holds[task.index] = packers[worker]->HoldsItsData(
              *bytes, *directory, directory->entries[checks[task.index]]);
          break;
      }
    } catch (FileChanged& change) {
      task_changes[k] = std::make_unique<LeftOutEntry>(std::move(change.left_out));
    }
  });
  for (size_t k = 0; k < tasks.size(); ++k) {
    if (task_changes[k] && !work.file_changes[tasks[k].index]) {
      work.file_changes[tasks[k].index] = std::move(task_changes[k]);
    }
  }
  // A file whose blocks do not join up (one that others follow came out
  // short, or one of them ends the stream: the file shrank while it was
  // read) is deflated again, whole, as it is now.
  for (size_t i = 0; i < files.size(); ++i) {
    if (blocks[i].empty() || work.file_changes[i]) continue;
    bool joined = true;
    for (size_t b = 0; b < blocks[i].size(); ++b) {
      const bool last = b + 1 == blocks[i].size();
      if (blocks[i][b].last != last || (!last && blocks[i][b].bytes != kBlock)) joined = false;
    }
    if (joined) {
      for (const Block& block : blocks[i]) work.packed[i].Add(block);
    } else {
      try {
        packers[0]->PackWhole(dir, files[i], work.packed[i]);
      } catch (FileChanged& change) {
        work.file_changes[i] = std::make_unique<LeftOutEntry>(std::move(change.left_out));
      }
    }
    std::vector<Block>().swap(blocks[i]);
  }
}

// Which of the files share their name in capitals with another one (a tree
// copied from Linux may hold FOO.MSG and foo.msg): only those need to be
// looked up among the entries added before them.
std::vector<char> SharingCapitals(const std::vector<ListedFile>& files) {
  auto less = [&](size_t a, size_t b) {
    return std::lexicographical_compare(files[a].name.begin(), files[a].name.end(),
                                        files[b].name.begin(), files[b].name.end(),
                                        [&](char x, char y) {
                                          return static_cast<unsigned char>(AsciiUpper(x)) <
                                                 static_cast<unsigned char>(AsciiUpper(y));
                                        });
  };
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), less);
  std::vector<char> sharing(files.size(), 0);
  for (size_t k = 1; k < order.size(); ++k) {
    if (!less(order[k - 1], order[k])) sharing[order[k - 1]] = sharing[order[k]] = 1;
  }
  return sharing;
}

// The line of an older entry that is left out because its data is damaged.
LeftOutEntry DamagedEntry(const std::string& name) {
  return {LeftOutEntry::Reason::kDamagedInOlderArchive, name, "", "damaged in the older archive",
          true};
}

// A source of the packed data added as the entry `name`, replacing the
// entry `index` when that is 0 or more; the entry's compression is what
// the data has, so that libzip copies it as it is.
void AddPacked(zip_t* zip, const std::string& archive, PackedFile packed, const std::string& name,
               zip_flags_t encoding) {
  const bool copied = packed.copied;
  const uint16_t method = packed.method;
  zip_source_t* source = PackedSource::Create(zip, std::move(packed));
  if (source == nullptr) FailZip(zip, archive, "add to");
  const zip_int64_t added = zip_file_add(zip, name.c_str(), source, encoding);
  if (added < 0) {
    zip_source_free(source);
    FailZip(zip, archive, "add to");
  }
  if (copied && zip_set_file_compression(zip, static_cast<zip_uint64_t>(added), method, 0) != 0) {
    FailZip(zip, archive, "add to");
  }
}

}  // namespace

ZipArchiver::ZipArchiver(PosixFileSystem& fs, const Environment& env, std::string temporary_prefix)
    : fs_(fs), env_(env), temporary_prefix_(std::move(temporary_prefix)) {
  ThreadSetting setting = ThreadsToUse(env_.Get(kThreadsVariable), UsableCores());
  threads_ = setting.threads;
  warning_ = std::move(setting.warning);
}

void ZipArchiver::HandOverWarning(ArchiveResult& result) {
  if (!warning_.empty()) result.warnings.push_back(std::exchange(warning_, {}));
}

namespace {

// What a fresh archive is made of, in place of a damaged older one.
struct FreshArchive {
  const std::string& archive;  // its DOS name, for the errors
  int dir;                     // the archive's directory
  const std::string& name;     // the archive's name in it
  const std::string& prefix;
  size_t threads;
  const BeforeOpen& before_open;
  const PatternDirectory& files_dir;
  const std::vector<ListedFile>& files;
  std::vector<LeftOutEntry>& files_left_out;
  std::shared_ptr<const UniqueFd> older;
  const ArchiveBytes* bytes;          // null when there is no older archive to read
  const CentralDirectory& directory;  // empty when it could not be read
  const std::string& damaged;
};

// Writes a fresh archive in place of a damaged one: every file of the
// pattern deflated afresh, the older entries of files no longer there that
// still hold their data copied as they are, in the older archive's order
// (a file's entry where its older entry was, the new ones after them, in
// the order of their names), and the damaged archive kept under a .BAD
// name as the fresh one is renamed into place.
ArchiveResult WriteFresh(const FreshArchive& job) {
  auto keep = std::make_shared<DamagedKeep>();
  keep->names = DamagedNames(job.name);
  if (FreeName(job.dir, keep->names).empty()) {
    throw RunError(kAccessDenied, Where("write", job.archive) + ": the older archive is damaged (" +
                                      job.damaged + ") and " + keep->names.front() + " to " +
                                      keep->names.back() + " are all taken");
  }
  ArchiveResult result;
  result.damaged_cause = job.damaged;
  const std::vector<CentralEntry>& entries = job.directory.entries;
  // The entries by their names, and in capitals, as the update finds them;
  // those DOS cannot hold go, as they go from an archive that is updated.
  std::unordered_map<std::string, size_t> exact, by_capitals;
  for (size_t e = 0; e < entries.size(); ++e) {
    if (!DosCanHold(entries[e].name)) {
      result.left_out.push_back({LeftOutEntry::Reason::kNameDosCannotHold, entries[e].name, "",
                                 "a name that DOS cannot hold", true});
      continue;
    }
    exact.emplace(entries[e].name, e);
    by_capitals.emplace(AsciiUpper(entries[e].name), e);
  }
  auto locate = [&](const std::string& name) -> int64_t {
    auto found = exact.find(name);
    if (found == exact.end()) found = by_capitals.find(AsciiUpper(name));
    return found == exact.end() || found == by_capitals.end() ? -1
                                                              : static_cast<int64_t>(found->second);
  };
  std::vector<int64_t> target(job.files.size());
  std::vector<char> claimed(entries.size(), 0);
  for (size_t i = 0; i < job.files.size(); ++i) {
    target[i] = locate(job.files[i].name);
    if (target[i] >= 0) claimed[static_cast<size_t>(target[i])] = 1;
  }
  std::vector<size_t> checks;
  for (const auto& [name, e] : exact) {
    if (!claimed[e]) checks.push_back(e);
  }
  std::sort(checks.begin(), checks.end());

  auto permissions = std::make_shared<Permissions>();
  std::vector<std::unique_ptr<BlockDeflater>> packers;
  PackWork work;
  const std::vector<KeepCandidate> none(job.files.size());
  PackOnThreads(
      job.threads, packers,
      [&] {
        return std::make_unique<BlockDeflater>(job.archive, job.dir, job.prefix, job.before_open);
      },
      job.files_dir, job.files, none, job.bytes, &job.directory, checks, work);
  std::vector<char> copy(entries.size(), 0);
  for (size_t k = 0; k < checks.size(); ++k) copy[checks[k]] = work.holds[k];
  // An older entry whose files all changed while they were read stays, when
  // it holds its data.
  std::vector<int64_t> file_at(entries.size(), -1);  // the file that takes the entry's place
  for (size_t i = 0; i < job.files.size(); ++i) {
    if (target[i] < 0) continue;
    const auto e = static_cast<size_t>(target[i]);
    if (!work.file_changes[i] && file_at[e] < 0) file_at[e] = static_cast<int64_t>(i);
  }
  for (size_t e = 0; e < entries.size(); ++e) {
    if (claimed[e] && file_at[e] < 0 && DosCanHold(entries[e].name)) {
      copy[e] = packers[0]->HoldsItsData(*job.bytes, job.directory, entries[e]);
    }
  }
  for (size_t i = 0; i < job.files.size(); ++i) {
    if (!work.file_changes[i]) permissions->group_and_others &= work.packed[i].group_and_others;
  }

  std::string unused;
  zip_t* zip = OpenArchive(job.dir, job.name, job.prefix, permissions, job.older, keep, {},
                           job.archive, unused);
  std::vector<char> added(job.files.size(), 0);
  for (size_t e = 0; e < entries.size(); ++e) {
    const CentralEntry& entry = entries[e];
    if (file_at[e] >= 0) {
      const auto i = static_cast<size_t>(file_at[e]);
      AddPacked(zip, job.archive, std::move(work.packed[i]), job.files[i].name, ZIP_FL_ENC_GUESS);
      added[i] = 1;
      continue;
    }
    if (!DosCanHold(entry.name)) continue;
    std::optional<PackedFile> copied;
    if (copy[e]) copied = CopyOf(job.older, *job.bytes, job.directory, entry);
    if (!copied) {
      // A file left out keeps no damaged copy; an entry of no file goes.
      if (!claimed[e]) result.left_out.push_back(DamagedEntry(entry.name));
      continue;
    }
    constexpr uint16_t kUtf8Name = 0x800;
    AddPacked(zip, job.archive, std::move(*copied), entry.name,
              (entry.flags & kUtf8Name) != 0 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS);
  }
  std::vector<LeftOutEntry> changed_files;
  for (size_t i = 0; i < job.files.size(); ++i) {
    if (work.file_changes[i]) {
      LeftOutEntry& changed = *work.file_changes[i];
      changed.older_kept = target[i] >= 0 && file_at[static_cast<size_t>(target[i])] < 0 &&
                           copy[static_cast<size_t>(target[i])];
      changed_files.push_back(std::move(changed));
      continue;
    }
    result.added.push_back({job.files[i].name, work.packed[i].size, target[i] >= 0, false});
    if (!added[i])
      AddPacked(zip, job.archive, std::move(work.packed[i]), job.files[i].name, ZIP_FL_ENC_GUESS);
  }
  for (LeftOutEntry& left : job.files_left_out) {
    const int64_t e = locate(left.name);
    left.older_kept = e >= 0 && file_at[static_cast<size_t>(e)] < 0 && copy[static_cast<size_t>(e)];
  }
  std::merge(job.files_left_out.begin(), job.files_left_out.end(), changed_files.begin(),
             changed_files.end(), std::back_inserter(result.left_out),
             [](const LeftOutEntry& a, const LeftOutEntry& b) { return a.name < b.name; });
  // Written to a temporary file beside the damaged archive, which is kept
  // under its .BAD name just before the fresh one is renamed into place.
  if (zip_close(zip) != 0) FailZip(zip, job.archive, "write");
  result.damaged_kept_as = keep->kept_as;
  return result;
}

}  // namespace

ArchiveResult ZipArchiver::AddMatching(const std::string& archive, const std::string& dos_pattern) {
  // For this archive only, whatever becomes of it.
  std::function<void()> before_replacing = std::exchange(before_replacing_, {});
  // The archive's name may be a link: one that the sysop made is followed,
  // and the archive is written where it points (the link stays a link);
  // one that another account planted is neither read as last night's
  // archive nor replaced.
  TrustedPlace place = fs_.Walk(archive);
  if (place.refused()) {
    throw RunError(
        kAccessDenied, Where("open", archive),
        DiagnosticLine("vestran", "will not read through a link another account made",
                       place.untrusted_link, place.untrusted_cause + "; " + kUntrustedLinkHint));
  }
  if (place.error == ENOENT || place.error == ENOTDIR) {
    throw RunError(kPathNotFound, Where("create", archive));
  }
  if (place.error != 0)
    throw RunError(ErrorCodeFromErrno(place.error, true), Where("create", archive));
  // libzip would only say that it cannot open the file: the sysop should
  // hear what stands in the archive's place.
  if (place.exists && !S_ISREG(place.st.st_mode)) {
    throw RunError(kAccessDenied,
                   Where("open", archive) + (S_ISDIR(place.st.st_mode)
                                                 ? ": a directory stands where the archive belongs"
                                                 : ": not a regular file"));
  }
  // The archive's directory, where it is read and replaced and the scratch
  // files are made, for the whole of this archive.
  const UniqueFd archive_dir = std::move(place.dir);
  auto dir = std::make_shared<PatternDirectory>();
  std::string names;
  OpenPatternDirectory(dos_pattern, fs_, *dir, names);
  ArchiveResult result;
  std::vector<LeftOutEntry> files_left_out;
  std::vector<ListedFile> files =
      MatchingFiles(*dir, names, dos_pattern, place.exists ? &place.st : nullptr, files_left_out);

  // The older archive, open once: libzip reads it through this descriptor,
  // and so do the checks of its entries' data, on every thread.
  auto older = std::make_shared<UniqueFd>();
  uint64_t older_size = 0;
  if (place.exists) {
    UniqueFd fd(::openat(archive_dir.get(), place.name.c_str(),
                         O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
      older_size = static_cast<uint64_t>(st.st_size);
      *older = std::move(fd);
    }
  }
  const DescriptorBytes older_bytes(older->get(), older_size);
  auto fresh = [&](const CentralDirectory& directory, const std::string& damaged) {
    ArchiveResult fresh_result =
        WriteFresh({archive, archive_dir.get(), place.name, temporary_prefix_, threads_,
                    before_open_, *dir, files, files_left_out, older,
                    older->get() >= 0 ? &older_bytes : nullptr, directory, damaged});
    HandOverWarning(fresh_result);
    return fresh_result;
  };

  auto archive_permissions = std::make_shared<Permissions>();
  std::string damaged;
  zip_t* zip = OpenArchive(archive_dir.get(), place.name, temporary_prefix_, archive_permissions,
                           older, nullptr, std::move(before_replacing), archive, damaged);
  // libzip does not tell where an entry's data lies: the archive's own
  // central directory does, read and checked here, and held to what libzip
  // read of it.
  CentralDirectory directory;
  if (older->get() >= 0 && older_size > 0) {
    const std::string why = ReadCentralDirectory(older_bytes, directory);
    if (older_bytes.error() != 0) {
      if (zip != nullptr) zip_discard(zip);
      throw RunError(kDiskReadError, Where("read", archive) + ": " +
                                         ZipErrorText(ZIP_ER_READ, older_bytes.error()));
    }
    if (!why.empty() && why != kEntryOutside) directory = {};
    if (damaged.empty() && !why.empty()) damaged = why;
    if (damaged.empty() && zip != nullptr && !SameEntries(zip, directory)) {
      damaged = "its entries are not those of its central directory";
    }
  }
  if (damaged.empty() && zip_get_num_entries(zip, 0) > 0 && older->get() < 0) {
    // libzip read an archive that was not there a moment before.
    zip_discard(zip);
    throw RunError(kDiskReadError, Where("read", archive) + ": changed while it was read");
  }
  if (!damaged.empty()) {
    if (zip != nullptr) zip_discard(zip);
    return fresh(directory, damaged);
  }

  // What an older archive holds under a name DOS cannot hold goes: the
  // backup would hand it on to a DOS unzip.  The name as stored, not as
  // libzip would translate it from code page 437.
  const zip_int64_t entries = zip_get_num_entries(zip, 0);
  std::vector<char> removed(static_cast<size_t>(entries), 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* stored = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    if (stored == nullptr) FailZip(zip, archive, "read");
    const std::string name = stored;
    if (DosCanHold(name)) continue;
    if (zip_delete(zip, index) != 0) FailZip(zip, archive, "write");
    removed[index] = 1;
    result.left_out.push_back(
        {LeftOutEntry::Reason::kNameDosCannotHold, name, "", "a name that DOS cannot hold", true});
  }
  bool changed = !result.left_out.empty();

  // The entries by their names in capitals, the first of each, as a look-up
  // without regard to case finds them.  libzip's own such look-up reads
  // every entry (its hash table serves only exact names), which made a
  // night over a directory of many new files take time as the square of
  // their number; this one is a hash table too.
  std::unordered_map<std::string, zip_int64_t> by_capitals;
  const zip_int64_t kept_entries = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < kept_entries; ++i) {
    const char* stored = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (stored != nullptr) by_capitals.emplace(AsciiUpper(std::string(stored)), i);
  }
  // The entry a file would replace: one of the same spelling, else one that
  // differs only in case.  An entry that more than one file would replace is
  // kept for none.
  auto locate = [zip, &by_capitals](const std::string& name) -> zip_int64_t {
    const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    if (index >= 0) return index;
    const auto found = by_capitals.find(AsciiUpper(name));
    return found == by_capitals.end() ? -1 : found->second;
  };
  std::vector<KeepCandidate> older_entries(files.size());
  std::vector<zip_int64_t> target(files.size(), -1);
  std::map<zip_int64_t, int> claims;
  for (size_t i = 0; i < files.size(); ++i) {
    target[i] = locate(files[i].name);
    if (target[i] >= 0) ++claims[target[i]];
  }
  std::vector<zip_int64_t> left_out_target(files_left_out.size());
  for (size_t k = 0; k < files_left_out.size(); ++k) {
    left_out_target[k] = locate(files_left_out[k].name);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (target[i] < 0 || claims[target[i]] != 1) continue;
    zip_stat_t st;
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(target[i]), 0, &st) != 0) continue;
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_CRC;
    if ((st.valid & needed) != needed) continue;
    const CentralEntry& entry = directory.entries[static_cast<size_t>(target[i])];
    // Only what can be checked can be kept: an entry stored or deflated,
    // not encrypted.  Any other is replaced by the file.
    constexpr uint16_t kEncrypted = 1;
    if ((entry.method != ZIP_CM_STORE && entry.method != ZIP_CM_DEFLATE) ||
        (entry.flags & kEncrypted) != 0) {
      continue;
    }
    older_entries[i] = {true, st.size, DosTime(st.mtime), st.crc, &older_bytes, &directory, &entry};
  }
  // The entries that no file of the pattern replaces or keeps are copied as
  // they are: each must still hold its data, or carried forward it would
  // make every night's archive fail a test.  Such an archive is damaged.
  std::vector<size_t> checks;
  for (size_t e = 0; e < directory.entries.size(); ++e) {
    if (!removed[e] && claims.count(static_cast<zip_int64_t>(e)) == 0) checks.push_back(e);
  }

  std::vector<std::unique_ptr<BlockDeflater>> packers;
  auto make_packer = [&] {
    return std::make_unique<BlockDeflater>(archive, archive_dir.get(), temporary_prefix_,
                                           before_open_);
  };
  PackWork work;
  try {
    if (!checks.empty()) {
      PackWork checked;
      PackOnThreads(threads_, packers, make_packer, *dir, {}, {}, &older_bytes, &directory, checks,
                    checked);
      for (size_t k = 0; k < checks.size() && damaged.empty(); ++k) {
        if (!checked.holds[k]) {
          damaged = "the stored data of " + directory.entries[checks[k]].name + " is damaged";
        }
      }
    }
    if (damaged.empty()) {
      PackOnThreads(threads_, packers, make_packer, *dir, files, older_entries, &older_bytes,
                    &directory, {}, work);
    }
  } catch (...) {
    zip_discard(zip);
    throw;
  }
  if (!damaged.empty()) {
    zip_discard(zip);
    packers.clear();
    return fresh(directory, damaged);
  }
  std::vector<PackedFile>& packed = work.packed;
  std::vector<std::unique_ptr<LeftOutEntry>>& file_changes = work.file_changes;

  // What a file left out granted does not count: its bytes are not in the
  // archive.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!file_changes[i]) archive_permissions->group_and_others &= packed[i].group_and_others;
  }

  std::set<zip_int64_t> replaced;  // the older entries that files replaced
  const std::vector<char> sharing = SharingCapitals(files);
  std::vector<LeftOutEntry> changed_files;
  std::vector<zip_int64_t> changed_target;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& name = files[i].name;
    if (file_changes[i]) {
      changed_files.push_back(std::move(*file_changes[i]));
      changed_target.push_back(target[i]);
      continue;
    }
    if (packed[i].kept) {
      result.added.push_back({name, packed[i].size, false, true});
      continue;
    }
    const uint64_t size = packed[i].size;
    const bool damaged_entry = packed[i].damaged_entry;
    zip_source_t* source = PackedSource::Create(zip, std::move(packed[i]));
    if (source == nullptr) FailZip(zip, archive, "add to");
    // An entry of the same spelling is replaced; otherwise one that differs
    // only in case is replaced and takes the file's spelling.
    zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    bool rename = false;
    if (index < 0) {
      index = locate(name);
      rename = index >= 0;
    }
    if (index >= 0) {
      replaced.insert(index);
      if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) != 0) {
        zip_source_free(source);
        FailZip(zip, archive, "add to");
      }
      if (rename && zip_file_rename(zip, static_cast<zip_uint64_t>(index), name.c_str(), 0) != 0) {
        FailZip(zip, archive, "add to");
      }
    } else {
      const zip_int64_t added = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_GUESS);
      if (added < 0) {
        zip_source_free(source);
        FailZip(zip, archive, "add to");
      }
      // A later file of this name in another case replaces it, as before.
      if (sharing[i]) by_capitals.emplace(AsciiUpper(name), added);
    }
    changed = true;
    result.added.push_back({name, size, index >= 0, false, damaged_entry});
  }
  // A file left out leaves the older archive's entry of its name as it was,
  // unless another file of that name in another case replaced it; an entry
  // that no longer holds its data goes.  The files left out go in the order
  // of their names, as the listing found them.
  for (size_t k = 0; k < files_left_out.size(); ++k) {
    files_left_out[k].older_kept =
        left_out_target[k] >= 0 && replaced.count(left_out_target[k]) == 0;
  }
  std::set<zip_int64_t> checked_again;
  for (size_t k = 0; k < changed_files.size(); ++k) {
    const zip_int64_t e = changed_target[k];
    changed_files[k].older_kept = e >= 0 && replaced.count(e) == 0;
    if (!changed_files[k].older_kept || !checked_again.insert(e).second) continue;
    const CentralEntry& entry = directory.entries[static_cast<size_t>(e)];
    if (packers[0]->HoldsItsData(older_bytes, directory, entry)) continue;
    if (zip_delete(zip, static_cast<zip_uint64_t>(e)) != 0) FailZip(zip, archive, "write");
    result.left_out.push_back(DamagedEntry(entry.name));
    changed_files[k].older_kept = false;
    changed = true;
  }
  std::merge(files_left_out.begin(), files_left_out.end(), changed_files.begin(),
             changed_files.end(), std::back_inserter(result.left_out),
             [](const LeftOutEntry& a, const LeftOutEntry& b) { return a.name < b.name; });
  if (!changed) {
    // Every entry is as it was: the archive stays as it is, the same file
    // with its time, and only its mode narrows when a file it holds has
    // become less readable since.
    zip_discard(zip);
    NarrowMode(archive_dir.get(), place.name, archive_permissions->group_and_others);
    HandOverWarning(result);
    return result;
  }
  // What was found of every file goes before the archive is written: its
  // data is in the sources now, and a folder may hold a million files.
  std::vector<ListedFile>().swap(files);
  PackWork().file_changes.swap(work.file_changes);
  std::vector<PackedFile>().swap(work.packed);
  std::vector<KeepCandidate>().swap(older_entries);
  std::vector<zip_int64_t>().swap(target);
  std::unordered_map<std::string, zip_int64_t>().swap(by_capitals);
  // libzip writes the new archive through the ArchiveSource: to a temporary
  // file beside the old one, renamed into place; on failure the old archive
  // stays.  The deflated data is copied from the scratch files as it is.
  if (zip_close(zip) != 0) FailZip(zip, archive, "write");
  HandOverWarning(result);
  return result;
}

}  // namespace vestran
