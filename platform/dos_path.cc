/*
 * Turns DOS names into host paths and matches file names against DOS patterns, both without regard
 * to ASCII case. A name is resolved one component at a time against the real directories, with an
 * exact match tried before a scan for another spelling. Pattern matching works on the strings
 * alone and never touches the disk.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/error.h"

namespace vestran {
namespace {

// Changes only a to z, whatever the locale, so bytes above 127 must match exactly.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Empty components are dropped, so "\RG\\DATA\" gives RG and DATA. A leading separator is lost as
// well, which is why ResolveDosPath looks for it before the split.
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

// An empty directory leaves the name relative to the working directory.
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

// The entry of `dir` whose name equals `name` without regard to case, the
// first in byte order; empty when there is none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
  // A directory that cannot be opened gives the same empty answer as one without a match.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d) return {};
  std::string best;
  while (struct dirent* e = ::readdir(d.get())) {
    std::string entry = e->d_name;
    // readdir promises no order, so the smallest name is kept to make the choice repeatable:
    // USERS.DAT wins over Users.dat.
    if (EqualsIgnoringAsciiCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

}  // namespace

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  // Equal lengths also keep the index into `b` within range below.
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
  // Where in the name to try again after a mismatch. For "*.BAK" and "A.B.BAK", the first dot
  // matches and then fails at the second; the star takes one more character each time until ".BAK"
  // fits the end.
  const char* resume = nullptr;
  while (*n != '\0') {
    // Tested before the literal comparison, so a "*" that is part of the name cannot use up the
    // wildcard.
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
  // The name is used up, so whatever is left of the pattern must have been stars; a "?" still
  // needs a character.
  return *p == '\0';
}

}  // namespace

bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  if (MatchesWildcards(pattern.c_str(), name.c_str())) return true;
  // Under DOS rules "*.*" also matches README, which has no dot. Only names without a dot get this
  // second try, so "A.B.*" does not match "A.B".
  const bool any_extension =
      pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
  return any_extension && name.find('.') == std::string::npos &&
         MatchesWildcards(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
}

ResolvedPath ResolveDosPath(const std::string& dos_name, const Environment& env) {
  ResolvedPath result;
  if (dos_name.find('\0') != std::string::npos) {
    // No name on the system holds a NUL, and the system would read the name
    // only up to it: another file than the one named.
    result.error = kPathNotFound;
    return result;
  }
  std::string rest = dos_name;
  std::string base;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    // The letter is raised to upper case, so "c:" and "C:" both read VESTRAN_DRIVE_C.
    std::optional<std::string> root = env.Get(std::string("VESTRAN_DRIVE_") + AsciiUpper(rest[0]));
    if (!root || root->empty()) {
      result.error = kPathNotFound;
      return result;
    }
    base = *root;
    // What follows the colon is taken from the drive's directory, with or without a separator:
    // "C:RG" and "C:\RG" are the same.
    rest = rest.substr(2);
  } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    base = "/";
  }

  std::vector<std::string> parts = SplitComponents(rest);
  std::string path = base;
  if (!path.empty() && !IsDirectory(path)) {
    result.error = kPathNotFound;
    return result;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    std::string candidate = Join(path, part);
    bool found = part == "." || part == ".." || Exists(candidate);
    if (!found) {
      std::string match = FindIgnoringCase(path, part);
      if (!match.empty()) {
        candidate = Join(path, match);
        found = true;
      }
    }
    if (!last) {
      if (!found || !IsDirectory(candidate)) {
        result.error = kPathNotFound;
        return result;
      }
    } else {
      // A missing last component is no error: the path keeps the name as it was given, so a caller
      // can create the file.
      result.exists = found;
    }
    path = candidate;
  }
  if (parts.empty()) {
    // A bare drive or root names a directory, never a file.
    result.exists = !path.empty();
  }
  // Set only on success; the error returns above leave it untouched.
  result.host = path;
  return result;
}

}  // namespace vestran
