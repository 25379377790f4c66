// The rewrite pass over a Users.dat of any length, in blocks of 1 to 8
// records, against rewriting every record on its own.  Byte 0 picks the
// block size (bits 0-2), the loop form (bit 3) and whether writes fail past
// a point of the file (bit 4) that byte 1 places (in 256ths of its length),
// as a full disk or an I/O error cuts a write short; the next 8 bytes say
// which users change (bit k of byte k/8 % 8 for user k, so a pattern repeats
// every 64 users), the rest is the file.  A changed user has its credits and
// security level bumped and its name's first byte flipped.
#include <cstring>
#include <string>

#include "bbsdata/user_record.h"
#include "bbsdata/user_rewrite.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::UserRecord;
using vestran::fuzz::Check;

namespace {

constexpr char kUsers[] = "C:\\RG\\DATA\\Users.dat";
constexpr size_t kHeader = 10;

void Change(UserRecord& user) {
  // Wraps at the field's end, as the bonus job adds: a record may hold any
  // credits, the largest included.
  user.SetCredits(static_cast<int32_t>(static_cast<uint32_t>(user.Credits()) + 1u));
  user.SetSecurityLevel(static_cast<uint8_t>(user.SecurityLevel() + 1));
  user.mutable_bytes()[1] ^= 0x20;  // the name's first character
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const size_t block = data[0] % 8 + 1;
  const auto loop =
      data[0] & 8 ? vestran::UserLoop::kReadThenTest : vestran::UserLoop::kTestThenRead;
  const bool fail_write = data[0] & 16;
  const uint8_t* mask = data + 2;
  const std::string original(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  auto changes = [&](uint64_t user) { return (mask[user / 8 % 8] >> (user % 8)) & 1; };

  // Every user record rewritten on its own.
  const size_t count = original.size() / UserRecord::kSize;
  std::string expected = original;
  bool any_change = false;
  for (size_t i = 1; i < count; ++i) {
    if (!changes(i - 1)) continue;
    UserRecord user;
    std::memcpy(user.mutable_bytes().data(), original.data() + i * UserRecord::kSize,
                UserRecord::kSize);
    Change(user);
    std::memcpy(expected.data() + i * UserRecord::kSize, user.bytes().data(), UserRecord::kSize);
    any_change = true;
  }

  vestran::testing::FakeFileSystem fs;
  fs.AddFile(kUsers, original);
  const uint64_t limit = original.size() * data[1] / 256;
  if (fail_write) fs.LimitSize(kUsers, limit);
  uint64_t next = 0;
  try {
    uint64_t users = vestran::RewriteUsers(
        fs, kUsers, loop,
        [&](UserRecord& user) {
          if (changes(next++)) Change(user);
        },
        block);
    Check(count >= (loop == vestran::UserLoop::kReadThenTest ? 2 : 1), "a short file rewritten");
    Check(users == count - 1 && next == users, "not every user handed over once");
    Check(fs.Contents(kUsers) == expected, "the file differs from rewriting each user");
  } catch (const vestran::RunError& e) {
    if (e.code() == vestran::kDiskWriteError) {
      Check(fail_write && any_change, "a write failed on its own");
      // Users up to the failed write as the pass made them, the rest as
      // they were; record 0 and a partial record untouched.
      const std::string got = fs.Contents(kUsers);
      Check(got.size() == original.size(), "a failed write changed the length");
      auto record = [](const std::string& f, size_t i) {
        return f.substr(i * UserRecord::kSize, UserRecord::kSize);
      };
      Check(record(got, 0) == record(original, 0), "record 0 written");
      Check(got.substr(count * UserRecord::kSize) == original.substr(count * UserRecord::kSize),
            "the partial record written");
      bool before_failure = true;
      for (size_t i = 1; i < count; ++i) {
        if (record(expected, i) == record(original, i)) {
          Check(record(got, i) == record(original, i), "an unchanged user written differently");
        } else if (record(got, i) == record(expected, i)) {
          Check(before_failure, "a user after the failed write changed");
        } else {
          Check(record(got, i) == record(original, i), "a user left half changed");
          before_failure = false;
        }
      }
      Check(!before_failure, "no user left as it was");
    } else {
      Check(e.code() == vestran::kDiskReadError, "the pass failed with another error");
      Check(count < (loop == vestran::UserLoop::kReadThenTest ? 2u : 1u), "a whole file not read");
      Check(fs.Contents(kUsers) == original, "a failed read changed the file");
    }
  }
  return 0;
}
