#include "dosnames/diagnosis.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "dosnames/dos_path.h"
#include "dosnames/link_rule.h"
#include "dosnames/trusted_path.h"
#include "system/cp437.h"

namespace vestran {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// `path` made absolute from the working directory: the line is read
// elsewhere (cron's mail).
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path.empty() ? "." : path;
  return path.empty() ? std::string(cwd) : Join(cwd, path);
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string UserName(uid_t uid) {
  if (const struct passwd* pw = ::getpwuid(uid)) return pw->pw_name;
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  if (const struct group* gr = ::getgrgid(gid)) return gr->gr_name;
  return "gid " + std::to_string(gid);
}

std::string Mode(const struct stat& st) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return text;
}

// "(owner bbs, group bbs, mode 0755)".
std::string OwnerAndMode(const struct stat& st) {
  return "(owner " + UserName(st.st_uid) + ", group " + GroupName(st.st_gid) + ", mode " +
         Mode(st) + ")";
}

// Whether this process may do `mode` (R_OK, W_OK, X_OK) on `path`, as the
// kernel decides it for the effective user (ACLs included).  Empty when it
// may (or when the check itself fails), otherwise the cause, with `action`
// saying what was not allowed ("read", "enter", ...).
std::string MissingPermission(const std::string& path, int mode, const char* action) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return "";
  const int err = errno;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  if (err == EROFS) return path + " is on a read-only file system";
  if (err != EACCES && err != EPERM) return "";
  return "no permission for " + UserName(::geteuid()) + " to " + action + " " + path + " " +
         OwnerAndMode(st);
}

// Why the entry at `path`, found where a directory belongs, is none.
std::string WhyNotDirectory(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return path + " is " + TypeName(st) + ", not a directory";
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    return path + " is a symbolic link to a place that does not exist";
  }
  return "";
}

// Why the directory at the Linux path `dir` cannot be reached: the first
// component from "/" on that is missing, no directory, or behind a
// directory this process may not enter.  Empty when it can be reached.
std::string WhyNoDirectory(const std::string& dir) {
  const std::string path = Absolute(dir);
  std::string reached = "/";
  size_t at = 1;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    const std::string next = Join(reached, part);
    struct stat st;
    if (::stat(next.c_str(), &st) != 0) {
      const int err = errno;
      if (err == EACCES) {
        std::string cause = MissingPermission(reached, X_OK, "enter");
        if (!cause.empty()) return cause;
      }
      if (err == ENOENT) {
        struct stat link;
        if (::lstat(next.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
          return next + " is a symbolic link to a place that does not exist";
        }
        return "no directory " + part + " in " + reached;
      }
      return "";
    }
    if (!S_ISDIR(st.st_mode)) return WhyNotDirectory(next);
    reached = next;
  }
  return "";
}

// Why `name` was not found in the directory `dir`, which was reached:
// it may not be entered, or not listed (a name is looked up there without
// regard to case), or the entry is missing.
std::string WhyNotFoundIn(const std::string& dir, const std::string& name, const char* missing) {
  const std::string where = Absolute(dir);
  std::string cause = MissingPermission(where, X_OK, "enter");
  if (cause.empty()) cause = MissingPermission(where, R_OK, "list");
  if (!cause.empty()) return cause;
  return std::string(missing) + " " + name + " in " + where;
}

// For error 101: a full file system or the file-size limit.
std::string WhyNotWritten(const std::string& path) {
  struct statvfs fs;
  if (::statvfs(path.c_str(), &fs) == 0 && fs.f_bavail == 0) {
    return "the file system is full";
  }
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const std::string bytes = std::to_string(limit.rlim_cur) + " bytes";
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && static_cast<rlim_t>(st.st_size) >= limit.rlim_cur) {
      return "the file has reached the file-size limit (ulimit -f) of " + bytes;
    }
    // A file written whole is made unnamed first, so its size is not to
    // be seen: the limit is a fact, whether it was reached is not.
    return ErrorMeaning(kDiskWriteError) + "; a file-size limit (ulimit -f) of " + bytes +
           " is set";
  }
  return ErrorMeaning(kDiskWriteError);
}

