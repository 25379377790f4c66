// The rewrite pass over a Users.dat of any length, in blocks of 1 to 8
// records, against rewriting every record on its own.  Byte 0 picks the
// block size (bits 0-2), the loop form (bit 3), whether writes fail past a
// point of the file (bit 4) that byte 1 places (in 256ths of its length), as
// a full disk or an I/O error cuts a write short, and the release whose
// layout the file has (bits 5-6, as fuzz_support.h numbers them); the next
// 8 bytes say which users change (bit k of byte k/8 % 8 for user k, so a
// pattern repeats every 64 users), bytes 10-13 an award (32 bits, little-
// endian), the rest is the file.  A changed user has the award added to its
// credits and its bonus minutes, as the release adds, its security level
// bumped and its name's first byte flipped.
#include <algorithm>
#include <cstring>
#include <string>

#include "bbsdata/codec.h"
#include "bbsdata/user_record.h"
#include "bbsdata/user_rewrite.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::UserRecord;
using vestran::fuzz::Check;
using vestran::fuzz::NumberAt;
using vestran::fuzz::NumberIn;

namespace {

constexpr char kUsers[] = "C:\\RG\\DATA\\Users.dat";
constexpr size_t kHeader = 14;

void Change(UserRecord& user, int32_t award) {
  user.AddCredits(award);
  user.AddBonusMinutes(award);
  user.SetSecurityLevel(static_cast<uint8_t>(user.SecurityLevel() + 1));
  user.mutable_bytes()[1] ^= 0x20;  // the name's first character
}

// `value` + `award` as a field of `f`'s width holds it: stopped at its
// bounds, or wrapped around within them.
int64_t Sum(int64_t value, int64_t award, NumberAt f, bool saturate) {
  const int64_t lowest = f.width == 4 ? INT32_MIN : 0;
  const int64_t highest = f.width == 4 ? INT32_MAX : (int64_t{1} << (8 * f.width)) - 1;
  if (saturate) return std::clamp(value + award, lowest, highest);
  const int64_t span = highest - lowest + 1;
  return lowest + ((value + award - lowest) % span + span) % span;
}

// What Change made of the record `before`: the award added to the two
// fields, the level one up, the name's first byte flipped, and no other byte
// changed.
void CheckChanged(const uint8_t* before, const uint8_t* after,
                  const vestran::fuzz::UserFields& fields, int32_t award) {
  for (NumberAt f : {fields.credits, fields.bonus_minutes}) {
    Check(NumberIn(after, f) == Sum(NumberIn(before, f), award, f, fields.additions_saturate),
          "an award not added as the release adds");
  }
  Check(after[fields.security_level.offset] ==
            static_cast<uint8_t>(before[fields.security_level.offset] + 1),
        "the security level not bumped");
  Check(after[1] == (before[1] ^ 0x20), "the name not changed");
  auto in = [](size_t i, NumberAt f) { return i >= f.offset && i < f.end(); };
  for (size_t i = 0; i < fields.size; ++i) {
    if (i == 1 || in(i, fields.credits) || in(i, fields.bonus_minutes) ||
        in(i, fields.security_level)) {
      continue;
    }
    Check(after[i] == before[i], "a byte outside the changed fields changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const size_t block = data[0] % 8 + 1;
  const auto loop =
      data[0] & 8 ? vestran::UserLoop::kReadThenTest : vestran::UserLoop::kTestThenRead;
  const bool fail_write = data[0] & 16;
  const size_t pick = vestran::fuzz::ReleasePick((data[0] >> 5) & 3);
  const vestran::UserLayout& layout = vestran::fuzz::PickedRelease(pick).user;
  const vestran::fuzz::UserFields& fields = vestran::fuzz::kUserFields[pick];
  const size_t record_size = fields.size;
  const uint8_t* mask = data + 2;
  const int32_t award = vestran::GetI32(data + 10);
  const std::string original(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  auto changes = [&](uint64_t user) { return (mask[user / 8 % 8] >> (user % 8)) & 1; };

  // Every user record rewritten on its own.
  const size_t count = original.size() / record_size;
  std::string expected = original;
  bool any_change = false;
  for (size_t i = 1; i < count; ++i) {
    if (!changes(i - 1)) continue;
    const auto* before = reinterpret_cast<const uint8_t*>(original.data()) + i * record_size;
    UserRecord user(before, layout);
    Change(user, award);
    CheckChanged(before, user.bytes().data(), fields, award);
    std::memcpy(expected.data() + i * record_size, user.bytes().data(), record_size);
    any_change = true;
  }

  vestran::testing::FakeFileSystem fs;
  fs.AddFile(kUsers, original);
  const uint64_t limit = original.size() * data[1] / 256;
  if (fail_write) fs.LimitSize(kUsers, limit);
  uint64_t next = 0;
  try {
    uint64_t users = vestran::RewriteUsers(
        fs, kUsers, layout, loop,
        [&](UserRecord& user) {
          if (changes(next++)) Change(user, award);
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
      auto record = [&](const std::string& f, size_t i) {
        return f.substr(i * record_size, record_size);
      };
      Check(record(got, 0) == record(original, 0), "record 0 written");
      Check(got.substr(count * record_size) == original.substr(count * record_size),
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
