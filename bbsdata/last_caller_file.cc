/*
 * Fetches all the wanted bytes in one read and decodes only the records that arrived whole.
 */
#include "bbsdata/last_caller_file.h"

#include <memory>

namespace vestran {

std::vector<LastCallerRecord> ReadLeadingLastCallers(FileSystem& fs, const std::string& file_name,
                                                     size_t count) {
  std::unique_ptr<File> file = fs.Open(file_name, OpenMode::kRead);
  std::vector<uint8_t> bytes(count * LastCallerRecord::kSize);
  size_t got = file->ReadAt(0, bytes.data(), bytes.size());
  file->Close();
  std::vector<LastCallerRecord> records;
  // Integer division drops a partial tail: 200 bytes give 2 records and 16 unused bytes.
  for (size_t i = 0; i < got / LastCallerRecord::kSize; ++i) {
    records.push_back(LastCallerRecord::Decode(&bytes[i * LastCallerRecord::kSize]));
  }
  return records;
}

}  // namespace vestran
