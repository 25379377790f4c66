/*
 * Translates the mailer's record bytes into plain structs and back. Each record type has one
 * binding table that serves both its Decode and its EncodeTo, so the two directions cannot drift
 * apart.
 */
#include "bbsdata/front_door_records.h"

namespace vestran {
namespace {

// Fields are matched by name, so their order here is free, but a field left out or bound twice
// stops the build.
constexpr auto kHistoryMembers = std::tuple{
    Member<"Hour">(&MailHistoryRecord::hour), Member<"Minute">(&MailHistoryRecord::minute),
    Member<"Zone">(&MailHistoryRecord::zone), Member<"Net">(&MailHistoryRecord::net),
    Member<"Node">(&MailHistoryRecord::node), Member<"SystemName">(&MailHistoryRecord::system_name),
};

constexpr auto kStatsMembers = std::tuple{
    Member<"InboundMailCalls">(&MailerStatsRecord::inbound_mail_calls),
    Member<"OutboundMailCalls">(&MailerStatsRecord::outbound_mail_calls),
    Member<"HumanCalls">(&MailerStatsRecord::human_calls),
    Member<"BytesReceived">(&MailerStatsRecord::bytes_received),
    Member<"BytesSent">(&MailerStatsRecord::bytes_sent),
};

}  // namespace

MailHistoryRecord MailHistoryRecord::Decode(const uint8_t* bytes) {
  MailHistoryRecord r;
  DecodeFields<kLayout>(bytes, r, kHistoryMembers);
  return r;
}

void MailHistoryRecord::EncodeTo(uint8_t* bytes) const {
  EncodeFields<kLayout>(*this, bytes, kHistoryMembers);
}

MailerStatsRecord MailerStatsRecord::Decode(const uint8_t* bytes) {
  MailerStatsRecord r;
  DecodeFields<kLayout>(bytes, r, kStatsMembers);
  return r;
}

void MailerStatsRecord::EncodeTo(uint8_t* bytes) const {
  // The buffer must hold 28 bytes; bytes 6 to 19 keep what the caller had there.
  EncodeFields<kLayout>(*this, bytes, kStatsMembers);
}

}  // namespace vestran
