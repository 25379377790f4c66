// The FileSystem of the running system: DOS names translated by dos_path.h.
#ifndef VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_
#define VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <string>

#include "platform/environment.h"
#include "platform/file_system.h"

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
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(const Environment& env, std::string temporary_prefix = ".vestran-tmp-")
      : env_(env), temporary_prefix_(std::move(temporary_prefix)) {}

  std::unique_ptr<File> Open(const std::string& dos_name, OpenMode mode) override;
  bool CanOpenForReading(const std::string& dos_name) override;
  void Remove(const std::string& dos_name) override;
  void ReplaceWhole(const std::string& dos_name, const std::string& bytes) override;
  void ReplaceHostFile(const std::string& host_path, const std::string& bytes) override;
  void CopyWhole(const std::string& from, const std::string& to) override;
  // Made absolute from the working directory, for a message that is read
  // elsewhere (cron's mail).
  std::string LinuxPath(const std::string& dos_name) override;
  void RemoveLeftoverTemporaries() override;
  void AppendText(const std::string& dos_name, const std::string& lines,
                  bool create_if_missing) override;  // posix_text_append.cc

 private:
  const Environment& env_;
  const std::string temporary_prefix_;
};

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_
