// The archiver of the built-in command interpreter: what "Pkzip ARCHIVE
// PATTERN" does when no interpreter is named by COMSPEC.
#ifndef VESTRAN_ARCHIVE_ARCHIVER_H_
#define VESTRAN_ARCHIVE_ARCHIVER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vestran {

struct ArchivedFile {
  std::string name;       // the entry's name: the file's own name
  uint64_t size = 0;      // the bytes archived
  bool replaced = false;  // an entry of that name was there and was replaced
  // An entry of that name was there with the file's size, time and CRC-32:
  // it stays as it was, its compressed data copied, not compressed again.
  bool kept = false;
  // Such an entry was there, but its stored data did not inflate to that
  // CRC and size: the file replaced it, deflated afresh.
  bool damaged_entry = false;
};

// A file of the pattern that the archive does not take, or an entry of the
// older archive that it no longer holds.
struct LeftOutEntry {
  enum class Reason {
    // The name holds a byte or a form that no DOS program could have
    // written (a control byte, "\", ":", "." or ".."), which a DOS unzip
    // would turn into a path outside its folder or raw terminal codes.
    kNameDosCannotHold,
    // The file would be reached through a symbolic link that neither the
    // running user nor the directory's owner made: whoever planted it chose
    // what the archive would copy.
    kLinkOfAnotherOwner,
    // The file was no longer the one listed when it was opened or read,
    // the first time or for a later block: its name was gone, held another
    // file (one renamed over it), or held what is no regular file (a
    // symbolic link, a directory, a FIFO).  The BBS and the mailer rewrite
    // their files at any hour, and one of them must not cost the night's
    // archive of the others.  A link found in the file's place is never
    // followed: whoever put it there would choose what the archive copies.
    kGoneWhileRead,
    kReplacedWhileRead,
    kNoLongerRegularFile,
    // An entry of the older archive, of a file no longer there, whose
    // stored data does not inflate to its CRC-32 and size: carried forward
    // it would make every night's archive fail a test.
    kDamagedInOlderArchive,
  };
  Reason reason;
  std::string name;  // the file's or the entry's name, its bytes as they are
  // The file's Linux path; empty for an entry of the older archive.
  std::string host;
  // Why, for a person: "a name that DOS cannot hold", "a symbolic link
  // owned by nobody (uid 65534)".
  std::string cause;
  // True for an entry of the older archive, which the new one drops.
  bool removed = false;
  // For a file: the older archive holds an entry of its name, and the new
  // one keeps it as it was.  Last night's copy of a file that the BBS was
  // rewriting is what the sysop would want back, not a gap.
  bool older_kept = false;
};

struct ArchiveResult {
  // Every file of the pattern that the archive holds now: added, replaced
  // or kept, in the order of the names.
  std::vector<ArchivedFile> added;
  // What was left out: the older archive's entries first, in their order,
  // then the files, in the order of their names.
  std::vector<LeftOutEntry> left_out;
  // Lines for the sysop about the archiver's settings, such as a value of
  // an environment variable that it could not use.
  std::vector<std::string> warnings;
  // Why the older archive could not be read whole ("Not a zip archive",
  // "an entry points outside the archive"), and the name it was kept under
  // beside the archive ("KORVDATA.BAD") when a fresh archive took its
  // place.  Both empty when the older archive was sound or there was none.
  std::string damaged_cause;
  std::string damaged_kept_as;
};

class Archiver {
 public:
  virtual ~Archiver() = default;

  // Adds to the ZIP archive `archive` (a DOS name; created when missing)
  // every file that the DOS file pattern `dos_pattern` matches, such as
  // "C:\RG\DATA\*.*": the regular files of that one directory (not its
  // subdirectories) whose names match the last component without regard to
  // case.  A file replaces an entry whose name equals its own without regard
  // to case, unless that entry holds what the file holds (the same size,
  // DOS time stamp and CRC-32): such an entry is kept as it is.  All other
  // entries are kept.  An archive where nothing changes is not written
  // again.  Files and entries of the kinds
  // LeftOutEntry names are left out (and dropped from the older archive);
  // a file left out keeps the older archive's entry of its name, where
  // there is one, as it was.
  //
  // The archive is written beside the old one and renamed into place, so a
  // failure leaves the old archive as it was.  It is no more readable than
  // what it holds: its group and others keep a permission only where every
  // file added grants it, and an archive that replaces an older one keeps
  // that one's owner, group and (so narrowed) mode.  A failure throws
  // RunError.
  //
  // An older archive that cannot be read whole (no archive at all, entries
  // that point outside it, an entry of a file no longer there whose data is
  // damaged) is not updated: a fresh archive takes its place, with every
  // file of the pattern and the older entries of files no longer there
  // that still hold their data, and the damaged one is kept beside it
  // under its base name with .BAD (then .BA1 to .BA9, never over anything;
  // when all are taken nothing is written and RunError says why).
  // `damaged_cause` and `damaged_kept_as` of the result tell of it.
  virtual ArchiveResult AddMatching(const std::string& archive, const std::string& dos_pattern) = 0;

  // Runs `hook` during the next AddMatching, once the new archive is
  // written whole and just before it is renamed over the older one, which
  // is still in place then; not at all when nothing changed, the older
  // archive was damaged or the write failed.  It must not throw.  (The
  // kept nights of a file system without hard links move the older
  // archive to its kept name there.)  This one, for archivers that write
  // nothing, never runs it.
  virtual void BeforeReplacingNext(std::function<void()> /*hook*/) {}
};

}  // namespace vestran

#endif  // VESTRAN_ARCHIVE_ARCHIVER_H_
