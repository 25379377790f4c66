#include "bbsdata/config_record.h"

#include "bbsdata/codec.h"
#include "platform/file_io.h"

namespace vestran {

// The name's length byte can reach at most 255 characters past it, which
// the record always holds.
static_assert(ConfigRecord::kBbsNameOffset + 1 + 255 <= ConfigRecord::kSize);
static_assert(ConfigRecord::kTotalUploadsOffset + 4 <= ConfigRecord::kSize);

std::string ConfigRecord::DataPath() const {
  return GetText(&bytes_[kDataPathOffset], kPathCapacity);
}
std::string ConfigRecord::TextPath() const {
  return GetText(&bytes_[kTextPathOffset], kPathCapacity);
}
std::string ConfigRecord::LogsPath() const {
  return GetText(&bytes_[kLogsPathOffset], kPathCapacity);
}
std::string ConfigRecord::MsgPath() const {
  return GetText(&bytes_[kMsgPathOffset], kPathCapacity);
}
std::string ConfigRecord::BbsName() const { return GetText(&bytes_[kBbsNameOffset], 255); }
uint16_t ConfigRecord::TotalDaysActive() const { return GetU16(&bytes_[kTotalDaysActiveOffset]); }
int32_t ConfigRecord::TotalCalls() const { return GetI32(&bytes_[kTotalCallsOffset]); }
int32_t ConfigRecord::TotalPosts() const { return GetI32(&bytes_[kTotalPostsOffset]); }
int32_t ConfigRecord::TotalDownloads() const { return GetI32(&bytes_[kTotalDownloadsOffset]); }
int32_t ConfigRecord::TotalUploads() const { return GetI32(&bytes_[kTotalUploadsOffset]); }

void ConfigRecord::SetDataPath(const std::string& v) {
  PutText(&bytes_[kDataPathOffset], kPathCapacity, v);
}
void ConfigRecord::SetTextPath(const std::string& v) {
  PutText(&bytes_[kTextPathOffset], kPathCapacity, v);
}
void ConfigRecord::SetLogsPath(const std::string& v) {
  PutText(&bytes_[kLogsPathOffset], kPathCapacity, v);
}
void ConfigRecord::SetMsgPath(const std::string& v) {
  PutText(&bytes_[kMsgPathOffset], kPathCapacity, v);
}
void ConfigRecord::SetBbsName(const std::string& v) { PutText(&bytes_[kBbsNameOffset], 255, v); }
void ConfigRecord::SetTotalDaysActive(uint16_t v) { PutU16(&bytes_[kTotalDaysActiveOffset], v); }
void ConfigRecord::SetTotalCalls(int32_t v) { PutI32(&bytes_[kTotalCallsOffset], v); }
void ConfigRecord::SetTotalPosts(int32_t v) { PutI32(&bytes_[kTotalPostsOffset], v); }
void ConfigRecord::SetTotalDownloads(int32_t v) { PutI32(&bytes_[kTotalDownloadsOffset], v); }
void ConfigRecord::SetTotalUploads(int32_t v) { PutI32(&bytes_[kTotalUploadsOffset], v); }

ConfigRecord ReadConfigRecord(FileSystem& fs, const std::string& directory) {
  std::unique_ptr<File> file = fs.Open(directory + "Renegade.dat", OpenMode::kRead);
  std::array<uint8_t, ConfigRecord::kSize> bytes;
  ReadRecord(*file, 0, bytes.size(), bytes.data());
  file->Close();
  return ConfigRecord(bytes);
}

}  // namespace vestran
