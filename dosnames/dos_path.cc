#include "dosnames/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "system/error.h"

namespace vestran {
namespace {

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of `dir` whose names equal `name` without regard to case, in
// byte order.
std::vector<std::string> EntriesIgnoringCase(const std::string& dir, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d) return {};
  std::vector<std::string> entries;
  while (struct dirent* e = ::readdir(d.get())) {
    if (EqualsIgnoringAsciiCase(e->d_name, name)) entries.emplace_back(e->d_name);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The entry of `dir` whose name equals `name` without regard to case, the
// first in byte order; empty when there is none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
  std::vector<std::string> entries = EntriesIgnoringCase(dir, name);
  return entries.empty() ? std::string() : std::move(entries.front());
}

// Resolves "." and ".." in the components of a name on a drive as text, the
// way DOS makes a name canonical before it looks at the disk: "." is
// dropped, ".." drops the component before it.  A drive's root has no
// parent, so a ".." there fails, as does a component holding a colon (a
// drive inside a name): both are "path not found" on DOS.  Only the exact
// names "." and ".." are special: "..." and the like are looked up as
// ordinary names (no DOS file can be called so, so they are normally not
// found).  On the mapped folder this keeps every name inside it: the host
// never sees a ".." that could climb out of the drive.
DosPathWalk::End ResolveDotsOnDrive(std::vector<std::string>& parts) {
  std::vector<std::string> kept;
  for (std::string& part : parts) {
    if (part.find(':') != std::string::npos) return DosPathWalk::End::kColonInName;
    if (part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return DosPathWalk::End::kAboveDriveRoot;
      kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  parts = std::move(kept);
  return DosPathWalk::End::kResolved;
}

}  // namespace

bool HasDrive(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string DosDirectoryOf(const std::string& dos_name) {
  const size_t separator = dos_name.find_last_of("\\/");
  if (separator != std::string::npos) return dos_name.substr(0, separator + 1);
  return HasDrive(dos_name) ? dos_name.substr(0, 2) : std::string();
}

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

namespace {

bool MatchesWildcards(const char* p, const char* n) {
  // Classic backtracking over the last "*": linear for patterns like these.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n != '\0') {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p != '\0' && (*p == '?' || AsciiUpper(*p) == AsciiUpper(*n))) {
      ++p;
      ++n;
    } else if (star != nullptr) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

}  // namespace

bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  if (MatchesWildcards(pattern.c_str(), name.c_str())) return true;
  const bool any_extension =
      pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
  return any_extension && name.find('.') == std::string::npos &&
         MatchesWildcards(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
}

DosNameParts SplitDosName(const std::string& dos_name, const Environment& env) {
  using End = DosPathWalk::End;
  DosNameParts parts;
  if (dos_name.find('\0') != std::string::npos) {
    // No name on the system holds a NUL, and the system would read the name
    // only up to it: another file than the one named.
    parts.end = End::kNulInName;
    return parts;
  }
  if (HasDrive(dos_name)) {
    parts.drive_variable = std::string("VESTRAN_DRIVE_") + AsciiUpper(dos_name[0]);
    parts.components = SplitComponents(dos_name.substr(2));
    parts.end = ResolveDotsOnDrive(parts.components);
    if (parts.end != End::kResolved) return parts;
    std::optional<std::string> root = env.Get(parts.drive_variable);
    if (!root || root->empty()) {
      parts.end = End::kDriveUnset;
      return parts;
    }
    parts.base = *root;
  } else {
    if (!dos_name.empty() && (dos_name[0] == '\\' || dos_name[0] == '/')) parts.base.assign(1, '/');
    parts.components = SplitComponents(dos_name);
  }
  return parts;
}

DosPathWalk WalkDosPath(const std::string& dos_name, const Environment& env) {
  using End = DosPathWalk::End;
  DosPathWalk walk;
  DosNameParts split = SplitDosName(dos_name, env);
  walk.end = split.end;
  walk.drive_variable = std::move(split.drive_variable);
  walk.base = std::move(split.base);
  if (walk.end != End::kResolved) return walk;
  const std::vector<std::string>& parts = split.components;

  std::string path = walk.base;
  // The rest of the name as spelled, from component `from` on.
  auto spelled_from = [&](std::string dir, size_t from) {
    for (size_t k = from; k < parts.size(); ++k) dir = Join(dir, parts[k]);
    return dir;
  };
  if (!path.empty() && !IsDirectory(path)) {
    walk.end = End::kDriveNotFound;
    walk.host = spelled_from(path, 0);
    return walk;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    std::string candidate = Join(path, part);
    // Only a name without a drive can still hold "." or "..": the host's.
    bool found = part == "." || part == ".." || Exists(candidate);
    if (!found) {
      std::string match = FindIgnoringCase(path, part);
      if (!match.empty()) {
        candidate = Join(path, match);
        found = true;
      }
    }
    walk.reached = path;
    walk.name = part;
    if (!last) {
      if (!found || !IsDirectory(candidate)) {
        walk.end = found ? End::kNotDirectory : End::kDirectoryMissing;
        if (found) walk.entry = candidate;
        walk.host = spelled_from(candidate, i + 1);
        return walk;
      }
    } else {
      walk.exists = found;
    }
    path = candidate;
  }
  if (parts.empty()) {
    // A bare drive or root names a directory, never a file.
    walk.exists = !path.empty();
  }
  walk.host = path;
  return walk;
}

std::vector<std::string> EntriesOfTheSameName(const std::string& dos_name, const Environment& env) {
  const DosPathWalk walk = WalkDosPath(dos_name, env);
  // "." and ".." (of a name without a drive) are taken as the host takes
  // them, never looked up.
  if (walk.end != DosPathWalk::End::kResolved || !walk.exists || walk.name.empty() ||
      walk.name == "." || walk.name == "..") {
    return {};
  }
  return EntriesIgnoringCase(walk.reached, walk.name);
}

ResolvedPath ResolveDosPath(const std::string& dos_name, const Environment& env) {
  DosPathWalk walk = WalkDosPath(dos_name, env);
  ResolvedPath result;
  if (walk.end != DosPathWalk::End::kResolved) {
    result.error = kPathNotFound;
    return result;
  }
  result.host = std::move(walk.host);
  result.exists = walk.exists;
  return result;
}

}  // namespace vestran
