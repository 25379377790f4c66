/*
 * Builds the page in a temporary file beside its final name. The constructor opens the directory,
 * removes leftovers and creates the file, Write appends to it, and Commit, called once after the
 * last Write, syncs it and gives it the name. The steps share one directory descriptor, so they
 * stay in the same directory even if its path changes meanwhile.
 */
#include "view/page_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestran {
namespace {

constexpr char kTemporaryPrefix[] = ".vestran-view-tmp-";

// The umask can be read only by setting it, so it is put back at once. 0644 under a umask of 027
// gives 0640.
mode_t LessUmask(mode_t mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask;
}

}  // namespace

PageFile::PageFile(const std::string& path) : path_(path) {
  const size_t slash = path.rfind('/');
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") {
    throw PageFileError{"cannot create " + path + ": it names a directory, not a file"};
  }
  dir_ = UniqueFd(::open(DirectoryOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir_.get() < 0) Fail("create", errno);
  struct stat st;
  // A symbolic link is not followed, so a link to a directory is not refused here.
  if (::fstatat(dir_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    throw PageFileError{"cannot create " + path + ": a directory, not a file"};
  }
  RemoveLeftoversIn(dir_.get(), kTemporaryPrefix);
  if (int err = temp_.Create(dir_.get(), kTemporaryPrefix, 0600); err != 0) Fail("create", err);
}

bool PageFile::Replaces(const struct stat& st) const {
  struct stat here;
  return ::fstatat(dir_.get(), name_.c_str(), &here, 0) == 0 && here.st_dev == st.st_dev &&
         here.st_ino == st.st_ino;
}

void PageFile::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(temp_.fd(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so it is reported as a full disk.
    if (put <= 0) Fail("write", put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
}

void PageFile::Commit() {
  if (::fsync(temp_.fd()) != 0) Fail("write", errno);
  // Root's page is a new file of root's: the mode of a file another
  // account put in its place is never taken over.
  const mode_t mode = ::geteuid() == 0 ? LessUmask(0644) : ReplacementMode(dir_.get(), name_, 0666);
  ::fchmod(temp_.fd(), mode);
  if (int err = temp_.CommitAs(name_); err != 0) Fail("rename the new page to", err);
}

void PageFile::Fail(const char* what, int err) const {
  throw PageFileError{std::string("cannot ") + what + " " + path_ + ": " + std::strerror(err)};
}

}  // namespace vestran
