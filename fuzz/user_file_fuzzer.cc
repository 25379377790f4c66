// Users.dat of any length, read front to back in blocks of 1 to 4 records
// through UserFileReader and every UserRecord accessor.  The input's first
// byte picks the block (bits 0-1) and the release whose layout the file has
// (bits 2-3, as fuzz_support.h numbers them); the rest is the file.
#include <algorithm>
#include <string>

#include "bbsdata/stored_forms.h"
#include "bbsdata/user_file.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::UserRecord;
using vestran::fuzz::Check;
using vestran::fuzz::CheckText;
using vestran::fuzz::NumberIn;

namespace {

// Checks the month against the raw record at `at`, by how the release stores the date: as text
// when `pick` is 0, otherwise as a packed number.
void CheckBirthMonth(const UserRecord& r, const uint8_t* at, size_t pick) {
  const vestran::fuzz::UserFields& fields = vestran::fuzz::kUserFields[pick];
  if (pick == 0) {
    CheckText(r.BirthDate(), at + 108, 8);
    Check(r.BirthMonth() == std::string(reinterpret_cast<const char*>(at + 109), 2),
          "month not the birth date's first two characters");
    return;
  }
  const int64_t packed = NumberIn(at, fields.birth_date);
  // 1.x's "ask the user" and "none".
  if (pick == 2 && (packed == -2145916799 || packed == -2146003199)) {
    // Only the layout of pick 2 has these two marks; under another pick the same numbers must
    // still yield a month.
    Check(!r.BirthMonth(), "a birth date not given has a month");
    return;
  }
  const std::optional<std::string> month = r.BirthMonth();
  Check(month && *month == vestran::SlashedDate(static_cast<int32_t>(packed)).substr(0, 2),
        "month not the packed birth date's");
  // Comparing as text is enough here, since the check above has tied the month to the first two
  // characters of the slashed date.
  Check(*month >= "01" && *month <= "12", "a month of no year");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A first byte of 6, for example, gives blocks of 6 % 4 + 1 = 3 records and release number 1.
  const size_t per_block = data[0] % 4 + 1;
  const size_t pick = vestran::fuzz::ReleasePick((data[0] >> 2) & 3);
  const vestran::UserLayout& layout = vestran::fuzz::PickedRelease(pick).user;
  const vestran::fuzz::UserFields& fields = vestran::fuzz::kUserFields[pick];
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("C:\\RG\\DATA\\Users.dat", std::string(reinterpret_cast<const char*>(file), length));
  // Stays 0 until the reader is constructed, so the handler below can tell a failed open from a
  // failed read.
  uint64_t read = 0;
  try {
    vestran::UserFileReader users(fs, "C:\\RG\\DATA\\Users.dat", layout, per_block);
    Check(users.record_count() == length / fields.size, "wrong record count");
    UserRecord r(layout);
    // Counts from 1 because record 0 is no user and the reader passes over it; `read` is thus the
    // record's index in the file.
    for (read = 1; !users.AtEnd(); ++read) {
      users.ReadNext(r);
      const uint8_t* at = file + read * fields.size;
      // The size is compared first, so the byte comparison covers exactly one record of the input.
      Check(r.size() == fields.size && std::equal(r.bytes().begin(), r.bytes().end(), at),
            "a record not its bytes");
      CheckText(r.Name(), at + 0, 36);
      CheckText(r.LevelName(), at + fields.level_name, 30);
      CheckBirthMonth(r, at, pick);
      Check(r.MessageCount() == NumberIn(at, fields.message_count) &&
                r.SecurityLevel() == NumberIn(at, fields.security_level) &&
                r.Credits() == NumberIn(at, fields.credits) &&
                r.BonusMinutes() == NumberIn(at, fields.bonus_minutes),
            "a number read from another place");
      Check(r.Deleted() == vestran::fuzz::DeletedIn(at, fields), "deleted mark misread");
    }
    // With every whole record read, one more read has to throw.
    users.ReadNext(r);
    Check(false, "a read past the last whole record succeeded");
  } catch (const vestran::RunError& e) {
    Check(e.code() == vestran::kDiskReadError, "the user file failed with another error");
    // Opening may fail only when not even record 0 is whole. Otherwise the failure must come at
    // the whole-record count: with three and a half records, the loop reads 1 and 2 and the extra
    // read throws at 3.
    Check(read == 0 ? length < fields.size : read == length / fields.size,
          "failed before the end of the file");
  }
  return 0;
}
