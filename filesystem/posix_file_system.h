// The FileSystem of the running system: DOS names translated by dos_path.h.
#ifndef VESTRAN_FILESYSTEM_POSIX_FILE_SYSTEM_H_
#define VESTRAN_FILESYSTEM_POSIX_FILE_SYSTEM_H_

#include <map>
#include <string>
#include <vector>

#include "dosnames/dos_path.h"
#include "dosnames/trusted_path.h"
#include "filesystem/file_system.h"
#include "system/environment.h"

namespace vestran {

// Files written whole (ReplaceWhole, ReplaceHostFile, CopyWhole) are made
// as temporary files (temporary_file.h) named with `temporary_prefix`, the
// running program's own.
//
// ReplaceWhole writes the files the sysop keeps (settings files) and keeps
// them as the sysop set them up: a file whose owner may not write it is
// refused with error 5, as DOS refuses to replace a read-only file, also
// when running as root; a symbolic link is followed and its target replaced
// in its own directory, keeping its mode and, under root, its owner.
//
// Every name is walked by trusted_path.h: a symbolic link on the way that
// link_rule.h does not trust is not followed, and the file is not opened:
// error 5, with a line for the sysop (RunError::detail) that names the link
// and its owner, from `program`.  That holds for reading as for writing: a
// file of root's read through a planted link would end up in a bulletin.
// Only regular files are opened: the type is looked at before the open
// (without opening, so a FIFO cannot block and a device is never woken),
// the open itself does not block (O_NONBLOCK) or follow a link (O_NOFOLLOW),
// and the type is checked again on the open file.  Anything else is error 5,
// and CanOpenForReading says false for it.
//
// Each drive's folder is held open from the first use of a name on that
// drive to the end of the program (for the BBS directory's drive, a run's
// first use is its look at Renegade.dat for the lock, before start-up's
// checks and before anything is shown or written): every later name on the
// drive is walked from that descriptor, a component at a time, and never
// from "/" again, so a rename or swap of the folder, of a directory above
// it or of one inside it during the run sends no operation elsewhere: it
// fails, or meets what it met before.  A name without a drive is walked
// from the current directory (itself a reference the process holds) or,
// absolute, from "/".  Files written whole are made and renamed by name in
// their directory's descriptor.  Path strings are left only where a name
// is shown (LinuxPath, Diagnose) and where a Linux path is taken as written
// (HoldDirectoryOf, and ReplaceHostFile for a directory not held).
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(const Environment& env, std::string temporary_prefix = ".vestran-tmp-",
                           std::string program = "vestran")
      : env_(env), temporary_prefix_(std::move(temporary_prefix)), program_(std::move(program)) {}

  std::unique_ptr<File> Open(const std::string& dos_name, OpenMode mode) override;
  bool CanOpenForReading(const std::string& dos_name) override;
  // Walked as every open is; the permissions are the kernel's answer for
  // this process's effective ids (faccessat with AT_EACCESS), so an ACL or
  // a read-only file system counts.
  FileLook Look(const std::string& dos_name) override;
  void Remove(const std::string& dos_name) override;
  void ReplaceWhole(const std::string& dos_name, const std::string& bytes) override;
  // The new file is a temporary file beside the old one (beside a link's
  // target), which takes the old one's mode and, under root, its owner when
  // it is committed.  What a killed run left there under the temporary
  // prefix is removed first.  An existing file that this process may not
  // write is refused (error 5), as an open for writing would refuse it.
  // Where the directory takes no new entry but the file may be written, it
  // is written in place.
  std::unique_ptr<WholeFile> BeginWhole(const std::string& dos_name) override;
  void ReplaceHostFile(const std::string& host_path, const std::string& bytes) override;
  void CopyWhole(const std::string& from, const std::string& to) override;
  // Made absolute from the working directory, for a message that is read
  // elsewhere (cron's mail).
  std::string LinuxPath(const std::string& dos_name) override;
  std::string SpelledLinuxPath(const std::string& dos_name) override;
  std::vector<std::string> EntriesOfTheSameName(const std::string& dos_name) override {
    return vestran::EntriesOfTheSameName(dos_name, env_);
  }
  // Looks at the name's drive, directories and file (dosnames/diagnosis.h).
  Diagnosis Diagnose(const std::string& dos_name, FileNeed need, int code) override {
    return DiagnoseDosName(dos_name, need, code, env_);
  }
  void RemoveLeftoverTemporaries() override;
  std::unique_ptr<NightFolder> OpenNightFolder(const std::string& dos_name) override;
  void AppendText(const std::string& dos_name, const std::string& lines,
                  bool create_if_missing) override;  // posix_text_append.cc
  // Holds the directory of the Linux path `host_path` (opened as written)
  // for ReplaceHostFile, which then writes there whatever stands at that
  // path by then.
  void HoldDirectoryOf(const std::string& host_path) override;

  // Where `dos_name` lies, walked as above; never throws.  A name that maps
  // to no place (a drive without its variable, a ".." above a drive's root)
  // or whose drive's folder is missing has `error` ENOENT.
  TrustedPlace Walk(const std::string& dos_name, LastLink last = LastLink::kFollow);
  // The directory `dos_name` names, itself: `dir` is its descriptor and
  // `name` is ".".  A missing one, or no directory, has `error` ENOENT or
  // ENOTDIR.
  TrustedPlace WalkToDirectory(const std::string& dos_name);
  // The drives' folders held so far, for walks that meet them again
  // through an absolute link.
  const HeldDirectories& held() const { return held_paths_; }

 private:
  struct HeldDrive {
    UniqueFd fd;
    std::string path;  // as a walk spells it
  };
  // Walks `dos_name` from where it starts: its drive's held folder (held
  // now, at its first use), "/" or the current directory.  `directory`
  // makes the directory the last name names the place.
  TrustedPlace WalkParts(const std::string& dos_name, bool directory, LastLink last);
  // Walk, for an operation: a name that maps to no place, or only through
  // a link that is not trusted, throws at "`verb` NAME".  `writing` picks
  // the words of the error and of the sysop's line.
  TrustedPlace Place(const std::string& dos_name, const char* verb, bool writing,
                     LastLink last = LastLink::kFollow);

  const Environment& env_;
  const std::string temporary_prefix_;
  const std::string program_;
  // By the value of the drive's variable.
  std::map<std::string, HeldDrive> drives_;
  HeldDirectories held_paths_;
  // HoldDirectoryOf's, by the directory as written.
  std::map<std::string, UniqueFd> host_directories_;
};

}  // namespace vestran

#endif  // VESTRAN_FILESYSTEM_POSIX_FILE_SYSTEM_H_
