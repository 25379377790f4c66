// History.Dat, the BBS's daily history: one record per day, the last whole
// record the latest day, no header.  The record's size and layout are
// those of the BBS release (the tables below); the fields keep their names
// in every release.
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
#include "filesystem/file_system.h"

namespace vestran {

// The history's name inside DataPath.
inline constexpr char kHistoryFileName[] = "History.Dat";

struct HistoryRecord {
  // The mid-1990s release: 45 bytes, bytes 9 to 18 not read.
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

  // Y2Ka2: 65 bytes; the date as MM-DD-YYYY, every counter 32 bits signed.
  // Bytes 11 to 20 (calls by speed) are not read.
  static constexpr FieldSpec kY2Ka2Fields[] = {
      {"Date", 0, 11, FieldKind::kText, StoredForm::kDashedDate},
      {"ActiveMinutes", 21, 4, FieldKind::kI32},
      {"Calls", 25, 4, FieldKind::kI32},
      {"NewUsers", 29, 4, FieldKind::kI32},
      {"PublicPosts", 33, 4, FieldKind::kI32},
      {"PrivateMail", 37, 4, FieldKind::kI32},
      {"Feedback", 41, 4, FieldKind::kI32},
      {"Errors", 45, 4, FieldKind::kI32},
      {"Uploads", 49, 4, FieldKind::kI32},
      {"Downloads", 53, 4, FieldKind::kI32},
      {"UploadKBytes", 57, 4, FieldKind::kI32},
      {"DownloadKBytes", 61, 4, FieldKind::kI32},
  };
  static constexpr RecordLayout kY2Ka2Layout{65, kY2Ka2Fields};

  // 1.x: 132 bytes; the date packed (local midnight and one second), every
  // counter 32 bits signed.  Bytes 48 on (calls by speed) are not read.
  static constexpr FieldSpec k1xFields[] = {
      {"Date", 0, 4, FieldKind::kI32, StoredForm::kPackedDate},
      {"ActiveMinutes", 4, 4, FieldKind::kI32},
      {"Calls", 8, 4, FieldKind::kI32},
      {"NewUsers", 12, 4, FieldKind::kI32},
      {"PublicPosts", 16, 4, FieldKind::kI32},
      {"PrivateMail", 20, 4, FieldKind::kI32},
      {"Feedback", 24, 4, FieldKind::kI32},
      {"Errors", 28, 4, FieldKind::kI32},
      {"Uploads", 32, 4, FieldKind::kI32},
      {"Downloads", 36, 4, FieldKind::kI32},
      {"UploadKBytes", 40, 4, FieldKind::kI32},
      {"DownloadKBytes", 44, 4, FieldKind::kI32},
  };
  static constexpr RecordLayout k1xLayout{132, k1xFields};

  // The day's date as MM/DD/YY, the text the sysop log shows: of the
  // mid-1990s release as stored.
  std::string date;
  // The two characters of the current month: the Date field's first two
  // character bytes as stored, whatever its length byte says (the month of
  // a MM/DD/YY or MM-DD-YYYY date), or the month of a packed date.  Set by
  // Decode only.
  std::string stored_month;
  // Counters as the signed numbers they are; the mid-1990s release's
  // 16-bit ones are never negative.
  int32_t active_minutes = 0;
  int32_t calls = 0;
  int32_t new_users = 0;
  int32_t public_posts = 0;
  int32_t private_mail = 0;
  int32_t feedback = 0;
  int32_t errors = 0;
  int32_t uploads = 0;
  int32_t downloads = 0;
  int32_t upload_kbytes = 0;
  int32_t download_kbytes = 0;

  static HistoryRecord Decode(const uint8_t* bytes, const RecordLayout& layout = kLayout);
  // Encodes over `bytes` in the mid-1990s layout, leaving the unread bytes
  // as they are.
  void EncodeTo(uint8_t* bytes) const;
};
static_assert(IsSound(HistoryRecord::kLayout));
static_assert(IsSound(HistoryRecord::kY2Ka2Layout));
static_assert(IsSound(HistoryRecord::k1xLayout));

// The latest day of DataPath + "History.Dat", in `layout`.
HistoryRecord LoadLatestHistory(FileSystem& fs, const std::string& data_path,
                                const RecordLayout& layout = HistoryRecord::kLayout);

// ActiveMinutes as a percentage of the 1440 minutes of a day; not capped.
double ActivityPercent(int32_t active_minutes);

// (ActiveMinutes div 50) + 1 blocks, at most 255; the division truncates
// toward zero, and a length below one (a negative count of minutes) gives
// no block.
std::string ActivityBar(int32_t active_minutes);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_HISTORY_RECORD_H_
