/*
 * Turns errno values into the program's error numbers and words the report line; `writing` matters
 * only for unlisted values, so EIO gives kDiskReadError while reading and kDiskWriteError while
 * writing.
 */
#include "platform/error.h"

#include <cerrno>

namespace vestran {

std::string RunError::Report() const {
  return "Runtime error " + std::to_string(code_) + " at " + where_ + ".";
}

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
