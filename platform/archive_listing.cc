#include "platform/archive_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/link_rule.h"

namespace vestran {
namespace {

// "nobody (uid 65534)", or "uid 65534" for an id without an account.
std::string OwnerText(uid_t uid) {
  std::string text = "uid " + std::to_string(uid);
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // An id without an account gives 0 with a null result, so both must be tested. The name points
  // into the buffer and is copied out before that goes away.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    text = std::string(found->pw_name) + " (" + text + ")";
  }
  return text;
}

// What a directory entry is to the backup: a regular file to archive (with
// its status in `st`), or not (false), with `left_out` set when the sysop
// should hear why.  A link is followed as every link of the run is, only
// where link_rule.h allows, and the directory it leads to is kept open for
// the read.
bool CheckEntry(const PatternDirectory& dir, const std::string& name, ListedFile& file,
                std::optional<LeftOutEntry>& left_out) {
  struct stat st;
  if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  file.via_link = S_ISLNK(st.st_mode);
  if (file.via_link) {
    TrustedPlace target =
        WalkTrustedFrom(dir.fd, dir.path, {name}, LastLink::kFollow, NameCase::kExact, dir.held);
    if (target.refused()) {
      // The link itself, or one it leads to.
      left_out = LeftOutEntry{LeftOutEntry::Reason::kLinkOfAnotherOwner, name, file.host,
                              "a symbolic link owned by " + OwnerText(target.st.st_uid), false};
      return false;
    }
    if (!target.ok() || !target.exists) return false;
    st = target.st;
    file.target_dir = std::make_shared<const UniqueFd>(std::move(target.dir));
    file.target_name = target.name;
  }
  if (!S_ISREG(st.st_mode)) return false;
  file.st = st;
  return true;
}

// The directory part of a DOS file pattern (with its separator or drive)
// and the pattern of names after it.
void SplitPattern(const std::string& dos_pattern, std::string& dir, std::string& names) {
  size_t cut = dos_pattern.find_last_of("\\/");
  // A drive without a separator still counts as a directory part: "C:*.DAT" gives "C:" and
  // "*.DAT", while "C:\RG\*.DAT" gives "C:\RG\" and "*.DAT".
  if (cut == std::string::npos && dos_pattern.size() >= 2 && dos_pattern[1] == ':') cut = 1;
  if (cut == std::string::npos) {
    dir.clear();
    names = dos_pattern;
  } else {
    dir = dos_pattern.substr(0, cut + 1);
    names = dos_pattern.substr(cut + 1);
  }
}

}  // namespace

// Takes a relative path with "/" between its parts and tests each part.
bool DosCanHold(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t part = 0;
  // Runs one step past the end, so that the last part is tested like those before a "/".
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      const std::string piece = name.substr(part, i - part);
      if (piece == "." || piece == "..") return false;
      part = i + 1;
      continue;
    }
    // Where char is signed, a byte such as 0xE1 would be negative and fall below 0x20. As unsigned
    // it is 225 and is accepted.
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '\\' || byte == ':') return false;
  }
  return true;
}

void OpenPatternDirectory(const std::string& dos_pattern, PosixFileSystem& fs,
                          PatternDirectory& dir, std::string& names) {
  std::string dos_dir;
  SplitPattern(dos_pattern, dos_dir, names);
  TrustedPlace place = fs.WalkToDirectory(dos_dir);
  if (place.refused()) {
    throw RunError(
        kAccessDenied, Where("find", dos_pattern),
        DiagnosticLine("vestran", "will not read through a link another account made",
                       place.untrusted_link, place.untrusted_cause + "; " + kUntrustedLinkHint));
  }
  if (place.error == ENOENT || place.error == ENOTDIR) {
    throw RunError(kPathNotFound, Where("find", dos_pattern));
  }
  if (place.error != 0) {
    throw RunError(ErrorCodeFromErrno(place.error, false), Where("find", dos_pattern));
  }
  // Opened again from the walk's descriptor, readable, to be listed.
  dir.fd = ::openat(place.dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd < 0 || ::fstat(dir.fd, &dir.st) != 0) {
    throw RunError(ErrorCodeFromErrno(errno, false), Where("find", dos_pattern));
  }
  dir.host = fs.LinuxPath(dos_dir);
  dir.path = place.dir_path;
  dir.held = &fs.held();
}

std::vector<ListedFile> MatchingFiles(const PatternDirectory& dir, const std::string& names,
                                      const std::string& dos_pattern, const struct stat* archive,
                                      std::vector<LeftOutEntry>& left_out) {
  int listing_fd = ::dup(dir.fd);
  DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (listing == nullptr) {
    int err = errno;
    if (listing_fd >= 0) ::close(listing_fd);
    throw RunError(ErrorCodeFromErrno(err, false), Where("find", dos_pattern));
  }
  std::vector<std::string> matching;
  while (dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesDosPattern(names, name)) continue;
    matching.push_back(name);
  }
  ::closedir(listing);
  std::sort(matching.begin(), matching.end());

  std::vector<ListedFile> found;
  for (const std::string& name : matching) {
    ListedFile file;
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
    if (archive != nullptr && file.st.st_dev == archive->st_dev &&
        file.st.st_ino == archive->st_ino) {
      continue;
    }
    found.push_back(std::move(file));
  }
  return found;
}

int OpenChecked(const PatternDirectory& dir, const ListedFile& file) {
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
  // Behind a link, the file is opened in the directory the listing's walk
  // ended in: a link replaced since then leads nowhere else.
  int fd = file.via_link ? ::openat(file.target_dir->get(), file.target_name.c_str(), flags)
                         : ::openat(dir.fd, file.name.c_str(), flags);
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

}  // namespace vestran
