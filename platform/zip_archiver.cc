#include "platform/zip_archiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/archive_listing.h"
#include "platform/block_deflate.h"
#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/link_rule.h"
#include "platform/temporary_file.h"
#include "platform/trusted_path.h"
#include "platform/worker_threads.h"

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
          ssize_t got = ::pread(segment.scratch->read_fd, data, want,
                                static_cast<off_t>(segment.offset + position_));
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

// The archive file as libzip reads and writes it (see zip_source_function).
// libzip's own file source writes a new archive to a file of its naming
// beside the old one, which a killed run leaves behind; this one writes it
// to a TemporaryFile and, when libzip commits it, renames it over the
// archive.  Until then the old archive stays whole, whatever happens.
//
// Like libzip's file source it takes the archive's state once, when it is
// made: whether it exists, its size and time.  An empty file is no archive.
// The archive is read, written and removed by its name in its directory's
// descriptor, as the walk to it found them.
class ArchiveSource : public SourceCallbacks<ArchiveSource> {
 public:
  // Returns a libzip source for the archive called `name` in the directory
  // open as `dir`, which owns the ArchiveSource, or null with `error` set.
  // The archive it commits grants its group and others no more than
  // `permissions` holds by then.
  static zip_source_t* Create(int dir, const std::string& name, const std::string& temporary_prefix,
                              std::shared_ptr<const Permissions> permissions, zip_error_t* error) {
    auto* state = new ArchiveSource(dir, name, temporary_prefix, std::move(permissions));
    zip_source_t* source = zip_source_function_create(&ArchiveSource::Callback, state, error);
    if (source == nullptr) delete state;
    return source;
  }

