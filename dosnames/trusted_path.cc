#include "dosnames/trusted_path.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "dosnames/dos_path.h"
#include "dosnames/link_rule.h"

namespace vestran {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup

// A name still to be walked.
struct Pending {
  std::string name;
  bool fold;  // looked up as DOS finds a name (NameCase::kIgnoringAsciiCase)
};

// Splits `path` into its components.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// Pushes `parts` onto `pending`, the next one last.
void Push(const std::vector<std::string>& parts, bool fold, std::vector<Pending>& pending) {
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back({*it, fold});
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string ParentOf(const std::string& dir) {
  size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return dir;
  return slash == 0 ? "/" : dir.substr(0, slash);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The text of the link open as `fd` (O_PATH | O_NOFOLLOW), or an errno.
int ReadLink(int fd, const struct stat& st, std::string& text) {
  text.assign(static_cast<size_t>(st.st_size) + 1, '\0');
  for (;;) {
    ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return text.empty() ? ENOENT : 0;
    }
    text.resize(text.size() * 2);  // longer than its lstat said
  }
}

int OpenDirectory(const char* path) { return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC); }

// The entry of the directory open as `dir` whose name equals `name`
// without regard to ASCII case, the first in byte order; empty when there
// is none or the directory cannot be listed.  The listing is read through
// the descriptor, so it is the directory's own.
std::string FindIgnoringCase(int dir, const std::string& name) {
  int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return {};
  }
  std::string best;
  while (struct dirent* e = ::readdir(listing)) {
    std::string entry = e->d_name;
    if (EqualsIgnoringAsciiCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(listing);
  return best;
}

// Opens the entry `name` of the directory open as `dir` with O_PATH and
// O_NOFOLLOW; with `fold`, found as DOS finds it, and `name` set to its
// spelling on disk.  -1 with errno set when there is none.
int OpenEntry(int dir, std::string& name, bool fold) {
  int fd = ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || !fold) return fd;
  const int err = errno;
  const std::string match = FindIgnoringCase(dir, name);
  if (match.empty() || match == name) {
    errno = err;
    return -1;
  }
  fd = ::openat(dir, match.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) name = match;
  return fd;
}

// Walks `pending` from the directory that `place` holds (dir, dir_path).
TrustedPlace Walk(TrustedPlace place, std::vector<Pending> pending, LastLink last,
                  NameCase name_case, const HeldDirectories* held) {
  place.name.clear();
  place.exists = false;
  place.st = {};
  // Goes on from a held directory when `name` in the directory reached is
  // one; true when it did.
  auto enter_held = [&](const std::string& name) {
    if (held == nullptr) return false;
    auto it = held->find(Join(place.dir_path, name));
    if (it == held->end()) return false;
    UniqueFd copy(::fcntl(it->second, F_DUPFD_CLOEXEC, 0));
    if (copy.get() < 0) return false;
    place.dir = std::move(copy);
    place.dir_path = it->first;
    return true;
  };
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.back().name);
    const bool fold = pending.back().fold;
    pending.pop_back();
    const bool is_last = pending.empty();
    if (name == "." || name == "..") {
      if (name == "..") {
        UniqueFd parent(::openat(place.dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (parent.get() < 0) {
          place.error = errno;
          return place;
        }
        place.dir = std::move(parent);
        place.dir_path = ParentOf(place.dir_path);
      }
      continue;
    }
    if (!is_last && enter_held(name)) continue;
    const std::string spelled = name;
    UniqueFd entry(OpenEntry(place.dir.get(), name, fold));
    if (entry.get() < 0) {
      if (errno == ENOENT && is_last) {
        place.name = name;
        return place;
      }
      place.error = !is_last && name_case == NameCase::kIgnoringAsciiCase ? ENOENT : errno;
      return place;
    }
    if (!is_last && name != spelled && enter_held(name)) continue;
    struct stat st;
    if (::fstat(entry.get(), &st) != 0) {
      place.error = errno;
      return place;
    }
    if (S_ISLNK(st.st_mode) && !(is_last && last == LastLink::kKeep)) {
      struct stat dir_st;
      if (::fstat(place.dir.get(), &dir_st) != 0) {
        place.error = errno;
        return place;
      }
      if (!LinkIsTrusted(st, dir_st)) {
        place.untrusted_link = Join(place.dir_path, name);
        place.untrusted_cause = DescribeUntrustedLink(st, dir_st);
        place.name = name;
        place.exists = true;
        place.st = st;
        return place;
      }
      if (++links > kMaxLinks) {
        place.error = ELOOP;
        return place;
      }
      std::string text;
      if (int err = ReadLink(entry.get(), st, text); err != 0) {
        place.error = err;
        return place;
      }
      if (text[0] == '/') {
        place.dir = UniqueFd(OpenDirectory("/"));
        if (place.dir.get() < 0) {
          place.error = errno;
          return place;
        }
        place.dir_path = "/";
      }
      // The link's text names the files the kernel would find: exactly.
      Push(Components(text), /*fold=*/false, pending);
      continue;
    }
    if (is_last) {
      place.name = name;
      place.exists = true;
      place.st = st;
      return place;
    }
    if (!S_ISDIR(st.st_mode)) {
      place.error = ENOTDIR;
      return place;
    }
    place.dir = std::move(entry);
    place.dir_path = Join(place.dir_path, name);
  }
  // The path ends in the directory reached (it was "/", empty, or ended in
  // "." or ".." or a link to a directory): the directory itself.
  place.name = ".";
  place.exists = true;
  if (::fstat(place.dir.get(), &place.st) != 0) place.error = errno;
  return place;
}

}  // namespace

