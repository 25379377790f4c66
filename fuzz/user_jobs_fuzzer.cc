// The jobs that read and rewrite Users.dat, in turn on one fake BBS of the
// release the input's first byte picks (fuzz_support.h), whose Users.dat,
// Plevorin.Cfg, RandUset.Dat and Laston.dat are the first four files of the
// rest of the input; the fifth gives the random draws, four bytes each.
// Ranking rewrites the user file its table names, the bonus the BBS's one,
// then the birthdays bulletin reads it.  Whatever they do, Users.dat keeps
// its length, record 0 and a trailing partial record, only the fields the
// jobs set (level name, security level, bonus minutes, credits) may change,
// and a user the BBS marks deleted does not change at all.
#include <string>

#include "bulletins/birthdays.h"
#include "fuzz/fuzz_support.h"
#include "jobs/bonus.h"
#include "jobs/ranking.h"
#include "tests/testing/fake_bbs.h"

using vestran::fuzz::Check;
using vestran::fuzz::NumberAt;
using vestran::fuzz::UserFields;

namespace {

constexpr char kUsers[] = "C:\\RG\\DATA\\Users.dat";

bool InJobField(size_t offset_in_record, const UserFields& fields) {
  auto in = [&](size_t first, size_t end) {
    return offset_in_record >= first && offset_in_record < end;
  };
  auto in_number = [&](NumberAt f) { return in(f.offset, f.end()); };
  return in(fields.level_name, fields.level_name + 31) || in_number(fields.bonus_minutes) ||
         in_number(fields.security_level) || in_number(fields.credits);
}

void CheckOnlyJobFieldsChanged(const std::string& before, const std::string& after,
                               const UserFields& fields) {
  Check(after.size() == before.size(), "the user file changed its length");
  const size_t whole = before.size() / fields.size * fields.size;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    Check(i >= fields.size, "record 0 changed");
    Check(i < whole, "the trailing partial record changed");
    Check(InJobField(i % fields.size, fields), "a byte outside the jobs' fields changed");
    const auto* record =
        reinterpret_cast<const uint8_t*>(before.data()) + i / fields.size * fields.size;
    Check(!vestran::fuzz::DeletedIn(record, fields), "a deleted user changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pick = vestran::fuzz::ReleasePick(data[0]);
  auto files = vestran::fuzz::SplitFiles(data + 1, size - 1, 5);
  vestran::testing::FakeBbs bbs;
  bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.ASC", "");
  const char* names[] = {kUsers, "Plevorin.Cfg", "RandUset.Dat", "C:\\RG\\DATA\\Laston.dat"};
  for (size_t i = 0; i < 4; ++i) {
    if (files[i]) bbs.fs.AddFile(names[i], *files[i]);
  }
  if (files[4]) {
    const std::string& draws = *files[4];
    for (size_t i = 0; i + 4 <= draws.size() && i < 16; i += 4) {
      uint64_t value = 0;
      for (size_t k = 0; k < 4; ++k)
        value |= uint64_t{static_cast<uint8_t>(draws[i + k])} << (8 * k);
      bbs.random.next.push_back(value);
    }
  }
  vestran::RunContext ctx = bbs.LoadedContext();
  ctx.release.release = &vestran::fuzz::PickedRelease(pick);
  for (void (*job)(vestran::RunContext&) :
       {vestran::RunRankingJob, vestran::RunBonusJob, vestran::RunBirthdaysJob}) {
    const bool had_users = bbs.fs.Exists(kUsers);
    const std::string before = had_users ? bbs.fs.Contents(kUsers) : "";
    vestran::fuzz::RunExpectingErrors([&] { job(ctx); });
    Check(bbs.fs.Exists(kUsers) == had_users, "a job created or removed the user file");
    if (had_users) {
      CheckOnlyJobFieldsChanged(before, bbs.fs.Contents(kUsers), vestran::fuzz::kUserFields[pick]);
    }
  }
  return 0;
}
