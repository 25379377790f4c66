#include "archive/archive_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "dosnames/dos_path.h"
#include "dosnames/link_rule.h"
#include "filesystem/file_system.h"
#include "system/error.h"

namespace vestran {
namespace {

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
      left_out = LeftOutEntry{LeftOutEntry::Reason::kLinkOfAnotherOwner, name, file.host(),
                              "a symbolic link owned by " + OwnerText(target.st.st_uid), false};
      return false;
    }
    if (!target.ok() || !target.exists) return false;
    st = target.st;
    file.target = std::make_shared<const ListedFile::LinkTarget>(
        ListedFile::LinkTarget{std::move(target.dir), target.name});
  }
  if (!S_ISREG(st.st_mode)) return false;
  file.st = ListedStatus(st);
  return true;
}

// The directory part of a DOS file pattern (with its separator, or its
// drive as every DOS name has one: a letter and its colon) and the pattern
// of names after it.
void SplitPattern(const std::string& dos_pattern, std::string& dir, std::string& names) {
  dir = DosDirectoryOf(dos_pattern);
  names = dos_pattern.substr(dir.size());
}

}  // namespace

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
  found.reserve(matching.size());
  for (const std::string& name : matching) {
    ListedFile file;
    file.name = name;
    file.dir_host = &dir.host;
    if (!DosCanHold(name)) {
      left_out.push_back({LeftOutEntry::Reason::kNameDosCannotHold, name, file.host(),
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

LeftOutEntry ChangedWhileRead(const ListedFile& file, LeftOutEntry::Reason reason, mode_t now) {
  std::string cause;
  if (reason == LeftOutEntry::Reason::kGoneWhileRead) {
    cause = "gone while it was read";
  } else if (reason == LeftOutEntry::Reason::kReplacedWhileRead) {
    cause = "replaced by another file while it was read";
  } else {
    cause = "no longer a regular file while it was read";
    const char* kind = S_ISLNK(now)                   ? "a symbolic link"
                       : S_ISDIR(now)                 ? "a directory"
                       : S_ISFIFO(now)                ? "a FIFO"
                       : S_ISSOCK(now)                ? "a socket"
                       : S_ISCHR(now) || S_ISBLK(now) ? "a device"
                                                      : nullptr;
    if (kind != nullptr) cause += std::string(" (now ") + kind + ")";
  }
  return {reason, file.name, file.host(), cause, false};
}

int OpenChecked(const PatternDirectory& dir, const ListedFile& file,
                std::optional<LeftOutEntry>& changed) {
  using Reason = LeftOutEntry::Reason;
  bool through_link = file.via_link;
  if (file.via_link) {
    // The sysop's link may have been replaced since the listing: a name
    // gone, or a link of another account's in its place, leaves the file
    // out.  The file itself is opened in the directory the listing's walk
    // ended in, so a link replaced since then leads nowhere else.
    struct stat link;
    if (::fstatat(dir.fd, file.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) changed = ChangedWhileRead(file, Reason::kGoneWhileRead);
      return -1;
    }
    if (S_ISLNK(link.st_mode) && !LinkIsTrusted(link, dir.st)) {
      changed = LeftOutEntry{Reason::kLinkOfAnotherOwner, file.name, file.host(),
                             "a symbolic link owned by " + OwnerText(link.st_uid), false};
      return -1;
    }
    // A link that leads to another file now: the file is no longer the one
    // listed, though the one listed is still where the link led.  (Looked
    // at only: the open below does not go through the link.)
    struct stat now;
    if (S_ISLNK(link.st_mode) && (::fstatat(dir.fd, file.name.c_str(), &now, 0) != 0 ||
                                  now.st_dev != file.st.st_dev || now.st_ino != file.st.st_ino)) {
      changed = ChangedWhileRead(file, Reason::kReplacedWhileRead);
      return -1;
    }
    // No link any more: the name is taken only when it now holds the very
    // file the link led to.
    if (!S_ISLNK(link.st_mode)) {
      if (!S_ISREG(link.st_mode) || link.st_dev != file.st.st_dev ||
          link.st_ino != file.st.st_ino) {
        changed = S_ISREG(link.st_mode)
                      ? ChangedWhileRead(file, Reason::kReplacedWhileRead)
                      : ChangedWhileRead(file, Reason::kNoLongerRegularFile, link.st_mode);
        return -1;
      }
      through_link = false;
    }
  }
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
  int fd = through_link ? ::openat(file.target->dir.get(), file.target->name.c_str(), flags)
                        : ::openat(dir.fd, file.name.c_str(), flags);
  if (fd < 0) {
    // No link is followed: only a link gives ELOOP; a socket or a device
    // without its driver gives ENXIO or ENODEV.  Neither is the regular file
    // that was listed.
    const int err = errno;
    if (err == ENOENT) {
      changed = ChangedWhileRead(file, Reason::kGoneWhileRead);
    } else if (err == ELOOP || err == ENXIO || err == ENODEV) {
      changed = ChangedWhileRead(file, Reason::kNoLongerRegularFile, err == ELOOP ? S_IFLNK : 0);
    }
    errno = err;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st.st_mode) || st.st_dev != file.st.st_dev || st.st_ino != file.st.st_ino) {
    ::close(fd);
    changed = S_ISREG(st.st_mode)
                  ? ChangedWhileRead(file, Reason::kReplacedWhileRead)
                  : ChangedWhileRead(file, Reason::kNoLongerRegularFile, st.st_mode);
    return -1;
  }
  return fd;
}

}  // namespace vestran
