#include "bbsdata/user_record.h"

#include <cstring>

#include "bbsdata/codec.h"

namespace vestran {

static_assert(UserRecord::kCreditsOffset + 4 <= UserRecord::kSize);

UserRecord::UserRecord(const uint8_t* bytes) { std::memcpy(bytes_.data(), bytes, kSize); }

std::string UserRecord::Name() const { return GetText(&bytes_[kNameOffset], kNameCapacity); }
std::string UserRecord::BirthDate() const {
  return GetText(&bytes_[kBirthDateOffset], kBirthDateCapacity);
}
std::string UserRecord::BirthMonth() const {
  return std::string(reinterpret_cast<const char*>(&bytes_[kBirthMonthOffset]), 2);
}
std::string UserRecord::LevelName() const {
  return GetText(&bytes_[kLevelNameOffset], kLevelNameCapacity);
}
uint16_t UserRecord::ExtraMinutes() const { return GetU16(&bytes_[kExtraMinutesOffset]); }
uint16_t UserRecord::MessageCount() const { return GetU16(&bytes_[kMessageCountOffset]); }
uint8_t UserRecord::SecurityLevel() const { return bytes_[kSecurityLevelOffset]; }
int32_t UserRecord::Credits() const { return GetI32(&bytes_[kCreditsOffset]); }

void UserRecord::SetName(const std::string& v) { PutText(&bytes_[kNameOffset], kNameCapacity, v); }
void UserRecord::SetBirthDate(const std::string& v) {
  PutText(&bytes_[kBirthDateOffset], kBirthDateCapacity, v);
}
void UserRecord::SetLevelName(const std::string& v) {
  PutText(&bytes_[kLevelNameOffset], kLevelNameCapacity, v);
}
void UserRecord::SetExtraMinutes(uint16_t v) { PutU16(&bytes_[kExtraMinutesOffset], v); }
void UserRecord::SetMessageCount(uint16_t v) { PutU16(&bytes_[kMessageCountOffset], v); }
void UserRecord::SetSecurityLevel(uint8_t v) { bytes_[kSecurityLevelOffset] = v; }
void UserRecord::SetCredits(int32_t v) { PutI32(&bytes_[kCreditsOffset], v); }

}  // namespace vestran
