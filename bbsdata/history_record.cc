#include "bbsdata/history_record.h"

#include <algorithm>

#include "bbsdata/codec.h"
#include "platform/cp437.h"
#include "platform/file_io.h"

namespace vestran {

HistoryRecord HistoryRecord::Decode(const uint8_t* b) {
  HistoryRecord r;
  r.date = GetText(b, kDateCapacity);
  r.stored_month.assign(reinterpret_cast<const char*>(b + 1), 2);
  r.active_minutes = GetU16(b + 19);
  r.calls = GetU16(b + 21);
  r.new_users = GetU16(b + 23);
  r.public_posts = GetU16(b + 25);
  r.private_mail = GetU16(b + 27);
  r.feedback = GetU16(b + 29);
  r.errors = GetU16(b + 31);
  r.uploads = GetU16(b + 33);
  r.downloads = GetU16(b + 35);
  r.upload_kbytes = GetI32(b + 37);
  r.download_kbytes = GetI32(b + 41);
  return r;
}

void HistoryRecord::EncodeTo(uint8_t* b) const {
  PutText(b, kDateCapacity, date);
  PutU16(b + 19, active_minutes);
  PutU16(b + 21, calls);
  PutU16(b + 23, new_users);
  PutU16(b + 25, public_posts);
  PutU16(b + 27, private_mail);
  PutU16(b + 29, feedback);
  PutU16(b + 31, errors);
  PutU16(b + 33, uploads);
  PutU16(b + 35, downloads);
  PutI32(b + 37, upload_kbytes);
  PutI32(b + 41, download_kbytes);
}

HistoryRecord LoadLatestHistory(FileSystem& fs, const std::string& data_path) {
  std::unique_ptr<File> file = fs.Open(data_path + "History.Dat", OpenMode::kRead);
  std::array<uint8_t, HistoryRecord::kSize> bytes;
  ReadLastRecord(*file, bytes.size(), bytes.data());
  file->Close();
  return HistoryRecord::Decode(bytes.data());
}

double ActivityPercent(uint16_t active_minutes) {
  return static_cast<double>(active_minutes) / 1440.0 * 100.0;
}

std::string ActivityBar(uint16_t active_minutes) {
  size_t blocks = std::min<size_t>(active_minutes / 50 + 1, 255);
  return std::string(blocks, cp437::kBlock);
}

}  // namespace vestran
