// The archiver of the built-in command interpreter: what "Pkzip ARCHIVE
// PATTERN" does when no interpreter is named by COMSPEC.
#ifndef VESTRAN_PLATFORM_ARCHIVER_H_
#define VESTRAN_PLATFORM_ARCHIVER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace vestran {

struct ArchivedFile {
  std::string name;  // the entry's name: the file's own name
  uint64_t size = 0;
  bool replaced = false;  // an entry of that name was there and was replaced
};

class Archiver {
 public:
  virtual ~Archiver() = default;

  // Adds to the ZIP archive `archive` (a DOS name; created when missing)
  // every file that the DOS file pattern `dos_pattern` matches, such as
  // "C:\RG\DATA\*.*": the files of that one directory (not its
  // subdirectories) whose names match the last component without regard to
  // case.  A file replaces an entry whose name equals its own without regard
  // to case; all other entries are kept.  The archive is written beside the
  // old one and renamed into place, so a failure leaves the old archive as it
  // was.  Returns what was added, in the order of the names; a failure throws
  // RunError.
  virtual std::vector<ArchivedFile> AddMatching(const std::string& archive,
                                                const std::string& dos_pattern) = 0;
};

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_ARCHIVER_H_
