// Why a file operation failed, found by looking: the line for the sysop
// that follows a run-time error report or an error box.
//
// The report names the DOS name and an error number; a sysop on Linux also
// needs the Linux path the name was mapped to and the reason, so the name
// is walked again (dos_path.h's WalkDosPath, the same look-up) and its
// directories and file looked at.  A cause is named only when the check for
// it holds, in this order:
//
//   the drive's variable        "VESTRAN_DRIVE_C is not set" / "... is empty"
//   the drive's directory       "VESTRAN_DRIVE_C is /srv/c: no directory c in /srv"
//   a directory on the way      "no directory DATA in /srv/c/RG", or the
//                               permission that hides it, or "... is a file,
//                               not a directory"
//   a link not followed         the words of link_rule.h
//   the file's type             "a directory, not a file"
//   a permission                "no permission for nobody to read /srv/c/RG/X
//                               (owner root, group root, mode 0600)"; "to
//                               enter" a directory (search), "to list" one (a
//                               name looked up without regard to case),
//                               "to write in" one (create, remove)
//   a read-only file system     "/srv/c is on a read-only file system"
//   the file itself             "no such file in /srv/c/RG"
//   a full disk, a size limit   for error 101
//
// When none holds, the cause is the error's meaning ("disk read error").
#ifndef VESTRAN_DOSNAMES_DIAGNOSIS_H_
#define VESTRAN_DOSNAMES_DIAGNOSIS_H_

#include <sys/stat.h>

#include <optional>
#include <string>

#include "system/environment.h"
#include "system/error.h"

namespace vestran {

// What the failed operation needed of the file.
enum class FileNeed {
  kRead,       // to read it: an open for reading, a check that it can be read
  kReadWrite,  // "open": for reading, or for rewriting in place
  kWrite,      // to write to it: append, write, close
  kCreate,     // to create or replace it
  kRemove,     // to remove it
  kList,       // a pattern: to list its directory
};

struct Diagnosis {
  std::string linux_path;  // absolute; the DOS name itself when it maps to no place
  std::string cause;       // never empty
  // Whether the cause is that the file is not there, in a directory that
  // is and can be looked into.
  bool file_missing = false;
};

// Why the operation on `dos_name` failed with `code` (error.h; 0 when a
// check that the file can be read said no).
Diagnosis DiagnoseDosName(const std::string& dos_name, FileNeed need, int code,
                          const Environment& env);

// What a file of this status is, for a person: "a directory", "a FIFO".
std::string TypeName(const struct stat& st);

// The meaning of an error number, for a failure no look explains.
std::string ErrorMeaning(int code);

// The operation and the DOS name of a run-time error's `where`
// ("open C:\RG\DATA\History.Dat", file_system.h's Where), when it is an
// operation on one file or pattern ("find" takes only a pattern).
struct FailedOperation {
  FileNeed need;
  std::string dos_name;
};
std::optional<FailedOperation> FailedOperationOf(const std::string& where);

// The cause for error 203, made before it is needed: the address-space
// limit when one is set (ulimit -v), otherwise "memory ran out".
std::string HeapOverflowCause();

}  // namespace vestran

#endif  // VESTRAN_DOSNAMES_DIAGNOSIS_H_
