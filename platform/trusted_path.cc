/*
 * Resolves a path with a stack of names still to be looked up and a descriptor of the directory
 * reached so far. WalkTrusted pops one name at a time: a directory becomes the new descriptor, and
 * the text of a followed link goes back on the stack as more names. The textual dir_path has to
 * move together with the descriptor, since Path() and the reported link are built from it. The
 * walk ends with an errno, at a link that LinkIsTrusted rejects, or at the last name.
 */
#include "platform/trusted_path.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "platform/link_rule.h"

namespace vestran {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup

// Pushes the components of `path` onto `pending`, the next one last.
void PushComponents(const std::string& path, std::vector<std::string>& pending) {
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
  // Reversed, because the walk takes names from the back: "a//b" pushes b, then a, and the empty
  // piece between the slashes is dropped.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back(*it);
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string ParentOf(const std::string& dir) {
  // Cutting the text is enough because dir_path has its links resolved: "/a/b" gives "/a", while
  // "/a" and "/" both give "/", as ".." does in the root.
  size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return dir;
  return slash == 0 ? "/" : dir.substr(0, slash);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only ERANGE can be cured by a longer buffer, which doubles from 4096 bytes to 2 MiB at most.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The text of the link open as `fd` (O_PATH | O_NOFOLLOW), or an errno.
int ReadLink(int fd, const struct stat& st, std::string& text) {
  // One byte more than the stated size: readlinkat does not report a cut text, so only a buffer
  // left partly unused proves that the text is whole.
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

}  // namespace

std::string TrustedPlace::Path() const { return name == "." ? dir_path : Join(dir_path, name); }

TrustedPlace WalkTrusted(const std::string& host_path, LastLink last) {
  TrustedPlace place;
  const bool absolute = !host_path.empty() && host_path[0] == '/';
  place.dir = UniqueFd(OpenDirectory(absolute ? "/" : "."));
  if (place.dir.get() < 0) {
    place.error = errno;
    return place;
  }
  place.dir_path = absolute ? "/" : CurrentDirectory();
  std::vector<std::string> pending;
  PushComponents(host_path, pending);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    // Names after a link are still pending here, so a link on the way is not the last name and is
    // judged even with kKeep.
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
    UniqueFd entry(::openat(place.dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.get() < 0) {
      // A missing last name is a result, not an error: `dir` is open and `exists` stays false, so
      // the caller can create the file there.
      if (errno == ENOENT && is_last) {
        place.name = name;
        return place;
      }
      place.error = errno;
      return place;
    }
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
      // Counted over the whole walk, so two links that name each other end it at the 41st.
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
      // A relative text starts from `dir`, still the link's own directory. With "secret" pending,
      // the text "../outside" makes the walk take "..", "outside" and then "secret".
      PushComponents(text, pending);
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

}  // namespace vestran
