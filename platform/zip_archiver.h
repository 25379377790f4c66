// The Archiver of the running system: ZIP archives written with libzip, DOS
// names translated by dos_path.h.
#ifndef VESTRAN_PLATFORM_ZIP_ARCHIVER_H_
#define VESTRAN_PLATFORM_ZIP_ARCHIVER_H_

#include "platform/archiver.h"
#include "platform/environment.h"

namespace vestran {

class ZipArchiver : public Archiver {
 public:
  explicit ZipArchiver(const Environment& env) : env_(env) {}
  std::vector<ArchivedFile> AddMatching(const std::string& archive,
                                        const std::string& dos_pattern) override;

 private:
  const Environment& env_;
};

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_ZIP_ARCHIVER_H_
