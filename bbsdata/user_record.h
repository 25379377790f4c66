// Users.dat, the BBS's user file: one 1567-byte record per account, no
// header.  Record 0 is no user: every job passes over it and never lists,
// matches or writes it.  A trailing partial record is never read or written.
//
// The tool touches the fields of UserRecord::kLayout below.  Every other
// byte belongs to the BBS and is carried through unchanged: a UserRecord
// holds the whole record and changes only the fields it is told.
#ifndef VESTRAN_BBSDATA_USER_RECORD_H_
#define VESTRAN_BBSDATA_USER_RECORD_H_

#include <array>
#include <cstdint>
#include <string>

#include "bbsdata/record_layout.h"

namespace vestran {

class UserRecord {
 public:
  static constexpr size_t kSize = 1567;
  static constexpr FieldSpec kFields[] = {
      {"Name", 0, 37, FieldKind::kText},
      {"BirthDate", 108, 9, FieldKind::kText},    // MM/DD/YY
      {"LevelName", 166, 31, FieldKind::kText},   // written by the ranking
      {"ExtraMinutes", 417, 2, FieldKind::kU16},  // the bonus adds, wrapping
      {"MessageCount", 429, 2, FieldKind::kU16},
      {"SecurityLevel", 451, 1, FieldKind::kU8},
      {"Credits", 1551, 4, FieldKind::kI32},  // the bonus adds, wrapping
  };
  static constexpr RecordLayout kLayout{kSize, kFields};

  UserRecord() { bytes_.fill(0); }
  explicit UserRecord(const uint8_t* bytes);

  std::string Name() const { return Get<"Name">(); }
  std::string BirthDate() const { return Get<"BirthDate">(); }
  // The month: the first two characters of BirthDate as stored, whatever
  // its length byte says.
  std::string BirthMonth() const { return StoredChars<kLayout, "BirthDate", 2>(bytes_.data()); }
  std::string LevelName() const { return Get<"LevelName">(); }
  uint16_t ExtraMinutes() const { return Get<"ExtraMinutes">(); }
  uint16_t MessageCount() const { return Get<"MessageCount">(); }
  uint8_t SecurityLevel() const { return Get<"SecurityLevel">(); }
  int32_t Credits() const { return Get<"Credits">(); }

  // Texts are cut to their field's capacity.
  void SetName(const std::string& v) { Set<"Name">(v); }
  void SetBirthDate(const std::string& v) { Set<"BirthDate">(v); }
  void SetLevelName(const std::string& v) { Set<"LevelName">(v); }
  void SetExtraMinutes(uint16_t v) { Set<"ExtraMinutes">(v); }
  void SetMessageCount(uint16_t v) { Set<"MessageCount">(v); }
  void SetSecurityLevel(uint8_t v) { Set<"SecurityLevel">(v); }
  void SetCredits(int32_t v) { Set<"Credits">(v); }

  const std::array<uint8_t, kSize>& bytes() const { return bytes_; }
  std::array<uint8_t, kSize>& mutable_bytes() { return bytes_; }

 private:
  template <FieldName kName>
  FieldValueT<kLayout[kName.view()].kind> Get() const {
    return ReadField<kLayout, kName>(bytes_.data());
  }
  template <FieldName kName, typename V>
  void Set(const V& v) {
    WriteField<kLayout, kName>(bytes_.data(), v);
  }

  std::array<uint8_t, kSize> bytes_;
};
static_assert(IsSound(UserRecord::kLayout));

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_USER_RECORD_H_
