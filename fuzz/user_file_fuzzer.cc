// Users.dat of any length, read front to back in blocks of 1 to 4 records
// (the input's first byte picks it) through UserFileReader and every
// UserRecord accessor.
#include "bbsdata/user_file.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::UserRecord;
using vestran::fuzz::Check;
using vestran::fuzz::CheckText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t per_block = data[0] % 4 + 1;
  const uint8_t* file = data + 1;
  size_t length = size - 1;
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("C:\\RG\\DATA\\Users.dat", std::string(reinterpret_cast<const char*>(file), length));
  // Declared outside the try so the handler can tell a failed constructor (0) from a failure at a
  // given record.
  uint64_t read = 0;
  try {
    vestran::UserFileReader users(fs, "C:\\RG\\DATA\\Users.dat", per_block);
    Check(users.record_count() == length / UserRecord::kSize, "wrong record count");
    UserRecord r;
    // Starts at 1 because ReadNext first yields record 1, not record 0. With three whole records
    // the loop checks 1 and 2 and leaves read at 3.
    for (read = 1; !users.AtEnd(); ++read) {
      users.ReadNext(r);
      const uint8_t* at = file + read * UserRecord::kSize;
      CheckText(r.Name(), at + 0, 36);
      CheckText(r.BirthDate(), at + 108, 8);
      CheckText(r.LevelName(), at + 166, 30);
      Check(r.BirthMonth().size() == 2, "month not two bytes");
      (void)r.ExtraMinutes();
      (void)r.MessageCount();
      (void)r.SecurityLevel();
      (void)r.Credits();
    }
    // Must throw, even when a partial record follows the last whole one; returning reaches the
    // Check that aborts.
    users.ReadNext(r);
    Check(false, "a read past the last whole record succeeded");
  } catch (const vestran::RunError& e) {
    Check(e.code() == vestran::kDiskReadError, "the user file failed with another error");
    // At 0 the constructor failed, which is right only without one whole record; otherwise read
    // must equal the whole-record count, 3 in the example above.
    Check(read == 0 ? length < UserRecord::kSize : read == length / UserRecord::kSize,
          "failed before the end of the file");
  }
  return 0;
}
