// The FileSystem of the running system: DOS names translated by dos_path.h.
#ifndef VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_
#define VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_

#include "platform/environment.h"
#include "platform/file_system.h"

namespace vestran {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(const Environment& env) : env_(env) {}

  std::unique_ptr<File> Open(const std::string& dos_name, OpenMode mode) override;
  bool CanOpenForReading(const std::string& dos_name) override;
  void Remove(const std::string& dos_name) override;
  void ReplaceWhole(const std::string& dos_name, const std::string& bytes) override;
  void CopyWhole(const std::string& from, const std::string& to) override;
  // Made absolute from the working directory, for a message that is read
  // elsewhere (cron's mail).
  std::string LinuxPath(const std::string& dos_name) override;
  void AppendText(const std::string& dos_name, const std::string& lines,
                  bool create_if_missing) override;  // posix_text_append.cc

 private:
  const Environment& env_;
};

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_POSIX_FILE_SYSTEM_H_
