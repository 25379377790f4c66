#include "platform/zip_archiver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/temporary_file.h"

namespace vestran {
namespace {

struct Candidate {
  std::string name;
  std::string host;
  uint64_t size;
};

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

// The regular files of the directory that match, in byte order of their
// names, leaving out the archive itself (when the archive lies in that
// directory, "*.*" would otherwise take it in).
std::vector<Candidate> MatchingFiles(const std::string& dos_pattern, const Environment& env,
                                     const std::string& archive_host) {
  std::string dos_dir, names;
  SplitPattern(dos_pattern, dos_dir, names);
  std::string host_dir = ".";
  if (!dos_dir.empty()) {
    ResolvedPath dir = ResolveDosPath(dos_dir, env);
    if (dir.error != 0 || !dir.exists) throw RunError(kPathNotFound, Where("find", dos_pattern));
    host_dir = dir.host;
  }
  DIR* listing = ::opendir(host_dir.c_str());
  if (listing == nullptr) {
    throw RunError(ErrorCodeFromErrno(errno, false), Where("find", dos_pattern));
  }
  struct stat archive_st;
  bool have_archive = ::stat(archive_host.c_str(), &archive_st) == 0;
  std::vector<Candidate> found;
  while (dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesDosPattern(names, name)) continue;
    std::string host = host_dir + "/" + name;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (have_archive && st.st_dev == archive_st.st_dev && st.st_ino == archive_st.st_ino) continue;
    found.push_back({name, host, static_cast<uint64_t>(st.st_size)});
  }
  ::closedir(listing);
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
  return found;
}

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
  // ArchiveSource, or null with `error` set.
  static zip_source_t* Create(const std::string& host, const std::string& temporary_prefix,
                              zip_error_t* error) {
    auto* state = new ArchiveSource(host, temporary_prefix);
    zip_source_t* source = zip_source_function_create(&ArchiveSource::Callback, state, error);
    if (source == nullptr) delete state;
    return source;
  }

 private:
  ArchiveSource(const std::string& host, const std::string& temporary_prefix)
      : host_(host), prefix_(temporary_prefix) {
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
    mode_ = st.st_mode & 07777;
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
        in_ = ::open(host_.c_str(), O_RDONLY | O_CLOEXEC);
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
        out_ = std::make_unique<TemporaryFile>();
        if (int err = out_->Create(DirectoryOf(host_), prefix_, 0666); err != 0) {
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
        // the last one.  An archive made new gets the mode a plain create
        // gives (0666 less the umask, from Create); a replaced one keeps its.
        if (::fsync(out_->fd()) != 0) return Fail(ZIP_ER_WRITE, errno);
        if (exists_) ::fchmod(out_->fd(), mode_);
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

  const std::string host_;
  const std::string prefix_;
  zip_error_t error_;
  zip_error_t stat_error_;  // set when the archive could not be looked at
  zip_stat_t stat_;
  bool exists_ = false;
  mode_t mode_ = 0;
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

std::vector<ArchivedFile> ZipArchiver::AddMatching(const std::string& archive,
                                                   const std::string& dos_pattern) {
  ResolvedPath archive_path = ResolveDosPath(archive, env_);
  if (archive_path.error != 0) throw RunError(archive_path.error, Where("create", archive));
  std::vector<Candidate> files = MatchingFiles(dos_pattern, env_, archive_path.host);

  zip_error_t open_error;
  zip_error_init(&open_error);
  zip_t* zip = nullptr;
  if (zip_source_t* source =
          ArchiveSource::Create(archive_path.host, temporary_prefix_, &open_error)) {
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
  std::vector<ArchivedFile> added;
  for (const Candidate& file : files) {
    zip_source_t* source = zip_source_file(zip, file.host.c_str(), 0, 0);
    if (source == nullptr) FailZip(zip, archive, "add to");
    // An entry of the same spelling is replaced; otherwise one that differs
    // only in case is replaced and takes the file's spelling.
    zip_int64_t index = zip_name_locate(zip, file.name.c_str(), 0);
    bool rename = false;
    if (index < 0) {
      index = zip_name_locate(zip, file.name.c_str(), ZIP_FL_NOCASE);
      rename = index >= 0;
    }
    if (index >= 0) {
      if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) != 0) {
        zip_source_free(source);
        FailZip(zip, archive, "add to");
      }
      if (rename &&
          zip_file_rename(zip, static_cast<zip_uint64_t>(index), file.name.c_str(), 0) != 0) {
        FailZip(zip, archive, "add to");
      }
    } else if (zip_file_add(zip, file.name.c_str(), source, ZIP_FL_ENC_GUESS) < 0) {
      zip_source_free(source);
      FailZip(zip, archive, "add to");
    }
    added.push_back({file.name, file.size, index >= 0});
  }
  // libzip writes the new archive through the ArchiveSource: to a temporary
  // file beside the old one, renamed into place; on failure the old archive
  // stays.
  if (zip_close(zip) != 0) FailZip(zip, archive, "write");
  return added;
}

}  // namespace vestran
