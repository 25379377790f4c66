// Renegade.dat, the BBS's main configuration: one general record, whose
// layout depends on the BBS release that wrote it (bbsdata/bbs_release.h
// tells the release from the file).  The tool reads the fields below and
// carries every other byte along unread (the file belongs to the BBS and is
// never written here, except by the sample-tree writer of the tests and the
// demo).  Every release keeps the same fields under the same names; they
// lie at other places, and the later releases give the BBS's name a
// capacity of 40.
//
// Directory texts are used as stored: a file name is appended by plain
// concatenation, so they carry their trailing backslash.
#ifndef VESTRAN_BBSDATA_CONFIG_RECORD_H_
#define VESTRAN_BBSDATA_CONFIG_RECORD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/record_layout.h"
#include "filesystem/file_system.h"

namespace vestran {

// The configuration's name inside the BBS directory.
inline constexpr char kConfigFileName[] = "Renegade.dat";

class ConfigRecord {
 public:
  // The mid-1990s release: a file of 9471-byte records, record 0 read.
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

  // Y2Ka2: the mid-1990s fields up to the name; its date of the last day
  // change is two bytes longer (MM-DD-YYYY), so the totals lie two further.
  static constexpr FieldSpec kY2Ka2Fields[] = {
      {"DataPath", 0, 41, FieldKind::kText},
      {"TextPath", 41, 41, FieldKind::kText},  // "miscpath": display files
      {"LogsPath", 123, 41, FieldKind::kText},
      {"MsgPath", 164, 41, FieldKind::kText},
      {"BbsName", 369, 41, FieldKind::kText},
      {"LastDate", 5891, 11, FieldKind::kText, StoredForm::kDashedDate},
      {"TotalDaysActive", 6365, 2, FieldKind::kU16},
      {"TotalCalls", 6367, 4, FieldKind::kI32},
      // 6371 to 6374: the total minutes, not read
      {"TotalPosts", 6375, 4, FieldKind::kI32},
      {"TotalDownloads", 6379, 4, FieldKind::kI32},
      {"TotalUploads", 6383, 4, FieldKind::kI32},
  };
  static constexpr RecordLayout kY2Ka2Layout{9473, kY2Ka2Fields};

  // The 1.x line, 1.20 to 1.40: every later version only added fields at
  // the end, so the first 11392 bytes hold all the fields read.
  static constexpr FieldSpec k1xFields[] = {
      {"DataPath", 275, 41, FieldKind::kText},
      // "MiscPath", where the BBS looks for display files and bulletins.
      // The field that 1.x itself came to call TextPath (at 603) holds its
      // language and quote files, never the bulletins.
      {"TextPath", 316, 41, FieldKind::kText},
      {"LogsPath", 357, 41, FieldKind::kText},
      {"MsgPath", 398, 41, FieldKind::kText},
      {"BbsName", 808, 41, FieldKind::kText},
      {"Version", 880, 21, FieldKind::kText},  // as the installer left it: a hint
      {"LastDate", 914, 11, FieldKind::kText, StoredForm::kDashedDate},
      {"TotalDaysActive", 1678, 2, FieldKind::kU16},
      {"TotalCalls", 1712, 4, FieldKind::kI32},
      // 1716 to 1719: the total minutes, not read
      {"TotalPosts", 1720, 4, FieldKind::kI32},
      {"TotalDownloads", 1724, 4, FieldKind::kI32},
      {"TotalUploads", 1728, 4, FieldKind::kI32},
  };
  static constexpr RecordLayout k1xLayout{11392, k1xFields};

  // A record of zeros in `layout`.
  explicit ConfigRecord(const RecordLayout& layout = kLayout);
  // The first layout.size bytes of `bytes`.
  ConfigRecord(const RecordLayout& layout, const uint8_t* bytes);

  std::string DataPath() const { return Text("DataPath"); }
  std::string TextPath() const { return Text("TextPath"); }
  std::string LogsPath() const { return Text("LogsPath"); }
  std::string MsgPath() const { return Text("MsgPath"); }
  std::string BbsName() const { return Text("BbsName"); }
  uint16_t TotalDaysActive() const { return static_cast<uint16_t>(Number("TotalDaysActive")); }
  int32_t TotalCalls() const { return static_cast<int32_t>(Number("TotalCalls")); }
  int32_t TotalPosts() const { return static_cast<int32_t>(Number("TotalPosts")); }
  int32_t TotalDownloads() const { return static_cast<int32_t>(Number("TotalDownloads")); }
  int32_t TotalUploads() const { return static_cast<int32_t>(Number("TotalUploads")); }

  // Texts are cut to their field's capacity.
  void SetDataPath(const std::string& v) { SetText("DataPath", v); }
  void SetTextPath(const std::string& v) { SetText("TextPath", v); }
  void SetLogsPath(const std::string& v) { SetText("LogsPath", v); }
  void SetMsgPath(const std::string& v) { SetText("MsgPath", v); }
  void SetBbsName(const std::string& v) { SetText("BbsName", v); }
  void SetTotalDaysActive(uint16_t v) { SetNumberField("TotalDaysActive", v); }
  void SetTotalCalls(int32_t v) { SetNumberField("TotalCalls", v); }
  void SetTotalPosts(int32_t v) { SetNumberField("TotalPosts", v); }
  void SetTotalDownloads(int32_t v) { SetNumberField("TotalDownloads", v); }
  void SetTotalUploads(int32_t v) { SetNumberField("TotalUploads", v); }

  const RecordLayout& layout() const { return *layout_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  const FieldSpec& Field(std::string_view name) const { return (*layout_)[name]; }
  std::string Text(std::string_view name) const;
  int64_t Number(std::string_view name) const;
  void SetText(std::string_view name, const std::string& v);
  void SetNumberField(std::string_view name, int64_t v);

  const RecordLayout* layout_;
  std::vector<uint8_t> bytes_;
};
static_assert(IsSound(ConfigRecord::kLayout));
static_assert(IsSound(ConfigRecord::kY2Ka2Layout));
static_assert(IsSound(ConfigRecord::k1xLayout));

// Reads the record at the start of `directory` + "Renegade.dat" in
// `layout` (the mid-1990s one unless told).  A missing file is error 2, a
// file shorter than one record error 100.
ConfigRecord ReadConfigRecord(FileSystem& fs, const std::string& directory,
                              const RecordLayout& layout = ConfigRecord::kLayout);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_CONFIG_RECORD_H_
