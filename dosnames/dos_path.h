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
#ifndef VESTRAN_DOSNAMES_DOS_PATH_H_
#define VESTRAN_DOSNAMES_DOS_PATH_H_

#include <string>
#include <vector>

#include "system/environment.h"

namespace vestran {

// The capital of an ASCII letter a..z, as DOS compares names; every other
// byte, the code page 437 letters above 0x7F among them, stays as it is.
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline std::string AsciiUpper(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

struct ResolvedPath {
  int error = 0;        // 0, or kPathNotFound when a directory on the way is missing
  std::string host;     // the Linux path
  bool exists = false;  // whether the last component was found
};

ResolvedPath ResolveDosPath(const std::string& dos_name, const Environment& env);

// How far ResolveDosPath gets with a name, and where it stops: what a
// message to the sysop needs to say why a name was not found.
struct DosPathWalk {
  enum class End {
    kResolved,          // every directory found; `exists` tells about the last name
    kNulInName,         // the name holds a NUL byte
    kAboveDriveRoot,    // a ".." above the drive's root
    kColonInName,       // a component holding a colon ("C:\RG\D:")
    kDriveUnset,        // the drive's variable is not set or empty
    kDriveNotFound,     // the drive's directory is missing or no directory
    kDirectoryMissing,  // `name` is not an entry of `reached`
    kNotDirectory,      // `name` is an entry of `reached`, but no directory
  };
  End end = End::kResolved;
  // "VESTRAN_DRIVE_C" for a name on a drive, empty for one without.
  std::string drive_variable;
  // The drive's directory, or "/" or "" (the current directory) for a name
  // without a drive.
  std::string base;
  // The Linux path of the deepest directory reached, and the component
  // looked up in it last, as the program spelled it: the missing directory,
  // the entry that is no directory, or (kResolved) the last name.  Both
  // empty when nothing was looked up.
  std::string reached;
  std::string name;
  // kNotDirectory: the Linux path of that entry, in its spelling on disk.
  std::string entry;
  // The Linux path the name stands for: the components found in their
  // spelling on disk, the others as spelled.  Empty for a name that maps to
  // no place (the first four ends that are not kResolved, kDriveUnset).
  std::string host;
  bool exists = false;  // kResolved: whether the last name was found
};

DosPathWalk WalkDosPath(const std::string& dos_name, const Environment& env);

// A DOS name taken apart as every look-up of it starts (rules 1 to 3 and
// the NUL above), before any file is looked at: where it starts and the
// components to look up from there.
struct DosNameParts {
  // kResolved, or the end that makes the name name no file (kNulInName,
  // kAboveDriveRoot, kColonInName, kDriveUnset).
  DosPathWalk::End end = DosPathWalk::End::kResolved;
  // "VESTRAN_DRIVE_C" for a name on a drive, empty for one without.
  std::string drive_variable;
  // The drive's folder (its variable's value), or "/" or "" (the current
  // directory) for a name without a drive.
  std::string base;
  // On a drive with "." and ".." resolved; without one as they stand.
  std::vector<std::string> components;
};

DosNameParts SplitDosName(const std::string& dos_name, const Environment& env);

// The entries of the directory in which the last component of `dos_name`
// is looked up that equal that component without regard to ASCII case, in
// byte order: their names, not their paths.  More than one where a tree
// copied from Linux holds one DOS name in several spellings, of which
// ResolveDosPath takes the one rule 4 gives and leaves the others alone.
// Empty where the name is not found, where a directory on the way is
// missing, and for a name without a last component (a drive, a root, ".").
std::vector<std::string> EntriesOfTheSameName(const std::string& dos_name, const Environment& env);

// Whether two names are equal without regard to ASCII case.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b);

// Whether a DOS name starts with a drive letter and its colon ("C:...").
bool HasDrive(const std::string& name);

// The directory part of a file's DOS name: up to its last separator, or its
// drive ("C:" of "C:USERS.DAT"), or "" (the current directory).
std::string DosDirectoryOf(const std::string& dos_name);

// Whether a file name matches a DOS file pattern, without regard to ASCII
// case: "*" stands for any characters, "?" for one, and a pattern that ends
// in ".*" also takes names without a dot ("*.*" matches every name, "DATA*.*"
// every name that begins with DATA).
bool MatchesDosPattern(const std::string& pattern, const std::string& name);

}  // namespace vestran

#endif  // VESTRAN_DOSNAMES_DOS_PATH_H_