TrustedPlace StartOfWalk(const std::string& host_path) {
  TrustedPlace place;
  const bool absolute = !host_path.empty() && host_path[0] == '/';
  place.dir = UniqueFd(OpenDirectory(absolute ? "/" : "."));
  if (place.dir.get() < 0) {
    place.error = errno;
    return place;
  }
  place.dir_path = absolute ? "/" : CurrentDirectory();
  place.name = ".";
  place.exists = true;
  if (::fstat(place.dir.get(), &place.st) != 0) place.error = errno;
  return place;
}

std::string TrustedPlace::Path() const { return name == "." ? dir_path : Join(dir_path, name); }

TrustedPlace WalkTrusted(const std::string& host_path, LastLink last) {
  TrustedPlace place = StartOfWalk(host_path);
  if (place.error != 0) return place;
  std::vector<Pending> pending;
  Push(Components(host_path), /*fold=*/false, pending);
  return Walk(std::move(place), std::move(pending), last, NameCase::kExact, nullptr);
}

TrustedPlace WalkTrustedFrom(int start, const std::string& start_path,
                             const std::vector<std::string>& names, LastLink last,
                             NameCase name_case, const HeldDirectories* held) {
  TrustedPlace place;
  place.dir = UniqueFd(::fcntl(start, F_DUPFD_CLOEXEC, 0));
  if (place.dir.get() < 0) {
    place.error = errno;
    return place;
  }
  place.dir_path = start_path;
  std::vector<Pending> pending;
  Push(names, name_case == NameCase::kIgnoringAsciiCase, pending);
  return Walk(std::move(place), std::move(pending), last, name_case, held);
}

TrustedPlace WalkToDirectory(const std::string& host_path, const HeldDirectories* held) {
  TrustedPlace place = StartOfWalk(host_path);
  if (place.error != 0) return place;
  // A "." after the last name makes the walk enter it: it must be a
  // directory, and the place is that directory.
  std::vector<std::string> parts = Components(host_path);
  parts.push_back(".");
  std::vector<Pending> pending;
  Push(parts, /*fold=*/false, pending);
  return Walk(std::move(place), std::move(pending), LastLink::kFollow, NameCase::kExact, held);
}

}  // namespace vestran
