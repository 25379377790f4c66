// Laston.dat, the BBS's most recent callers: 92-byte records, no header,
// never written by the tool.
//
//   offset  size  field
//        0     4  CallerNumber   signed 32-bit
//        4    37  Name           text, capacity 36
//       41     2  (not read)
//       43    31  Location       text, capacity 30
//       74     6  Speed          text, capacity 5, as the BBS stored it
//       80     9  CallTime       text, capacity 8, as the BBS stored it
//       89     2  (not read)
//       91     1  HighlightFlag  exactly 1 highlights the caller's name
#ifndef VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_
#define VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_

#include <cstdint>
#include <string>

namespace vestran {

struct LastCallerRecord {
  static constexpr size_t kSize = 92;
  static constexpr size_t kNameCapacity = 36;
  static constexpr size_t kLocationCapacity = 30;
  static constexpr size_t kSpeedCapacity = 5;
  static constexpr size_t kCallTimeCapacity = 8;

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

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_
