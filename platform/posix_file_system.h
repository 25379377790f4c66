// The FileSystem of the running system: DOS names translated by dos_path.h.
#ifndef VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_
#define VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/trusted_path.h"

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
  void ReplaceHostFile(const std::string& host_path, const std::string& bytes) override;
  void CopyWhole(const std::string& from, const std::string& to) override;
  // Made absolute from the working directory, for a message that is read
  // elsewhere (cron's mail).
  std::string LinuxPath(const std::string& dos_name) override;
  std::string SpelledLinuxPath(const std::string& dos_name) override;
  std::vector<std::string> EntriesOfTheSameName(const std::string& dos_name) override {
    return vestran::EntriesOfTheSameName(dos_name, env_);
  }
  // Looks at the name's drive, directories and file (platform/diagnosis.h).
  Diagnosis Diagnose(const std::string& dos_name, FileNeed need, int code) override {
    return DiagnoseDosName(dos_name, need, code, env_);
  }
  void RemoveLeftoverTemporaries() override;
  void AppendText(const std::string& dos_name, const std::string& lines,
                  bool create_if_missing) override;  // posix_text_append.cc

 private:
  // Where `dos_name` lies, walked as above; a name that maps to no place,
  // or only through a link that is not trusted, throws at "`verb` NAME".
  // `writing` picks the words of the error and of the sysop's line.
  TrustedPlace Place(const std::string& dos_name, const char* verb, bool writing,
                     LastLink last = LastLink::kFollow) const;

  const Environment& env_;
  const std::string temporary_prefix_;
  const std::string program_;
};

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_
