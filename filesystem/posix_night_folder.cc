// PosixFileSystem::OpenNightFolder: the kept nights' folder on Linux, by
// the descriptor of the directory that a walk of the file's DOS name found.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dosnames/diagnosis.h"
#include "filesystem/posix_file_system.h"
#include "filesystem/temporary_file.h"

namespace vestran {
namespace {

// Performs look, link, rename, remove, read and replace on entries of one directory. Walk resolves
// the DOS name once, and the descriptor it yields moves into the folder object, which owns it from
// then on. Each system call that takes a name resolves it against that descriptor, so the work
// stays in the same directory even if its path is renamed meanwhile. Operations that return int
// give 0 or an errno value.
constexpr size_t kSmallFileLimit = 64 * 1024;

class PosixNightFolder : public NightFolder {
 public:
  PosixNightFolder(UniqueFd dir, std::string dir_path, std::string name, std::string prefix)
      : dir_(std::move(dir)),
        dir_path_(std::move(dir_path)),
        name_(std::move(name)),
        prefix_(std::move(prefix)) {}

  const std::string& file_name() const override { return name_; }

  std::string PathOf(const std::string& entry) const override {
    // The root is a special case to avoid a double slash: "/" with "a" gives "/a", while "/srv"
    // gives "/srv/a".
    return dir_path_ == "/" ? "/" + entry : dir_path_ + "/" + entry;
  }

  FolderEntry Look(const std::string& entry) override {
    FolderEntry look;
    struct stat st;
    if (::fstatat(dir_.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Only ENOENT yields the untouched default entry. Other failures, such as EACCES, become
      // kOther, so a name that could not be examined is not mistaken for a missing one.
      if (errno == ENOENT) return look;
      look.kind = FolderEntry::kOther;
      look.what = "a name that cannot be looked at";
      return look;
    }
    if (!S_ISREG(st.st_mode)) {
      look.kind = FolderEntry::kOther;
      look.what = TypeName(st);
      return look;
    }
    look.kind = FolderEntry::kFile;
    look.device = static_cast<uint64_t>(st.st_dev);
    look.inode = static_cast<uint64_t>(st.st_ino);
    return look;
  }

  // Fails with EEXIST when the target name is taken, whereas Rename replaces an existing file.
  int Link(const std::string& from, const std::string& to) override {
    return ::linkat(dir_.get(), from.c_str(), dir_.get(), to.c_str(), 0) == 0 ? 0 : errno;
  }

  int Rename(const std::string& from, const std::string& to) override {
    return ::renameat(dir_.get(), from.c_str(), dir_.get(), to.c_str()) == 0 ? 0 : errno;
  }

  int Remove(const std::string& entry) override {
    return ::unlinkat(dir_.get(), entry.c_str(), 0) == 0 ? 0 : errno;
  }

  std::optional<std::string> ReadSmallFile(const std::string& entry) override {
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer, and O_NOFOLLOW refuses a
    // symbolic link as the last component.
    const int fd = ::openat(dir_.get(), entry.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    UniqueFd file(fd);
    struct stat st;
    // The type is checked on the open descriptor, so it describes the very file that is read
    // below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes(kSmallFileLimit, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }

  // Writes the new bytes to a temporary file in the same directory, and gives it the entry's name
  // only once all are written.
  int ReplaceSmallFile(const std::string& entry, const std::string& bytes) override {
    TemporaryFile file;
    if (int err = file.Create(dir_.get(), prefix_, ReplacementMode(dir_.get(), entry, 0666));
        err != 0) {
      return err;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      done += static_cast<size_t>(put);
    }
    // Flushing comes before the commit, so that a crash cannot leave the entry's name on data that
    // never reached the disk.
    if (::fsync(file.fd()) != 0) return errno;
    return file.CommitAs(entry);
  }

 private:
  const UniqueFd dir_;
  const std::string dir_path_;
  const std::string name_;
  const std::string prefix_;
};

}  // namespace

std::unique_ptr<NightFolder> PosixFileSystem::OpenNightFolder(const std::string& dos_name) {
  TrustedPlace place = Walk(dos_name);
  if (!place.ok()) return nullptr;
  return std::make_unique<PosixNightFolder>(std::move(place.dir), place.dir_path, place.name,
                                            temporary_prefix_);
}

}  // namespace vestran
