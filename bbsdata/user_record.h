// Users.dat, the BBS's user file: one record per account, no header, its
// size and layout those of the BBS release (the tables below).  Record 0 is
// no user: every job passes over it and never lists, matches or writes it.
// A trailing partial record is never read or written.
//
// The tool touches the fields of the tables below, under the same names in
// every release.  Every other byte belongs to the BBS and is carried
// through unchanged: a UserRecord holds the whole record and changes only
// the fields it is told.
#ifndef VESTRAN_BBSDATA_USER_RECORD_H_
#define VESTRAN_BBSDATA_USER_RECORD_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bbsdata/record_layout.h"

namespace vestran {

// One release's user record: its fields, and how the jobs' changes go into
// it.  The fields are found by name once, when the layout is made.
struct UserLayout {
  RecordLayout record;
  const FieldSpec* name;
  const FieldSpec* birth_date;
  const FieldSpec* level_name;
  const FieldSpec* message_count;
  const FieldSpec* security_level;
  const FieldSpec* credits;
  // Where the bonus puts its minutes: the field whose minutes reach the
  // caller on the next call.
  const FieldSpec* bonus_minutes;
  const FieldSpec* status_flags;  // null where the release keeps none
  // Additions stop at the field's smallest and largest numbers instead of
  // wrapping around.
  bool additions_saturate;
  // Birth dates that mean "not given": never anyone's birthday.
  std::span<const int32_t> unset_birth_dates;
};

consteval UserLayout MakeUserLayout(const RecordLayout& record, const char* bonus_minutes,
                                    bool additions_saturate,
                                    std::span<const int32_t> unset_birth_dates = {}) {
  return {record,
          &record["Name"],
          &record["BirthDate"],
          &record["LevelName"],
          &record["MessageCount"],
          &record["SecurityLevel"],
          &record["Credits"],
          &record[bonus_minutes],
          record.Find("StatusFlags"),
          additions_saturate,
          unset_birth_dates};
}

class UserRecord {
 public:
  // The mid-1990s release: 1567 bytes.  The bonus adds to ExtraMinutes and
  // Credits, wrapping around as the BBS's own tools did.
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
  static constexpr UserLayout kMid1990s = MakeUserLayout(kLayout, "ExtraMinutes", false);

  // Y2Ka2: 512 bytes.  The level name goes into the city and state, which
  // the BBS shows as the caller's location.  The minutes go to the time
  // bank: the BBS sets the minutes left today afresh at a caller's first
  // call of a day, so minutes put there at night never reach anyone.
  static constexpr FieldSpec kY2Ka2Fields[] = {
      {"Name", 0, 37, FieldKind::kText},
      {"LevelName", 105, 31, FieldKind::kText},  // "citystate"
      {"BirthDate", 293, 4, FieldKind::kI32, StoredForm::kPackedDate},
      {"StatusFlags", 362, 2, FieldKind::kU16},  // bit 0 locked out, bit 1 deleted
      {"Credits", 411, 4, FieldKind::kI32},
      {"MessageCount", 437, 2, FieldKind::kU16},
      {"TimeBank", 443, 2, FieldKind::kU16},
      {"SecurityLevel", 464, 1, FieldKind::kU8},
  };
  static constexpr RecordLayout kY2Ka2Layout{512, kY2Ka2Fields};
  static constexpr UserLayout kY2Ka2 = MakeUserLayout(kY2Ka2Layout, "TimeBank", true);

