#include "bbsdata/front_door_records.h"

#include "bbsdata/codec.h"

namespace vestran {

MailHistoryRecord MailHistoryRecord::Decode(const uint8_t* b) {
  MailHistoryRecord r;
  r.hour = GetU16(b + 6);
  r.minute = GetU16(b + 8);
  r.zone = GetU16(b + 12);
  r.net = GetU16(b + 14);
  r.node = GetU16(b + 16);
  r.system_name = GetText(b + kSystemNameOffset, kSystemNameCapacity);
  return r;
}

void MailHistoryRecord::EncodeTo(uint8_t* b) const {
  PutU16(b + 6, hour);
  PutU16(b + 8, minute);
  PutU16(b + 12, zone);
  PutU16(b + 14, net);
  PutU16(b + 16, node);
  PutText(b + kSystemNameOffset, kSystemNameCapacity, system_name);
}

MailerStatsRecord MailerStatsRecord::Decode(const uint8_t* b) {
  MailerStatsRecord r;
  r.inbound_mail_calls = GetU16(b);
  r.outbound_mail_calls = GetU16(b + 2);
  r.human_calls = GetU16(b + 4);
  r.bytes_received = GetI32(b + 20);
  r.bytes_sent = GetI32(b + 24);
  return r;
}

void MailerStatsRecord::EncodeTo(uint8_t* b) const {
  PutU16(b, inbound_mail_calls);
  PutU16(b + 2, outbound_mail_calls);
  PutU16(b + 4, human_calls);
  PutI32(b + 20, bytes_received);
  PutI32(b + 24, bytes_sent);
}

}  // namespace vestran
