// The files that a DOS file pattern of the backup names, as the archiver
// takes them: the regular files of one directory whose names match, each
// looked at and later opened by its name in that open directory, so that
// the checks and the read meet the same files.  The directory is walked to
// by the run's file system (posix_file_system.h), from its drive's held
// folder.  A symbolic link is followed only where link_rule.h allows, by
// the walk of trusted_path.h, and the file behind it is opened later in the
// directory that walk ended in, without following the links again.  A name
// that no DOS program could have written is left out (archiver.h,
// LeftOutEntry).
#ifndef VESTRAN_ARCHIVE_ARCHIVE_LISTING_H_
#define VESTRAN_ARCHIVE_ARCHIVE_LISTING_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "dosnames/trusted_path.h"
#include "filesystem/posix_file_system.h"

namespace vestran {

// The directory whose files are archived, open for the run of one archive:
// every file is looked at and opened by its name in it, so the checks and
// the read meet the same directory.
struct PatternDirectory {
  PatternDirectory() = default;
  PatternDirectory(const PatternDirectory&) = delete;
  PatternDirectory& operator=(const PatternDirectory&) = delete;
  ~PatternDirectory() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  struct stat st;
  std::string host;  // its Linux path, for the lines that name a file
  std::string path;  // its path as the walk to it spells it
  // The run's held directories, for the links followed from it.
  const HeldDirectories* held = nullptr;
};

// A file of the pattern, as the listing found it.
// What the backup keeps of a file's status, under the names of struct
// stat's fields: a folder may hold a million files.
struct ListedStatus {
  ListedStatus() = default;
  explicit ListedStatus(const struct stat& st)
      : st_dev(st.st_dev),
        st_ino(st.st_ino),
        st_size(st.st_size),
        st_mtim(st.st_mtim),
        st_mode(st.st_mode) {}
  dev_t st_dev = 0;
  ino_t st_ino = 0;
  off_t st_size = 0;
  struct timespec st_mtim {};  // st_mtime reads its seconds, as with struct stat
  mode_t st_mode = 0;
};

struct ListedFile {
  std::string name;
  // The Linux path of the pattern's directory (PatternDirectory::host),
  // which outlives the file.
  const std::string* dir_host = nullptr;
  bool via_link = false;  // a symbolic link that may be followed
  // via_link: the directory the link led to, open, and the file's name in
  // it (held apart: few files of a folder are links).
  struct LinkTarget {
    UniqueFd dir;
    std::string name;
  };
  std::shared_ptr<const LinkTarget> target;
  ListedStatus st;  // the file's, as the listing found it

  // The file's Linux path, for the lines that name it.
  std::string host() const { return dir_host == nullptr ? name : *dir_host + "/" + name; }
};

// Whether DOS could hold the name of a file or of an archive entry: no
// control byte, no "\" or ":" (a DOS unzip reads them as a path, so that
// "..\..\AUTOEXEC.BAT" lands outside its folder), no part "." or ".." and
// no "/" in front.  An entry's name may hold folders, separated by "/" as
// the ZIP format has it; a file's name has none.  Long names are fine.
bool DosCanHold(const std::string& name);

// Opens the directory of the pattern into `dir`, walked by `fs`, and sets
// `names` to the pattern of names after the directory.
void OpenPatternDirectory(const std::string& dos_pattern, PosixFileSystem& fs,
                          PatternDirectory& dir, std::string& names);

// The regular files of the directory that match, in byte order of their
// names, leaving out the archive itself, `archive` (its status; null when
// there is none yet): when the archive lies in that directory, "*.*" would
// otherwise take it in.  What is left out for the sysop to hear of goes to
// `left_out`, in the same order.
std::vector<ListedFile> MatchingFiles(const PatternDirectory& dir, const std::string& names,
                                      const std::string& dos_pattern, const struct stat* archive,
                                      std::vector<LeftOutEntry>& left_out);

// Opens a file that MatchingFiles listed, without blocking (a FIFO put in its
// place does not hang the run) and only when it is still the regular file
// that was checked: not a link where there was none, and behind a link the
// same file in the directory the link led to.  Returns the descriptor, or -1: with `changed` set
// when the file is no longer that one (gone, another file or no regular file in its place, the link
// another account's now), which the archive leaves out; with errno alone when the file could not be
// opened as it is (no permission, no descriptors left), which fails the archive as a whole.
int OpenChecked(const PatternDirectory& dir, const ListedFile& file,
                std::optional<LeftOutEntry>& changed);

// Called on the reading thread before each open of a listed file, with its
// name and the offset its read starts at: a test changes the file there.
using BeforeOpen = std::function<void(const std::string& name, uint64_t offset)>;

// The entry of a file left out because it was no longer the one listed
// when it was opened or read (a LeftOutEntry::Reason of that kind), with
// its cause for the sysop: "gone while it was read", "replaced by another
// file while it was read", "no longer a regular file while it was read
// (now a symbolic link)".  `now` is the mode of what stands in its place,
// when that is known, else 0.
LeftOutEntry ChangedWhileRead(const ListedFile& file, LeftOutEntry::Reason reason, mode_t now = 0);

}  // namespace vestran

#endif  // VESTRAN_ARCHIVE_ARCHIVE_LISTING_H_