// The cause once the name resolves: the file, or its directory, looked at.
std::string WhyResolvedNameFailed(const DosPathWalk& walk, FileNeed need, int code) {
  const std::string path = Absolute(walk.host);
  const std::string dir = ParentOf(path);
  if (code == kDiskReadError || code == kInvalidNumericFormat) {
    struct stat st;
    const std::string size = ::stat(path.c_str(), &st) == 0
                                 ? " (the file is " + std::to_string(st.st_size) + " bytes)"
                                 : "";
    return code == kDiskReadError ? "disk read error, or a read past the end" + size
                                  : "a value in the file is not a number";
  }
  if (code == kDiskWriteError) return WhyNotWritten(path);
  if (!walk.exists) {
    if (need == FileNeed::kCreate) {
      std::string cause = MissingPermission(dir, W_OK | X_OK, "write in");
      if (!cause.empty()) return cause;
    }
    if (need == FileNeed::kList) {
      std::string cause = MissingPermission(dir, R_OK | X_OK, "list");
      if (!cause.empty()) return cause;
      return ErrorMeaning(code);
    }
    return WhyNotFoundIn(walk.reached, walk.name, "no file");
  }
  TrustedPlace place = WalkTrusted(walk.host);
  if (place.refused()) {
    // The link is named when it is a directory on the way.
    const std::string link = place.untrusted_link == path ? "" : place.untrusted_link + ": ";
    return "a link another account made: " + link + place.untrusted_cause + "; " +
           kUntrustedLinkHint;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ErrorMeaning(code);
  if (need == FileNeed::kList) {
    return S_ISDIR(st.st_mode) ? MissingPermission(path, R_OK | X_OK, "list")
                               : TypeName(st) + ", not a directory";
  }
  if (!S_ISREG(st.st_mode)) {
    return S_ISDIR(st.st_mode) ? "a directory, not a file" : TypeName(st) + ", not a regular file";
  }
  std::string cause;
  switch (need) {
    case FileNeed::kRead:
      cause = MissingPermission(path, R_OK, "read");
      break;
    case FileNeed::kReadWrite:
      // An open for reading of a readable file does not fail on a
      // permission, so a readable file that was refused was to be written.
      cause = MissingPermission(path, R_OK, "read");
      if (cause.empty() && code == kAccessDenied) cause = MissingPermission(path, W_OK, "write");
      break;
    case FileNeed::kWrite:
      cause = MissingPermission(path, W_OK, "write");
      break;
    case FileNeed::kCreate:
      // A replaced file is written beside it and renamed into place, and a
      // file its owner may not write is kept as it is.
      if ((st.st_mode & S_IWUSR) == 0) {
        return "the file is read-only " + OwnerAndMode(st);
      }
      cause = MissingPermission(path, W_OK, "write");
      if (cause.empty()) cause = MissingPermission(dir, W_OK | X_OK, "write in");
      break;
    case FileNeed::kRemove:
      cause = MissingPermission(dir, W_OK | X_OK, "write in");
      break;
    case FileNeed::kList:
      break;
  }
  return cause.empty() ? ErrorMeaning(code) : cause;
}

}  // namespace

std::string TypeName(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISREG(st.st_mode)) return "a file";
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  return "no file";
}

std::string ErrorMeaning(int code) {
  switch (code) {
    case 0:
      return "cannot be opened for reading";
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kAccessDenied:
      return "access denied";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    case kInvalidNumericFormat:
      return "invalid numeric format";
    case kHeapOverflow:
      return "memory ran out";
    default:
      return "error " + std::to_string(code);
  }
}

Diagnosis DiagnoseDosName(const std::string& dos_name, FileNeed need, int code,
                          const Environment& env) {
  using End = DosPathWalk::End;
  const DosPathWalk walk = WalkDosPath(dos_name, env);
  Diagnosis result;
  result.linux_path =
      walk.host.empty() && walk.end != End::kResolved ? Cp437ToUtf8(dos_name) : Absolute(walk.host);
  switch (walk.end) {
    case End::kNulInName:
      result.cause = "the name holds a NUL byte";
      break;
    case End::kAboveDriveRoot:
      result.cause = "\"..\" goes above the root of drive " +
                     walk.drive_variable.substr(walk.drive_variable.size() - 1) + ":";
      break;
    case End::kColonInName:
      result.cause = "a colon inside the name";
      break;
    case End::kDriveUnset:
      result.cause =
          walk.drive_variable + (env.Get(walk.drive_variable) ? " is empty" : " is not set");
      break;
    case End::kDriveNotFound: {
      const std::string why = WhyNoDirectory(walk.base);
      result.cause = walk.drive_variable + " is " + Absolute(walk.base) + ": " +
                     (why.empty() ? ErrorMeaning(code) : why);
      break;
    }
    case End::kDirectoryMissing:
      result.cause = WhyNotFoundIn(walk.reached, walk.name, "no directory");
      break;
    case End::kNotDirectory:
      result.cause = MissingPermission(Absolute(walk.reached), X_OK, "enter");
      if (result.cause.empty()) result.cause = WhyNotDirectory(Absolute(walk.entry));
      break;
    case End::kResolved:
      result.cause = WhyResolvedNameFailed(walk, need, code);
      result.file_missing = !walk.exists && result.cause.starts_with("no file ");
      break;
  }
  if (result.cause.empty()) result.cause = ErrorMeaning(code);
  return result;
}

std::optional<FailedOperation> FailedOperationOf(const std::string& where) {
  static const struct {
    const char* verb;
    FileNeed need;
  } kVerbs[] = {
      {"open ", FileNeed::kReadWrite}, {"read ", FileNeed::kRead},
      {"write ", FileNeed::kWrite},    {"close ", FileNeed::kWrite},
      {"append ", FileNeed::kWrite},   {"create ", FileNeed::kCreate},
      {"remove ", FileNeed::kRemove},  {"rename ", FileNeed::kCreate},
      {"find ", FileNeed::kList},
  };
  for (const auto& verb : kVerbs) {
    const std::string prefix = verb.verb;
    if (where.compare(0, prefix.size(), prefix) != 0) continue;
    std::string name = where.substr(prefix.size());
    // A message that follows the name ("create X.ZAR: no space left"); a
    // DOS name holds a colon only after its drive letter.
    const size_t message = name.find(": ");
    if (message != std::string::npos) name.resize(message);
    if (name.empty()) return std::nullopt;
    // What is found is a DOS pattern; "find the archiver" names none.
    if (verb.need == FileNeed::kList && name.find_first_of("*?") == std::string::npos) {
      return std::nullopt;
    }
    return FailedOperation{verb.need, name};
  }
  return std::nullopt;
}

std::string HeapOverflowCause() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return "memory ran out under the address-space limit (ulimit -v) of " +
           std::to_string(limit.rlim_cur / 1024) + " kB";
  }
  return ErrorMeaning(kHeapOverflow);
}

}  // namespace vestran
