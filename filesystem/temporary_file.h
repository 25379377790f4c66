// Files made whole before they get their name.
//
// A file that the programs replace as a whole (a settings file, Users.Bak,
// an archive, the screen dump) is written beside the file it replaces and
// renamed over it, so that a reader sees the old file or the whole new one,
// never a part.  Where the file system allows it the new file has no name at
// all while it is written (O_TMPFILE): a run killed in the middle leaves
// nothing behind, however large the file.  Just before the rename it is
// linked in under a unique temporary name, because a link cannot replace an
// existing file and a rename can.  Where the file system refuses unnamed
// files, the file is written under such a name from the start.
//
// Each program names its temporary files with a prefix of its own
// (".vestran-tmp-" for vestran, ".vestran-setup-tmp-" for vestran-setup),
// so that at its next start it can remove what a killed run left, without
// touching a file that the other program may be writing at that moment.
#ifndef VESTRAN_FILESYSTEM_TEMPORARY_FILE_H_
#define VESTRAN_FILESYSTEM_TEMPORARY_FILE_H_

#include <sys/types.h>

#include <string>

namespace vestran {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  // Closes the file; a file that was not put in place is removed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file in the directory open as `dir` (an O_PATH descriptor
  // will do; the file keeps a descriptor of its own), open for writing,
  // with `mode` less the umask: unnamed where the file system allows it,
  // else named `prefix` and six random characters.  Every later step (its
  // name, the rename, the removal) is taken in that directory, wherever it
  // has been moved meanwhile.  `allow_unnamed` false makes it named in any
  // case.  Returns 0, or the errno of the failure.
  int Create(int dir, const std::string& prefix, mode_t mode, bool allow_unnamed = true);

  int fd() const { return fd_; }
  // The descriptor of its directory (-1 before Create).
  int dir() const { return dir_; }
  // Whether the file has no name yet.
  bool unnamed() const { return fd_ >= 0 && name_.empty(); }
  // The temporary name the file has in its directory (empty while it is
  // unnamed).
  const std::string& name() const { return name_; }

  // Puts the written file in place as `name` in its directory: gives it
  // its temporary name if it has none, closes it and renames it over
  // `name`.  Returns 0, or the errno of the failure; the file of that name
  // is then unchanged and the destructor removes the temporary file.
  int CommitAs(const std::string& name);

 private:
  int fd_ = -1;
  int dir_ = -1;
  std::string prefix_;
  std::string name_;  // the temporary name, once the file has one
};

// Removes the regular files of the directory `dir` whose names begin with
// `prefix`: what a killed run of the program with that prefix left.  A file
// that cannot be removed is left; nothing is reported, since the next run
// tries again.  Returns how many were removed.
int RemoveLeftoverTemporaries(const std::string& dir, const std::string& prefix);
// The same in the directory open as `dir` (an O_PATH descriptor will do).
int RemoveLeftoversIn(int dir, const std::string& prefix);

// The directory part of a Linux path ("." for a bare name, "/" for a name
// in the root).
std::string DirectoryOf(const std::string& path);

// The mode a file that replaces the one called `name` in the directory
// open as `dir` takes: the old file's, or else `fallback` less the umask,
// as a plain create would give it.
mode_t ReplacementMode(int dir, const std::string& name, mode_t fallback);

}  // namespace vestran

#endif  // VESTRAN_FILESYSTEM_TEMPORARY_FILE_H_
