/*
 * Turns date, time and speed fields into display text. The field functions choose by stored form:
 * packed dates go through UnpackDateTime and then SlashedDate, ClockTime or the month alone, while
 * plain texts pass through as stored. Everything is computed from the arguments, with no shared
 * state and no call to the host's time functions.
 */
#include "bbsdata/stored_forms.h"

namespace vestran {
namespace {

std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

// Rounds down where C++ division rounds toward zero. For packed -1 this gives day -1 and second
// 86399, which is 1969-12-31 23:59:59.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Pascal's Copy: characters from `first` (1-based), at most `count`, as far
// as the text has them.
std::string Copy(const std::string& text, size_t first, size_t count) {
  // Without this check, `substr` would throw for a start beyond the end of a short text.
  if (first > text.size()) return "";
  return text.substr(first - 1, count);
}

}  // namespace

LocalDateTime UnpackDateTime(int32_t packed) {
  const int64_t days = FloorDiv(packed, 86400);
  const int64_t seconds = packed - days * 86400;
  // Days since 1970-01-01 to a civil date (proleptic Gregorian), in eras of
  // 400 years starting on March 1st.
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes out the leap days so that dividing by 365 gives the year within the era. Packed 0 has
  // doe 135080, yoe 369 and doy 306.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, so the leap day comes last. For packed 0, mp is 10: January, day 1,
  // and the year 369 + 1600 gains one to make 1970.
  const int64_t mp = (5 * doy + 2) / 153;
  LocalDateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

std::string SlashedDate(int32_t packed) {
  const LocalDateTime t = UnpackDateTime(packed);
  return TwoDigits(t.month) + "/" + TwoDigits(t.day) + "/" + TwoDigits(t.year % 100);
}

std::string ClockTime(int32_t packed) {
  const LocalDateTime t = UnpackDateTime(packed);
  // Midnight and noon both show as 12; the letter tells them apart.
  const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  return std::to_string(hour) + ":" + TwoDigits(t.minute) + (t.hour < 12 ? "a" : "p");
}

// "10-25-2021" becomes "10/25/21"; an empty text still gives "//".
std::string SlashedFromDashed(const std::string& dashed) {
  return Copy(dashed, 1, 2) + "/" + Copy(dashed, 4, 2) + "/" + Copy(dashed, 9, 2);
}

std::string DateText(const FieldSpec& f, const uint8_t* record) {
  switch (f.form) {
    case StoredForm::kPackedDate:
      return SlashedDate(static_cast<int32_t>(GetNumber(f, record)));
    case StoredForm::kDashedDate:
      return SlashedFromDashed(GetTextField(f, record));
    default:
      return GetTextField(f, record);
  }
}

std::string MonthText(const FieldSpec& f, const uint8_t* record) {
  if (f.form == StoredForm::kPackedDate) {
    return TwoDigits(UnpackDateTime(static_cast<int32_t>(GetNumber(f, record))).month);
  }
  // The characters as stored: every text field holds at least two.
  const size_t count = f.capacity() < 2 ? f.capacity() : 2;
  return std::string(reinterpret_cast<const char*>(record + f.offset + 1), count);
}

std::string CallTimeText(const FieldSpec& f, const uint8_t* record) {
  if (f.form == StoredForm::kPackedDate) {
    return ClockTime(static_cast<int32_t>(GetNumber(f, record)));
  }
  return GetTextField(f, record);
}

std::string SpeedText(const FieldSpec& f, const uint8_t* record) {
  if (f.form == StoredForm::kBaudOrLocal) {
    const int64_t rate = GetNumber(f, record);
    return rate == 0 ? "Local" : std::to_string(rate);
  }
  return GetTextField(f, record);
}

}  // namespace vestran
