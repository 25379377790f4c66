// DOS file names on a Linux file system.
//
// A BBS tree copied from DOS, or used by a DOS emulator, keeps the spelling
// of its file names, while the BBS and this tool spell the same file in
// several ways ("Vestran.tpl", "Vestran.TPL").  A DOS name is translated by:
//
//   1. "\" and "/" both separate components; empty components are dropped.
//   2. A leading drive "X:" becomes the directory of VESTRAN_DRIVE_X (the
//      letter upper-cased).  A drive without that variable does not exist:
//      error 3.  "X:NAME" (no separator after the colon) is taken from the
//      drive's root, which stands for the drive's current directory.
//      Before the drive is mapped, "." and ".." in the name are resolved
//      on the text, as DOS does: ".." at the drive's root, which has no
//      parent, is error 3, and so is a component holding a colon ("C:\RG\D:").
//      A name on a drive thus never leaves the drive's folder (a symbolic
//      link inside it is still followed where it points).  "..." is no
//      parent: it is an ordinary, normally missing, component.
//   3. Without a drive a name is taken as it stands (".." included):
//      absolute when it starts with a separator, otherwise relative to the
//      current directory.
//   4. Each component is looked up exactly, and otherwise without regard to
//      ASCII case; of several such entries the first in byte order is taken.
//      A directory on the way that is not found is error 3.
//   5. A last component that is not found keeps the program's spelling, so
//      that a file that is created gets that name.
//   A name holding a NUL byte (a directory text of another release's
//   record) names no file: error 3.
#ifndef VESTRAN_PLATFORM_DOS_PATH_H_
#define VESTRAN_PLATFORM_DOS_PATH_H_

#include <string>

#include "platform/environment.h"

namespace vestran {

struct ResolvedPath {
  int error = 0;        // 0, or kPathNotFound when a directory on the way is missing
  std::string host;     // the Linux path
  bool exists = false;  // whether the last component was found
};

ResolvedPath ResolveDosPath(const std::string& dos_name, const Environment& env);

// Whether two names are equal without regard to ASCII case.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b);

// Whether a file name matches a DOS file pattern, without regard to ASCII
// case: "*" stands for any characters, "?" for one, and a pattern that ends
// in ".*" also takes names without a dot ("*.*" matches every name, "DATA*.*"
// every name that begins with DATA).
bool MatchesDosPattern(const std::string& pattern, const std::string& name);

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_DOS_PATH_H_
