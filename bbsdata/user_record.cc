/*
 * Holds the record operations whose result depends on the release: the layout supplies the fields,
 * the unset dates and the rule for additions.
 */
#include "bbsdata/user_record.h"

#include <algorithm>

#include "bbsdata/stored_forms.h"

namespace vestran {

UserRecord::UserRecord(const UserLayout& layout)
    : layout_(&layout), bytes_(layout.record.size, 0) {}

UserRecord::UserRecord(const uint8_t* bytes, const UserLayout& layout)
    : layout_(&layout), bytes_(bytes, bytes + layout.record.size) {}

std::optional<std::string> UserRecord::BirthMonth() const {
  const FieldSpec& f = *layout_->birth_date;
  if (f.kind == FieldKind::kI32) {
    const int64_t date = GetNumber(f, data());
    // An empty list lets every date through to MonthText.
    const auto& unset = layout_->unset_birth_dates;
    if (std::find(unset.begin(), unset.end(), date) != unset.end()) return std::nullopt;
  }
  return MonthText(f, data());
}

bool UserRecord::Deleted() const {
  // The null test must come first, as a layout may have no flags field.
  return layout_->status_flags != nullptr && (GetNumber(*layout_->status_flags, data()) & 2) != 0;
}

void UserRecord::Add(const FieldSpec& f, int32_t award) {
  // Held in 64 bits, so adding a 32-bit award cannot overflow before the store: 65535 + 2 is
  // 65537, which a 16-bit field keeps as 1.
  const int64_t value = GetNumber(f, data());
  // SetNumber keeps the low bits: the wrapping sum of two's complement.
  SetNumber(f, data(), layout_->additions_saturate ? SaturatedSum(f, value, award) : value + award);
}

}  // namespace vestran