 private:
  ArchiveSource(int dir, const std::string& name, const std::string& temporary_prefix,
                std::shared_ptr<const Permissions> permissions)
      : dir_(::fcntl(dir, F_DUPFD_CLOEXEC, 0)),
        name_(name),
        prefix_(temporary_prefix),
        permissions_(std::move(permissions)) {
    zip_error_init(&stat_error_);
    zip_stat_init(&stat_);
    struct stat st;
    if (::fstatat(dir_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
        in_ = ::openat(dir_.get(), name_.c_str(),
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
        if (int err = out_->CommitAs(name_); err != 0) {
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
        if (::unlinkat(dir_.get(), name_.c_str(), 0) != 0) return Fail(ZIP_ER_REMOVE, errno);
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

ArchiveResult ZipArchiver::AddMatching(const std::string& archive, const std::string& dos_pattern) {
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

  auto archive_permissions = std::make_shared<Permissions>();
  zip_error_t open_error;
  zip_error_init(&open_error);
  zip_t* zip = nullptr;
  if (zip_source_t* source = ArchiveSource::Create(archive_dir.get(), place.name, temporary_prefix_,
                                                   archive_permissions, &open_error)) {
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
  std::vector<KeepCandidate> older(files.size());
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
    older[i] = {true, st.size, DosTime(st.mtime), st.crc};
  }

  // Every file is read once: a file that may be kept whole by one thread,
  // for its CRC-32, the others in blocks, the blocks of the largest files
  // first so that the threads finish together.
  struct Task {
    size_t file;
    uint64_t offset;
    BlockEnd end;
    bool whole;  // a file that may be kept
  };
  std::vector<size_t> by_size(files.size());
  for (size_t i = 0; i < by_size.size(); ++i) by_size[i] = i;
  std::stable_sort(by_size.begin(), by_size.end(),
                   [&](size_t a, size_t b) { return files[a].st.st_size > files[b].st.st_size; });
  std::vector<PackedFile> packed(files.size());
  std::vector<std::vector<Block>> blocks(files.size());
  std::vector<Task> tasks;
  for (size_t i : by_size) {
    packed[i].mtime = files[i].st.st_mtime;
    packed[i].mode = files[i].st.st_mode;
    const auto size = static_cast<uint64_t>(files[i].st.st_size);
    if (older[i].possible && size == older[i].size &&
        DosTime(files[i].st.st_mtime) == older[i].dos_time) {
      continue;
    }
    const uint64_t count = std::max<uint64_t>(1, (size + kBlock - 1) / kBlock);
    blocks[i].resize(count);
    for (uint64_t b = 0; b < count; ++b) {
      tasks.push_back(
          {i, b * kBlock, b + 1 == count ? BlockEnd::kLast : BlockEnd::kFollowed, false});
    }
  }
  for (size_t i : by_size) {
    if (blocks[i].empty()) tasks.push_back({i, 0, BlockEnd::kFind, true});
  }
  // A file that is gone, replaced or no longer a regular file when one of
  // its reads opens it is left out (FileChanged), whatever its other reads
  // found; the first task of the file to find it says why.
  std::vector<std::optional<LeftOutEntry>> task_changes(tasks.size());
  std::vector<std::optional<LeftOutEntry>> file_changes(files.size());
  std::vector<std::unique_ptr<BlockDeflater>> packers;
  try {
    const size_t threads = std::max<size_t>(1, std::min(threads_, tasks.size()));
    for (size_t t = 0; t < threads; ++t) {
      packers.push_back(std::make_unique<BlockDeflater>(archive, archive_dir.get(),
                                                        temporary_prefix_, before_open_));
    }
    ForEachOnThreads(threads, tasks.size(), [&](size_t worker, size_t k) {
      const Task& task = tasks[k];
      try {
        if (task.whole) {
          packers[worker]->KeepOrPack(*dir, files[task.file], older[task.file], packed[task.file]);
        } else {
          blocks[task.file][task.offset / kBlock] =
              packers[worker]->PackBlock(*dir, files[task.file], task.offset, task.end);
        }
      } catch (FileChanged& change) {
        task_changes[k] = std::move(change.left_out);
      }
    });
    for (size_t k = 0; k < tasks.size(); ++k) {
      if (task_changes[k] && !file_changes[tasks[k].file]) {
        file_changes[tasks[k].file] = std::move(task_changes[k]);
      }
    }
    // A file whose blocks do not join up (one that others follow came out
    // short, or one of them ends the stream: the file shrank while it was
    // read) is deflated again, whole, as it is now.
    for (size_t i = 0; i < files.size(); ++i) {
      if (blocks[i].empty() || file_changes[i]) continue;
      bool joined = true;
      for (size_t b = 0; b < blocks[i].size(); ++b) {
        const bool last = b + 1 == blocks[i].size();
        if (blocks[i][b].last != last || (!last && blocks[i][b].bytes != kBlock)) joined = false;
      }
      if (joined) {
        for (const Block& block : blocks[i]) packed[i].Add(block);
      } else {
        try {
          packers[0]->PackWhole(*dir, files[i], packed[i]);
        } catch (FileChanged& change) {
          file_changes[i] = std::move(change.left_out);
        }
      }
      blocks[i].clear();
    }
  } catch (...) {
    zip_discard(zip);
    throw;
  }

  // What a file left out granted does not count: its bytes are not in the
  // archive.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!file_changes[i]) archive_permissions->group_and_others &= packed[i].group_and_others;
  }

  std::set<zip_int64_t> replaced;  // the older entries that files replaced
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
      by_capitals.emplace(AsciiUpper(name), added);
    }
    changed = true;
    result.added.push_back({name, size, index >= 0, false});
  }
  // A file left out leaves the older archive's entry of its name as it was,
  // unless another file of that name in another case replaced it.  The
  // files left out go in the order of their names, as the listing found
  // them.
  for (size_t k = 0; k < files_left_out.size(); ++k) {
    files_left_out[k].older_kept =
        left_out_target[k] >= 0 && replaced.count(left_out_target[k]) == 0;
  }
  for (size_t k = 0; k < changed_files.size(); ++k) {
    changed_files[k].older_kept = changed_target[k] >= 0 && replaced.count(changed_target[k]) == 0;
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
  // libzip writes the new archive through the ArchiveSource: to a temporary
  // file beside the old one, renamed into place; on failure the old archive
  // stays.  The deflated data is copied from the scratch files as it is.
  if (zip_close(zip) != 0) FailZip(zip, archive, "write");
  HandOverWarning(result);
  return result;
}

}  // namespace vestran
