// Laston.dat, the BBS's most recent callers: 92-byte records, no header,
// never written by the tool.  The fields are those of
// LastCallerRecord::kLayout below; bytes 41, 42, 89 and 90 are not read.
// Speed and CallTime are texts as the BBS stored them; a HighlightFlag of
// exactly 1 highlights the caller's name.
#ifndef VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_
#define VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_

#include <cstdint>
#include <string>

#include "bbsdata/record_layout.h"

namespace vestran {

struct LastCallerRecord {
  static constexpr size_t kSize = 92;
  static constexpr FieldSpec kFields[] = {
      {"CallerNumber", 0, 4, FieldKind::kI32}, {"Name", 4, 37, FieldKind::kText},
      {"Location", 43, 31, FieldKind::kText},  {"Speed", 74, 6, FieldKind::kText},
      {"CallTime", 80, 9, FieldKind::kText},   {"HighlightFlag", 91, 1, FieldKind::kU8},
  };
  static constexpr RecordLayout kLayout{kSize, kFields};

  int32_t caller_number = 0;
  std::string name;
  std::string location;
  std::string speed;
  std::string call_time;
  uint8_t highlight_flag = 0;

  static LastCallerRecord Decode(const uint8_t* bytes);
  // Encodes over `bytes`, leaving the unread bytes as they are.
  void EncodeTo(uint8_t* bytes) const;
};
static_assert(IsSound(LastCallerRecord::kLayout));

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_
