// The stored forms of the BBS's later releases and the texts the tool makes
// of them, the same texts the BBS itself shows for them.
//
// Packed dates are the BBS's "Unix" times: a signed 32-bit count of seconds
// since 1970-01-01 00:00:00 of *local wall-clock time*.  The BBS makes them
// from the DOS date and time with no time zone at all, so they are taken
// apart here with plain calendar arithmetic, never with the host's zone: a
// history day stored as 10-25-2021 00:00:01 is that day wherever the
// program runs.
//
// Each function of a field below turns the field's value into its text by
// the field's stored form (record_layout.h), so a job asks for "the date of
// the day" and gets MM/DD/YY from every release.
#ifndef VESTRAN_BBSDATA_STORED_FORMS_H_
#define VESTRAN_BBSDATA_STORED_FORMS_H_

#include <cstdint>
#include <string>

#include "bbsdata/record_layout.h"

namespace vestran {

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// A packed date taken apart; days before 1970 count back from it.
LocalDateTime UnpackDateTime(int32_t packed);

// MM/DD/YY, month and day zero-padded, the year's last two digits.
std::string SlashedDate(int32_t packed);

// The time of day as the BBS's caller lists show it: the hour on the
// 12-hour clock without padding (0 is 12), ":", two digits of minutes, then
// "a" or "p": "3:05p", "12:40a".
std::string ClockTime(int32_t packed);

// MM/DD/YY from a MM-DD-YYYY text: its characters 1-2, 4-5 and 9-10, as far
// as the text has them.
std::string SlashedFromDashed(const std::string& dashed);

// A date field as MM/DD/YY: a plain text as stored, a dashed text or a
// packed date converted.
std::string DateText(const FieldSpec& f, const uint8_t* record);

// The two month characters of a date field.  Of a text, its first two
// character bytes as stored, whatever its length byte says; of a packed
// date, the month in two digits.
std::string MonthText(const FieldSpec& f, const uint8_t* record);

// A time-of-call field: a plain text as stored, a packed date as ClockTime.
std::string CallTimeText(const FieldSpec& f, const uint8_t* record);

// A speed field: a plain text as stored; a connect rate in decimal, or
// "Local" for 0, as the BBS shows it.
std::string SpeedText(const FieldSpec& f, const uint8_t* record);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_STORED_FORMS_H_
