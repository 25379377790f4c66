// The Archiver of the running system: ZIP archives written with libzip, DOS
// names translated by dos_path.h.
#ifndef VESTRAN_PLATFORM_ZIP_ARCHIVER_H_
#define VESTRAN_PLATFORM_ZIP_ARCHIVER_H_

#include <string>

#include "platform/archiver.h"
#include "platform/environment.h"

namespace vestran {

// The new archive is made as a temporary file (platform/temporary_file.h)
// named with `temporary_prefix`, the running program's own.
class ZipArchiver : public Archiver {
 public:
  ZipArchiver(const Environment& env, std::string temporary_prefix)
      : env_(env), temporary_prefix_(std::move(temporary_prefix)) {}
  ArchiveResult AddMatching(const std::string& archive, const std::string& dos_pattern) override;

 private:
  const Environment& env_;
  const std::string temporary_prefix_;
};

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_ZIP_ARCHIVER_H_
