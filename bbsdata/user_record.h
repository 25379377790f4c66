// Users.dat, the BBS's user file: one 1567-byte record per account, no
// header.  Record 0 is no user: every job passes over it and never lists,
// matches or writes it.  A trailing partial record is never read or written.
//
//   offset  size  field
//        0    37  Name           text, capacity 36
//      108     9  BirthDate      text, capacity 8, MM/DD/YY; the month is
//                                read as the bytes at 109 and 110, whatever
//                                the length byte says
//      166    31  LevelName      text, capacity 30 (written by the ranking)
//      417     2  ExtraMinutes   16-bit (the bonus adds, wrapping)
//      429     2  MessageCount   unsigned 16-bit
//      451     1  SecurityLevel  unsigned 8-bit
//     1551     4  Credits        signed 32-bit (the bonus adds, wrapping)
//
// Every other byte belongs to the BBS and is carried through unchanged: a
// UserRecord holds the whole record and changes only the fields it is told.
#ifndef VESTRAN_BBSDATA_USER_RECORD_H_
#define VESTRAN_BBSDATA_USER_RECORD_H_

#include <array>
#include <cstdint>
#include <string>

namespace vestran {

class UserRecord {
 public:
  static constexpr size_t kSize = 1567;
  static constexpr size_t kNameOffset = 0;
  static constexpr size_t kNameCapacity = 36;
  static constexpr size_t kBirthDateOffset = 108;
  static constexpr size_t kBirthDateCapacity = 8;
  static constexpr size_t kBirthMonthOffset = 109;  // two bytes
  static constexpr size_t kLevelNameOffset = 166;
  static constexpr size_t kLevelNameCapacity = 30;
  static constexpr size_t kExtraMinutesOffset = 417;
  static constexpr size_t kMessageCountOffset = 429;
  static constexpr size_t kSecurityLevelOffset = 451;
  static constexpr size_t kCreditsOffset = 1551;

  UserRecord() { bytes_.fill(0); }
  explicit UserRecord(const uint8_t* bytes);

  std::string Name() const;
  std::string BirthDate() const;
  // The two bytes of the birth month, read whatever the length byte says.
  std::string BirthMonth() const;
  std::string LevelName() const;
  uint16_t ExtraMinutes() const;
  uint16_t MessageCount() const;
  uint8_t SecurityLevel() const;
  int32_t Credits() const;

  void SetName(const std::string& v);
  void SetBirthDate(const std::string& v);
  void SetLevelName(const std::string& v);  // cut to 30 characters
  void SetExtraMinutes(uint16_t v);
  void SetMessageCount(uint16_t v);
  void SetSecurityLevel(uint8_t v);
  void SetCredits(int32_t v);

  const std::array<uint8_t, kSize>& bytes() const { return bytes_; }
  std::array<uint8_t, kSize>& mutable_bytes() { return bytes_; }

 private:
  std::array<uint8_t, kSize> bytes_;
};

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_USER_RECORD_H_
