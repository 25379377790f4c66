// Renegade.dat, the BBS's main configuration.
//
// The file is read as a file of 9471-byte records; record 0 is the
// configuration.  The tool reads ten fields and carries every other byte
// along unread (the file belongs to the BBS and is never written here,
// except by the sample-tree writer of the tests and the demo).
//
//   offset  size  field
//        0    41  DataPath         text, capacity 40, ends with "\"
//       41    41  TextPath         text, capacity 40 (bulletins go here)
//      123    41  LogsPath         text, capacity 40 (Sysop.log)
//      164    41  MsgPath          text, capacity 40
//      369   1+n  BbsName          text; its capacity is not used: the
//                                  length byte's worth of characters is
//                                  read, which the record always holds
//     6363     2  TotalDaysActive  unsigned 16-bit
//     6365     4  TotalCalls       signed 32-bit
//     6369     4  (not read)
//     6373     4  TotalPosts       signed 32-bit
//     6377     4  TotalDownloads   signed 32-bit
//     6381     4  TotalUploads     signed 32-bit
//
// Directory texts are used as stored: a file name is appended by plain
// concatenation, so they carry their trailing backslash.
#ifndef VESTRAN_BBSDATA_CONFIG_RECORD_H_
#define VESTRAN_BBSDATA_CONFIG_RECORD_H_

#include <array>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace vestran {

class ConfigRecord {
 public:
  static constexpr size_t kSize = 9471;
  static constexpr size_t kDataPathOffset = 0;
  static constexpr size_t kTextPathOffset = 41;
  static constexpr size_t kLogsPathOffset = 123;
  static constexpr size_t kMsgPathOffset = 164;
  static constexpr size_t kPathCapacity = 40;
  static constexpr size_t kBbsNameOffset = 369;
  static constexpr size_t kTotalDaysActiveOffset = 6363;
  static constexpr size_t kTotalCallsOffset = 6365;
  static constexpr size_t kTotalPostsOffset = 6373;
  static constexpr size_t kTotalDownloadsOffset = 6377;
  static constexpr size_t kTotalUploadsOffset = 6381;

  ConfigRecord() { bytes_.fill(0); }
  explicit ConfigRecord(const std::array<uint8_t, kSize>& bytes) : bytes_(bytes) {}

  std::string DataPath() const;
  std::string TextPath() const;
  std::string LogsPath() const;
  std::string MsgPath() const;
  std::string BbsName() const;
  uint16_t TotalDaysActive() const;
  int32_t TotalCalls() const;
  int32_t TotalPosts() const;
  int32_t TotalDownloads() const;
  int32_t TotalUploads() const;

  void SetDataPath(const std::string& v);
  void SetTextPath(const std::string& v);
  void SetLogsPath(const std::string& v);
  void SetMsgPath(const std::string& v);
  void SetBbsName(const std::string& v);  // cut to 255 characters
  void SetTotalDaysActive(uint16_t v);
  void SetTotalCalls(int32_t v);
  void SetTotalPosts(int32_t v);
  void SetTotalDownloads(int32_t v);
  void SetTotalUploads(int32_t v);

  const std::array<uint8_t, kSize>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, kSize> bytes_;
};

// Reads record 0 of `directory` + "Renegade.dat".  A missing file is error
// 2, a file shorter than one record error 100.
ConfigRecord ReadConfigRecord(FileSystem& fs, const std::string& directory);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_CONFIG_RECORD_H_
