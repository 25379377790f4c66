// The FrontDoor mailer's files that the mail bulletin reads.
//
// Outbound.his and inbound.his: 102-byte records, no header; the last whole
// record is the latest transaction.
//
//   offset  size  field
//        0     6  (not read)
//        6     2  Hour        unsigned 16-bit
//        8     2  Minute      unsigned 16-bit
//       10     2  (not read)
//       12     2  Zone        unsigned 16-bit
//       14     2  Net         unsigned 16-bit
//       16     2  Node        unsigned 16-bit
//       18     2  (not read)
//       20   1+n  SystemName  length byte, then the characters; the name is
//                             read within the record's last 82 bytes, so a
//                             length byte above 81 gives 81 characters
//
// Lastcall.FD: 28-byte records; record 6 holds the counts.
//
//   offset  size  field
//        0     2  InboundMailCalls   unsigned 16-bit
//        2     2  OutboundMailCalls  unsigned 16-bit
//        4     2  HumanCalls         unsigned 16-bit
//        6    14  (not read)
//       20     4  BytesReceived      signed 32-bit
//       24     4  BytesSent          signed 32-bit
#ifndef VESTRAN_BBSDATA_FRONT_DOOR_RECORDS_H_
#define VESTRAN_BBSDATA_FRONT_DOOR_RECORDS_H_

#include <cstdint>
#include <string>

namespace vestran {

struct MailHistoryRecord {
  static constexpr size_t kSize = 102;
  static constexpr size_t kSystemNameOffset = 20;
  static constexpr size_t kSystemNameCapacity = kSize - kSystemNameOffset - 1;  // 81

  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  std::string system_name;

  static MailHistoryRecord Decode(const uint8_t* bytes);
  void EncodeTo(uint8_t* bytes) const;
};

struct MailerStatsRecord {
  static constexpr size_t kSize = 28;
  static constexpr uint64_t kRecordUsed = 6;

  uint16_t inbound_mail_calls = 0;
  uint16_t outbound_mail_calls = 0;
  uint16_t human_calls = 0;
  int32_t bytes_received = 0;
  int32_t bytes_sent = 0;

  static MailerStatsRecord Decode(const uint8_t* bytes);
  void EncodeTo(uint8_t* bytes) const;
};

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_FRONT_DOOR_RECORDS_H_
