// The FrontDoor mailer's files that the mail bulletin reads.
//
// Outbound.his and inbound.his: 102-byte records (MailHistoryRecord), no
// header; the last whole record is the latest transaction.  Bytes 0 to 5,
// 10, 11, 18 and 19 are not read.  The SystemName is a length byte and the
// characters, read within the record's last 82 bytes: a length byte above
// 81 gives 81 characters.
//
// Lastcall.FD: 28-byte records (MailerStatsRecord); record 6 holds the
// counts.  Bytes 6 to 19 are not read.
#ifndef VESTRAN_BBSDATA_FRONT_DOOR_RECORDS_H_
#define VESTRAN_BBSDATA_FRONT_DOOR_RECORDS_H_

#include <cstdint>
#include <string>

#include "bbsdata/record_layout.h"

namespace vestran {

struct MailHistoryRecord {
  static constexpr size_t kSize = 102;
  static constexpr FieldSpec kFields[] = {
      {"Hour", 6, 2, FieldKind::kU16},
      {"Minute", 8, 2, FieldKind::kU16},
      {"Zone", 12, 2, FieldKind::kU16},
      {"Net", 14, 2, FieldKind::kU16},
      {"Node", 16, 2, FieldKind::kU16},
      {"SystemName", 20, kSize - 20, FieldKind::kText},  // the rest of the record
  };
  static constexpr RecordLayout kLayout{kSize, kFields};

  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  std::string system_name;

  static MailHistoryRecord Decode(const uint8_t* bytes);
  void EncodeTo(uint8_t* bytes) const;
};
static_assert(IsSound(MailHistoryRecord::kLayout));

struct MailerStatsRecord {
  static constexpr size_t kSize = 28;
  static constexpr uint64_t kRecordUsed = 6;
  static constexpr FieldSpec kFields[] = {
      {"InboundMailCalls", 0, 2, FieldKind::kU16}, {"OutboundMailCalls", 2, 2, FieldKind::kU16},
      {"HumanCalls", 4, 2, FieldKind::kU16},       {"BytesReceived", 20, 4, FieldKind::kI32},
      {"BytesSent", 24, 4, FieldKind::kI32},
  };
  static constexpr RecordLayout kLayout{kSize, kFields};

  uint16_t inbound_mail_calls = 0;
  uint16_t outbound_mail_calls = 0;
  uint16_t human_calls = 0;
  int32_t bytes_received = 0;
  int32_t bytes_sent = 0;

  static MailerStatsRecord Decode(const uint8_t* bytes);
  void EncodeTo(uint8_t* bytes) const;
};
static_assert(IsSound(MailerStatsRecord::kLayout));

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_FRONT_DOOR_RECORDS_H_
