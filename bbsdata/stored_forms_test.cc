#include "bbsdata/stored_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "bbsdata/codec.h"

namespace vestran {
namespace {

// Packed dates against the calendar, the BBS's own examples among them.
TEST(StoredFormsTest, PackedDatesAreLocalWallClockSeconds) {
  struct Case {
    int32_t packed;
    const char* date;  // MM/DD/YY
    const char* clock;
    int year;
  };
  const Case cases[] = {
      {1635120001, "10/25/21", "12:00a", 2021},  // a 1.x history day: midnight + 1 s
      {1621123201, "05/16/21", "12:00a", 2021},
      {0, "01/01/70", "12:00a", 1970},
      {-1, "12/31/69", "11:59p", 1969},                              // before 1970 counts back
      {-2145916799, "01/01/02", "12:00a", 1902},                     // the 1.x "ask the user" date
      {-2146003199, "12/31/01", "12:00a", 1901},                     // and "none"
      {951782400 + 12 * 3600 + 5 * 60, "02/29/00", "12:05p", 2000},  // a leap day, noon
      {1635120001 + 15 * 3600 + 5 * 60, "10/25/21", "3:05p", 2021},
      {1635120001 + 10 * 3600 + 5 * 60, "10/25/21", "10:05a", 2021},
      {1635120001 + 40 * 60, "10/25/21", "12:40a", 2021},
      {1635120001 + 86399 - 1, "10/25/21", "11:59p", 2021},
      {INT32_MIN, "12/13/01", "8:45p", 1901},
      {INT32_MAX, "01/19/38", "3:14a", 2038},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    EXPECT_EQ(SlashedDate(c.packed), c.date);
    EXPECT_EQ(ClockTime(c.packed), c.clock);
    EXPECT_EQ(UnpackDateTime(c.packed).year, c.year);
  }
}

TEST(StoredFormsTest, DashedDatesAreSlicedAsFarAsTheyGo) {
  EXPECT_EQ(SlashedFromDashed("10-25-2021"), "10/25/21");
  EXPECT_EQ(SlashedFromDashed("1-2-3"), "1-/-3/");
  EXPECT_EQ(SlashedFromDashed(""), "//");
}

// Each field's text follows its stored form, read within the field.
TEST(StoredFormsTest, FieldsBecomeTheTextsOfTheirForm) {
  constexpr FieldSpec kText{"T", 0, 9, FieldKind::kText};
  constexpr FieldSpec kDashed{"D", 0, 11, FieldKind::kText, StoredForm::kDashedDate};
  constexpr FieldSpec kPacked{"P", 0, 4, FieldKind::kI32, StoredForm::kPackedDate};
  constexpr FieldSpec kRate{"S", 0, 4, FieldKind::kI32, StoredForm::kBaudOrLocal};
  uint8_t bytes[12] = {};

  PutText(bytes, 8, "08/14/94");
  EXPECT_EQ(DateText(kText, bytes), "08/14/94");
  bytes[0] = 0;  // the month as stored, whatever the length byte says
  EXPECT_EQ(MonthText(kText, bytes), "08");
  EXPECT_EQ(DateText(kText, bytes), "");

  PutText(bytes, 10, "12-24-1999");
  EXPECT_EQ(DateText(kDashed, bytes), "12/24/99");
  EXPECT_EQ(MonthText(kDashed, bytes), "12");

  PutI32(bytes, 1635120001);
  EXPECT_EQ(DateText(kPacked, bytes), "10/25/21");
  EXPECT_EQ(MonthText(kPacked, bytes), "10");
  EXPECT_EQ(CallTimeText(kPacked, bytes), "12:00a");

  PutI32(bytes, 0);
  EXPECT_EQ(SpeedText(kRate, bytes), "Local");
  PutI32(bytes, 115200);
  EXPECT_EQ(SpeedText(kRate, bytes), "115200");
}

}  // namespace
}  // namespace vestran
