// History.Dat, the BBS's daily history: one 45-byte record per day, the
// last whole record the latest day, no header.
//
//   offset  size  field
//        0     9  Date            text, capacity 8, MM/DD/YY
//        9    10  (not read)
//       19     2  ActiveMinutes   unsigned 16-bit
//       21     2  Calls           unsigned 16-bit
//       23     2  NewUsers        unsigned 16-bit
//       25     2  PublicPosts     unsigned 16-bit
//       27     2  PrivateMail     unsigned 16-bit
//       29     2  Feedback        unsigned 16-bit
//       31     2  Errors          unsigned 16-bit
//       33     2  Uploads         unsigned 16-bit
//       35     2  Downloads       unsigned 16-bit
//       37     4  UploadKBytes    signed 32-bit
//       41     4  DownloadKBytes  signed 32-bit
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

#include "platform/file_system.h"

namespace vestran {

struct HistoryRecord {
  static constexpr size_t kSize = 45;
  static constexpr size_t kDateCapacity = 8;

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

// The latest day of DataPath + "History.Dat".
HistoryRecord LoadLatestHistory(FileSystem& fs, const std::string& data_path);

// ActiveMinutes as a percentage of the 1440 minutes of a day; not capped.
double ActivityPercent(uint16_t active_minutes);

// (ActiveMinutes div 50) + 1 blocks, at most 255.
std::string ActivityBar(uint16_t active_minutes);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_HISTORY_RECORD_H_
