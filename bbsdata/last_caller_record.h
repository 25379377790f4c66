// Laston.dat, the BBS's most recent callers: one record a call, no header,
// never written by the tool.  Its size and layout are those of the BBS
// release (the tables below).
//
// In the mid-1990s release Speed and CallTime are texts as the BBS stored
// them, and record 0 is the newest call.  The later releases append each
// call at the end, newest last; they store the connect rate and the time
// of the call as numbers, mark the callers who chose to be unseen, and
// fill in the time of the logoff when the call ends.  A HighlightFlag of
// exactly 1 (the later releases' new-user flag) highlights the name.
#ifndef VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_
#define VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_

#include <cstdint>
#include <string>

#include "bbsdata/record_layout.h"

namespace vestran {

enum class CallOrder {
  kNewestFirst,  // record 0 is the latest call
  kNewestLast,   // each call is appended
};

// How a record tells that its caller is still on line.
enum class OnLineMark {
  kNone,           // it does not
  kLogoffZero,     // no logoff time yet
  kLogoffAtLogon,  // the logoff time still equals the logon time
};

struct LastCallerLayout {
  RecordLayout record;
  CallOrder order;
  OnLineMark on_line;
  // The BBS deletes the file at every day change and makes it anew at the
  // next call: a missing file is an empty one.
  bool missing_is_empty = false;
};

struct LastCallerRecord {
  // The mid-1990s release: 92 bytes; bytes 41, 42, 89 and 90 are not read.
  static constexpr size_t kSize = 92;
  static constexpr FieldSpec kFields[] = {
      {"CallerNumber", 0, 4, FieldKind::kI32}, {"Name", 4, 37, FieldKind::kText},
      {"Location", 43, 31, FieldKind::kText},  {"Speed", 74, 6, FieldKind::kText},
      {"CallTime", 80, 9, FieldKind::kText},   {"HighlightFlag", 91, 1, FieldKind::kU8},
  };
  static constexpr RecordLayout kLayout{kSize, kFields};
  static constexpr LastCallerLayout kMid1990s{kLayout, CallOrder::kNewestFirst, OnLineMark::kNone};

  // Y2Ka2 and 1.x: 128 bytes, the same layout.  Byte 0 is the node, 73 to
  // 76 the user's record number, 91 on the call's counters: not read.
  static constexpr FieldSpec kLaterFields[] = {
      {"Name", 1, 37, FieldKind::kText},  // in Title Case
      {"Location", 38, 31, FieldKind::kText},
      {"CallerNumber", 69, 4, FieldKind::kI32},
      {"Speed", 77, 4, FieldKind::kI32, StoredForm::kBaudOrLocal},
      {"CallTime", 81, 4, FieldKind::kI32, StoredForm::kPackedDate},  // the logon
      {"LogoffTime", 85, 4, FieldKind::kI32, StoredForm::kPackedDate},
      {"HighlightFlag", 89, 1, FieldKind::kU8},  // the caller's first call
      {"Invisible", 90, 1, FieldKind::kU8},
  };
  static constexpr RecordLayout kLaterLayout{128, kLaterFields};
  // Y2Ka2 writes the logon time into the logoff field at logon, 1.x zero.
  static constexpr LastCallerLayout kY2Ka2{kLaterLayout, CallOrder::kNewestLast,
                                           OnLineMark::kLogoffAtLogon};
  static constexpr LastCallerLayout k1x{kLaterLayout, CallOrder::kNewestLast,
                                        OnLineMark::kLogoffZero, true};

  int32_t caller_number = 0;
  std::string name;
  std::string location;
  std::string speed;      // as the BBS shows it
  std::string call_time;  // as the BBS shows it
  uint8_t highlight_flag = 0;
  bool invisible = false;  // the caller chose to be unseen
  bool on_line = false;    // the call has not ended yet

  static LastCallerRecord Decode(const uint8_t* bytes, const LastCallerLayout& layout = kMid1990s);
  // Encodes over `bytes` in the mid-1990s layout, leaving the unread bytes
  // as they are.
  void EncodeTo(uint8_t* bytes) const;
};
static_assert(IsSound(LastCallerRecord::kLayout));
static_assert(IsSound(LastCallerRecord::kLaterLayout));

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_LAST_CALLER_RECORD_H_