  // 1.x: 562 bytes, the same from 1.20 to 1.40.  Credits are "lCredit", the
  // balance the BBS shows as the caller's credits (its download currency,
  // FilePoints at 530, is another field).  The message count is 32 bits.
  static constexpr FieldSpec k1xFields[] = {
      {"Name", 0, 37, FieldKind::kText},
      {"LevelName", 105, 31, FieldKind::kText},  // "CityState"
      {"SecurityLevel", 406, 1, FieldKind::kU8},
      {"BirthDate", 418, 4, FieldKind::kI32, StoredForm::kPackedDate},
      {"Credits", 470, 4, FieldKind::kI32},
      {"MessageCount", 502, 4, FieldKind::kI32},
      {"TimeBank", 514, 4, FieldKind::kI32},
      {"StatusFlags", 560, 2, FieldKind::kU16},  // bit 0 locked out, bit 1 deleted
  };
  static constexpr RecordLayout k1xLayout{562, k1xFields};
  // The two dates the BBS stores for "ask the user" (01-01-1902 00:00:01)
  // and "none" (12-31-1901 00:00:01).
  static constexpr int32_t k1xUnsetDates[] = {-2145916799, -2146003199};
  static constexpr UserLayout k1x = MakeUserLayout(k1xLayout, "TimeBank", true, k1xUnsetDates);

  // A record of zeros.
  explicit UserRecord(const UserLayout& layout = kMid1990s);
  // A record copied from the layout's size of bytes at `bytes`.
  explicit UserRecord(const uint8_t* bytes, const UserLayout& layout = kMid1990s);

  std::string Name() const { return GetTextField(*layout_->name, data()); }
  // The birth date as text and the minutes left today are fields of the
  // mid-1990s layout only; the later releases' are asked for as BirthMonth
  // and BonusMinutes.
  std::string BirthDate() const { return GetTextField(*layout_->birth_date, data()); }
  // The two month characters of the birth date (bbsdata/stored_forms.h):
  // of a MM/DD/YY text the first two as stored, whatever its length byte
  // says; none when the date is one that means "not given".
  std::optional<std::string> BirthMonth() const;
  std::string LevelName() const { return GetTextField(*layout_->level_name, data()); }
  uint16_t ExtraMinutes() const { return static_cast<uint16_t>(Number("ExtraMinutes")); }
  // Of any width and signedness: 16 bits unsigned or 32 bits signed.
  int64_t MessageCount() const { return GetNumber(*layout_->message_count, data()); }
  uint8_t SecurityLevel() const {
    return static_cast<uint8_t>(GetNumber(*layout_->security_level, data()));
  }
  int32_t Credits() const { return static_cast<int32_t>(GetNumber(*layout_->credits, data())); }
  int64_t BonusMinutes() const { return GetNumber(*layout_->bonus_minutes, data()); }
  // The BBS's deleted mark (status bit 1); no release without status flags
  // marks anyone deleted.
  bool Deleted() const;

  // Texts are cut to their field's capacity.
  void SetName(const std::string& v) { SetTextField(*layout_->name, data(), v); }
  void SetBirthDate(const std::string& v) { SetTextField(*layout_->birth_date, data(), v); }
  void SetLevelName(const std::string& v) { SetTextField(*layout_->level_name, data(), v); }
  void SetExtraMinutes(uint16_t v) { SetNumber((*layout_).record["ExtraMinutes"], data(), v); }
  void SetMessageCount(int64_t v) { SetNumber(*layout_->message_count, data(), v); }
  void SetSecurityLevel(uint8_t v) { SetNumber(*layout_->security_level, data(), v); }
  void SetCredits(int32_t v) { SetNumber(*layout_->credits, data(), v); }

  // Adds to the credits and to the bonus minutes as the release does:
  // wrapping around within the field, or stopping at its bounds.
  void AddCredits(int32_t award) { Add(*layout_->credits, award); }
  void AddBonusMinutes(int32_t award) { Add(*layout_->bonus_minutes, award); }

  const UserLayout& layout() const { return *layout_; }
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& mutable_bytes() { return bytes_; }

 private:
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  int64_t Number(std::string_view name) const { return GetNumber(layout_->record[name], data()); }
  void Add(const FieldSpec& f, int32_t award);

  const UserLayout* layout_;
  std::vector<uint8_t> bytes_;
};
static_assert(IsSound(UserRecord::kLayout));
static_assert(IsSound(UserRecord::kY2Ka2Layout));
static_assert(IsSound(UserRecord::k1xLayout));

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_USER_RECORD_H_
