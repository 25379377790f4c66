/*
 * Holds one configuration record as raw bytes and reaches its fields by name: each accessor looks
 * the name up in the record's layout and lets the field helpers decode or store the value in
 * place.
 */
#include "bbsdata/config_record.h"

#include "filesystem/file_io.h"

namespace vestran {

// Only the layout's address is kept, so the layout must outlive the record and its copies.
ConfigRecord::ConfigRecord(const RecordLayout& layout) : layout_(&layout), bytes_(layout.size, 0) {}

ConfigRecord::ConfigRecord(const RecordLayout& layout, const uint8_t* bytes)
    : layout_(&layout), bytes_(bytes, bytes + layout.size) {}

std::string ConfigRecord::Text(std::string_view name) const {
  return GetTextField(Field(name), bytes_.data());
}

int64_t ConfigRecord::Number(std::string_view name) const {
  return GetNumber(Field(name), bytes_.data());
}

void ConfigRecord::SetText(std::string_view name, const std::string& v) {
  SetTextField(Field(name), bytes_.data(), v);
}

void ConfigRecord::SetNumberField(std::string_view name, int64_t v) {
  SetNumber(Field(name), bytes_.data(), v);
}

ConfigRecord ReadConfigRecord(FileSystem& fs, const std::string& directory,
                              const RecordLayout& layout) {
  std::unique_ptr<File> file = fs.Open(directory + kConfigFileName, OpenMode::kRead);
  std::vector<uint8_t> bytes(layout.size);
  // Bytes past layout.size are ignored, so a longer file reads fine.
  ReadRecord(*file, 0, bytes.size(), bytes.data());
  file->Close();
  return ConfigRecord(layout, bytes.data());
}

}  // namespace vestran
