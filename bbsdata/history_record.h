// History.Dat, the BBS's daily history: one 45-byte record per day, the
// last whole record the latest day, no header.  The fields are those of
// HistoryRecord::kLayout below; bytes 9 to 18 are not read.
//
// Only the latest record matters.  It is found from the file's size, so a
// history of many years costs one read; the result is the one a read of
// every record to the end would give, including the read error of a file
// without a whole record.
#ifndef VESTRAN_BBSDATA_HISTORY_RECORD_H_
#define VESTRAN_BBSDATA_HISTORY_RECORD_H_

#include <array>
#include <cstdint>
#include <string>

#include "bbsdata/record_layout.h"
#include "platform/file_system.h"

namespace vestran {

struct HistoryRecord {
  static constexpr size_t kSize = 45;
  static constexpr FieldSpec kFields[] = {
      {"Date", 0, 9, FieldKind::kText},  // MM/DD/YY
      {"ActiveMinutes", 19, 2, FieldKind::kU16},  {"Calls", 21, 2, FieldKind::kU16},
      {"NewUsers", 23, 2, FieldKind::kU16},       {"PublicPosts", 25, 2, FieldKind::kU16},
      {"PrivateMail", 27, 2, FieldKind::kU16},    {"Feedback", 29, 2, FieldKind::kU16},
      {"Errors", 31, 2, FieldKind::kU16},         {"Uploads", 33, 2, FieldKind::kU16},
      {"Downloads", 35, 2, FieldKind::kU16},      {"UploadKBytes", 37, 4, FieldKind::kI32},
      {"DownloadKBytes", 41, 4, FieldKind::kI32},
  };
  static constexpr RecordLayout kLayout{kSize, kFields};

  std::string date;
  // The Date field's first two character bytes as stored, whatever its
  // length byte says: the month of a MM/DD/YY date, the current month of the
  // birthday list.  Set by Decode only.
  std::string stored_month;
  uint16_t active_minutes = 0;
  uint16_t calls = 0;
  uint16_t new_users = 0;
  uint16_t public_posts = 0;
  uint16_t private_mail = 0;
  uint16_t feedback = 0;
  uint16_t errors = 0;
  uint16_t uploads = 0;
  uint16_t downloads = 0;
  int32_t upload_kbytes = 0;
  int32_t download_kbytes = 0;

  static HistoryRecord Decode(const uint8_t* bytes);
  // Encodes over `bytes`, leaving the unread bytes as they are.
  void EncodeTo(uint8_t* bytes) const;
};
static_assert(IsSound(HistoryRecord::kLayout));

// The latest day of DataPath + "History.Dat".
HistoryRecord LoadLatestHistory(FileSystem& fs, const std::string& data_path);

// ActiveMinutes as a percentage of the 1440 minutes of a day; not capped.
double ActivityPercent(uint16_t active_minutes);

// (ActiveMinutes div 50) + 1 blocks, at most 255.
std::string ActivityBar(uint16_t active_minutes);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_HISTORY_RECORD_H_
