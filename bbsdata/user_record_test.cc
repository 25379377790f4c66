/*
 * Checks additions, the birth month and the deleted mark in each release's layout. Records of the
 * later releases come from the fixtures' encoders, so the offsets in the layout tables are tested
 * against a second source. The mid-1990s record is built through its own setters.
 */
#include "bbsdata/user_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fixtures/later_release_files.h"

namespace vestran {
namespace {

// One user record of a later release, written with the fixtures' own
// offsets.
UserRecord Later(const UserLayout& layout, const LaterUser& user) {
  // The layout's address picks the encoder, and any layout but k1x is written as Y2Ka2. The record
  // copies the bytes, so it may outlive this string.
  const std::string bytes =
      &layout == &UserRecord::k1x ? Encode1xUsers({user}) : EncodeY2Ka2Users({user});
  return UserRecord(reinterpret_cast<const uint8_t*>(bytes.data()), layout);
}

// The mid-1990s release's additions wrap around as its tools' did; the
// later releases' stop at the field's bounds, which nothing there relies on
// passing.
TEST(UserRecordTest, AdditionsWrapOrStopAsTheReleaseDoes) {
  // A default record has the mid-1990s layout, whose bonus field is ExtraMinutes; that is why
  // AddBonusMinutes shows up in ExtraMinutes below.
  UserRecord old;
  old.SetCredits(INT32_MAX);
  old.AddCredits(1);
  EXPECT_EQ(old.Credits(), INT32_MIN);
  old.SetExtraMinutes(65535);
  old.AddBonusMinutes(2);
  EXPECT_EQ(old.ExtraMinutes(), 1);

  struct Case {
    const char* what;
    const UserLayout* layout;
    int32_t credit, credit_award, credits_after;
    int32_t bank, minutes_award, bank_after;
  };
  // The Y2Ka2 time bank is 16 bits unsigned, so 65530 + 10 stops at 65535 and 3 - 5 stops at 0. In
  // 1.x it is 32 bits signed, so it may go below zero and stops only at the INT32 bounds.
  const Case cases[] = {
      {"Y2Ka2 at the top", &UserRecord::kY2Ka2, INT32_MAX - 1, 5, INT32_MAX, 65530, 10, 65535},
      {"Y2Ka2 at the bottom", &UserRecord::kY2Ka2, INT32_MIN + 1, -5, INT32_MIN, 3, -5, 0},
      {"Y2Ka2 within", &UserRecord::kY2Ka2, 100, -30, 70, 60, 15, 75},
      {"1.x at the top", &UserRecord::k1x, INT32_MAX, 1, INT32_MAX, INT32_MAX, 1, INT32_MAX},
      {"1.x at the bottom", &UserRecord::k1x, INT32_MIN, -1, INT32_MIN, INT32_MIN + 2, -5,
       INT32_MIN},
      {"1.x within", &UserRecord::k1x, -10, 25, 15, 60, -15, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaterUser u;
    u.credit = c.credit;
    u.time_bank = c.bank;
    UserRecord r = Later(*c.layout, u);
    r.AddCredits(c.credit_award);
    r.AddBonusMinutes(c.minutes_award);
    EXPECT_EQ(r.Credits(), c.credits_after);
    EXPECT_EQ(r.BonusMinutes(), c.bank_after);
    // Nothing but the two fields changed.
    LaterUser expected = u;
    // Encoding the expected values afresh and comparing whole records also catches a write that
    // spills into a neighbouring field.
    expected.credit = c.credits_after;
    expected.time_bank = c.bank_after;
    EXPECT_EQ(r.bytes(), Later(*c.layout, expected).bytes());
  }
}

TEST(UserRecordTest, BirthMonthAndDeletedMark) {
  struct Case {
    const char* what;
    const UserLayout* layout;
    int32_t birth_date;
    uint16_t flags;
    std::optional<std::string> month;
    bool deleted;
  };
  // The first two dates are one second apart across a new year, so a shift of the clock by even a
  // second would change one of the months. The value -2145916799 is unset in 1.x but an ordinary
  // January date in Y2Ka2, whose list is empty. A birth date of 0 is 01/01/70, hence the "01" in
  // the flag cases.
  const Case cases[] = {
      {"1.x, 12-31 late at night", &UserRecord::k1x, PackLocalDateTime(1971, 12, 31, 23, 59, 59), 0,
       "12", false},
      {"1.x, 01-01 at midnight", &UserRecord::k1x, PackLocalDateTime(1972, 1, 1, 0, 0, 0), 0, "01",
       false},
      {"1.x, ask the user", &UserRecord::k1x, -2145916799, 0, std::nullopt, false},
      {"1.x, none", &UserRecord::k1x, -2146003199, 0, std::nullopt, false},
      {"Y2Ka2 keeps no such dates", &UserRecord::kY2Ka2, -2145916799, 0, "01", false},
      {"1.x deleted", &UserRecord::k1x, 0, LaterUser::kDeleted, "01", true},
      {"1.x locked out", &UserRecord::k1x, 0, LaterUser::kLockedOut, "01", false},
      {"Y2Ka2 deleted and locked out", &UserRecord::kY2Ka2, 0,
       LaterUser::kDeleted | LaterUser::kLockedOut, "01", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaterUser u;
    u.birth_date = c.birth_date;
    u.status_flags = c.flags;
    const UserRecord r = Later(*c.layout, u);
    EXPECT_EQ(r.BirthMonth(), c.month);
    EXPECT_EQ(r.Deleted(), c.deleted);
  }
  // The mid-1990s release marks no one deleted.
  UserRecord old;
  // This birth date is text, so the month is its first two characters and no unset date is looked
  // up.
  old.SetBirthDate("08/30/71");
  EXPECT_EQ(old.BirthMonth(), "08");
  EXPECT_FALSE(old.Deleted());
}

}  // namespace
}  // namespace vestran
