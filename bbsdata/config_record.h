// Renegade.dat, the BBS's main configuration.
//
// The file is read as a file of 9471-byte records; record 0 is the
// configuration.  The tool reads the fields of ConfigRecord::kLayout below
// and carries every other byte along unread (the file belongs to the BBS and
// is never written here, except by the sample-tree writer of the tests and
// the demo).
//
// Directory texts are used as stored: a file name is appended by plain
// concatenation, so they carry their trailing backslash.
#ifndef VESTRAN_BBSDATA_CONFIG_RECORD_H_
#define VESTRAN_BBSDATA_CONFIG_RECORD_H_

#include <array>
#include <cstdint>
#include <string>

#include "bbsdata/record_layout.h"
#include "platform/file_system.h"

namespace vestran {

class ConfigRecord {
 public:
  static constexpr size_t kSize = 9471;
  static constexpr FieldSpec kFields[] = {
      {"DataPath", 0, 41, FieldKind::kText},    // ends with "\"
      {"TextPath", 41, 41, FieldKind::kText},   // bulletins go here
      {"LogsPath", 123, 41, FieldKind::kText},  // Sysop.log
      {"MsgPath", 164, 41, FieldKind::kText},
      // The BBS gives the name no capacity of its own: the length byte's
      // worth of characters is read, at most 255, which the record holds.
      {"BbsName", 369, 256, FieldKind::kText},
      {"TotalDaysActive", 6363, 2, FieldKind::kU16},
      {"TotalCalls", 6365, 4, FieldKind::kI32},
      // 6369 to 6372 are not read
      {"TotalPosts", 6373, 4, FieldKind::kI32},
      {"TotalDownloads", 6377, 4, FieldKind::kI32},
      {"TotalUploads", 6381, 4, FieldKind::kI32},
  };
  static constexpr RecordLayout kLayout{kSize, kFields};

  ConfigRecord() { bytes_.fill(0); }
  explicit ConfigRecord(const std::array<uint8_t, kSize>& bytes) : bytes_(bytes) {}

  std::string DataPath() const { return Get<"DataPath">(); }
  std::string TextPath() const { return Get<"TextPath">(); }
  std::string LogsPath() const { return Get<"LogsPath">(); }
  std::string MsgPath() const { return Get<"MsgPath">(); }
  std::string BbsName() const { return Get<"BbsName">(); }
  uint16_t TotalDaysActive() const { return Get<"TotalDaysActive">(); }
  int32_t TotalCalls() const { return Get<"TotalCalls">(); }
  int32_t TotalPosts() const { return Get<"TotalPosts">(); }
  int32_t TotalDownloads() const { return Get<"TotalDownloads">(); }
  int32_t TotalUploads() const { return Get<"TotalUploads">(); }

  // Texts are cut to their field's capacity.
  void SetDataPath(const std::string& v) { Set<"DataPath">(v); }
  void SetTextPath(const std::string& v) { Set<"TextPath">(v); }
  void SetLogsPath(const std::string& v) { Set<"LogsPath">(v); }
  void SetMsgPath(const std::string& v) { Set<"MsgPath">(v); }
  void SetBbsName(const std::string& v) { Set<"BbsName">(v); }
  void SetTotalDaysActive(uint16_t v) { Set<"TotalDaysActive">(v); }
  void SetTotalCalls(int32_t v) { Set<"TotalCalls">(v); }
  void SetTotalPosts(int32_t v) { Set<"TotalPosts">(v); }
  void SetTotalDownloads(int32_t v) { Set<"TotalDownloads">(v); }
  void SetTotalUploads(int32_t v) { Set<"TotalUploads">(v); }

  const std::array<uint8_t, kSize>& bytes() const { return bytes_; }

 private:
  template <FieldName kName>
  FieldValueT<kLayout[kName.view()].kind> Get() const {
    return ReadField<kLayout, kName>(bytes_.data());
  }
  template <FieldName kName, typename V>
  void Set(const V& v) {
    WriteField<kLayout, kName>(bytes_.data(), v);
  }

  std::array<uint8_t, kSize> bytes_;
};
static_assert(IsSound(ConfigRecord::kLayout));

// Reads record 0 of `directory` + "Renegade.dat".  A missing file is error
// 2, a file shorter than one record error 100.
ConfigRecord ReadConfigRecord(FileSystem& fs, const std::string& directory);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_CONFIG_RECORD_H_
