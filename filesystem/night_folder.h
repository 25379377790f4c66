// The folder where a file the backup keeps night after night really is: the
// directory that holds it (for a name that is a link the sysop made, the
// directory of the link's target), with the plain steps that keeping its
// earlier nights takes there.  Every step is taken by name in that one
// directory, never through a path, and none follows a link: a name in the
// folder that holds a link is a name like any other to look at, and is
// never written through.
#ifndef VESTRAN_FILESYSTEM_NIGHT_FOLDER_H_
#define VESTRAN_FILESYSTEM_NIGHT_FOLDER_H_

#include <cstdint>
#include <optional>
#include <string>

namespace vestran {

// What a name of the folder holds, looked at without following a link.
struct FolderEntry {
  enum Kind { kMissing, kFile, kOther };
  Kind kind = kMissing;
  // For kOther, what it is: "a directory", "a symbolic link", "a FIFO".
  std::string what;
  // For kFile: which file it is, so that two names of one file are known.
  uint64_t device = 0;
  uint64_t inode = 0;
  bool SameFileAs(const FolderEntry& other) const {
    return kind == kFile && other.kind == kFile && device == other.device && inode == other.inode;
  }
};

class NightFolder {
 public:
  virtual ~NightFolder() = default;

  // The name of the kept file itself in the folder: the DOS name's last
  // part as found there, or the link's target's name.
  virtual const std::string& file_name() const = 0;

  // The Linux path of `entry` in the folder, for the sysop's lines.
  virtual std::string PathOf(const std::string& entry) const = 0;

  virtual FolderEntry Look(const std::string& entry) = 0;

  // Each returns 0 or the errno of the failure.  Link gives the file `from`
  // the second name `to`, which must not exist; Rename puts `from` in the
  // place of `to`, replacing what is there; Remove takes a name away.
  virtual int Link(const std::string& from, const std::string& to) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& entry) = 0;

  // A small text file of the folder (at most 64 KiB are read): nullopt when
  // it is missing, not a regular file or cannot be read.
  virtual std::optional<std::string> ReadSmallFile(const std::string& entry) = 0;
  // Replaces it whole (written beside it and renamed into place); 0 or the
  // errno of the failure.
  virtual int ReplaceSmallFile(const std::string& entry, const std::string& bytes) = 0;
};

}  // namespace vestran

#endif  // VESTRAN_FILESYSTEM_NIGHT_FOLDER_H_
