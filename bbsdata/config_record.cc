/*
 * Fills a buffer of exactly one record before wrapping it, so a read that fails never leaves a
 * half-filled ConfigRecord.
 */
#include "bbsdata/config_record.h"

#include "platform/file_io.h"

namespace vestran {

ConfigRecord ReadConfigRecord(FileSystem& fs, const std::string& directory) {
  std::unique_ptr<File> file = fs.Open(directory + "Renegade.dat", OpenMode::kRead);
  std::array<uint8_t, ConfigRecord::kSize> bytes;
  ReadRecord(*file, 0, bytes.size(), bytes.data());
  file->Close();
  return ConfigRecord(bytes);
}

}  // namespace vestran
