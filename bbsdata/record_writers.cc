/*
 * Turns records into the bytes of whole files by laying them end to end, with no header or
 * separator. Record types with an EncodeTo share one template, while the config and user records
 * already hold their raw bytes and are copied out unchanged.
 */
#include "bbsdata/record_writers.h"

namespace vestran {
namespace {

template <typename Record>
std::string EncodeAll(const std::vector<Record>& records) {
  // Sized up front and zero-filled: a byte that EncodeTo leaves alone comes out as zero, and no
  // records give an empty file.
  std::string out(records.size() * Record::kSize, '\0');
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].EncodeTo(reinterpret_cast<uint8_t*>(out.data() + i * Record::kSize));
  }
  return out;
}

}  // namespace

std::string EncodeConfigFile(const ConfigRecord& config) {
  return std::string(reinterpret_cast<const char*>(config.bytes().data()), ConfigRecord::kSize);
}

std::string EncodeHistoryFile(const std::vector<HistoryRecord>& days) { return EncodeAll(days); }

std::string EncodeUserFile(const std::vector<UserRecord>& users) {
  std::string out;
  out.reserve(users.size() * UserRecord::kSize);
  for (const UserRecord& user : users) {
    out.append(reinterpret_cast<const char*>(user.bytes().data()), UserRecord::kSize);
  }
  return out;
}

std::string EncodeLastCallerFile(const std::vector<LastCallerRecord>& callers) {
  return EncodeAll(callers);
}

std::string EncodeMailHistoryFile(const std::vector<MailHistoryRecord>& records) {
  return EncodeAll(records);
}

std::string EncodeMailerStatsFile(const std::vector<MailerStatsRecord>& records) {
  return EncodeAll(records);
}

}  // namespace vestran
