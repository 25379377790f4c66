/*
 * Builds the one-line texts for failed operations and turns an errno into a run-time error number.
 */
#include "system/error.h"

#include <cerrno>

namespace vestran {

std::string Where(const char* verb, const std::string& dos_name) {
  return std::string(verb) + " " + dos_name;
}

std::string RunError::Report() const {
  return "Runtime error " + std::to_string(code_) + " at " + where_ + ".";
}

namespace {

// Works on its own copy, byte by byte; the bytes of a multi-byte UTF-8 character are all 0x80 or
// above, so they stay intact.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

std::string DiagnosticLine(const std::string& program, const std::string& what,
                           const std::string& path, const std::string& cause) {
  return program + ": " + Printable(what) + ": " + Printable(path) + ": " + Printable(cause);
}

// `writing` matters only in the default case: ENOSPC gives 101 when writing and 100 when reading,
// while EACCES gives 5 either way.
int ErrorCodeFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EEXIST:
      return kAccessDenied;
    default:
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

}  // namespace vestran
