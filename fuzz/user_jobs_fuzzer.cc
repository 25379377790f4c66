// The jobs that read and rewrite Users.dat, in turn on one fake BBS whose
// Users.dat, Plevorin.Cfg, RandUset.Dat and Laston.dat are the input's first
// four files; the fifth gives the random draws, four bytes each.  Ranking
// rewrites the user file its table names, the bonus the BBS's one, then the
// birthdays bulletin reads it.  Whatever they do, Users.dat keeps its length,
// record 0 and a trailing partial record, and only the fields the jobs set
// (level name, security level, extra minutes, credits) may change.
#include <array>
#include <utility>

#include "bbsdata/user_record.h"
#include "bulletins/birthdays.h"
#include "fuzz/fuzz_support.h"
#include "jobs/bonus.h"
#include "jobs/ranking.h"
#include "tests/testing/fake_bbs.h"

using vestran::UserRecord;
using vestran::fuzz::Check;

namespace {

constexpr char kUsers[] = "C:\\RG\\DATA\\Users.dat";

// The bytes of a record the jobs may set, as [first, last) ranges.
constexpr std::array<std::pair<size_t, size_t>, 4> kJobFields = {{
    {166, 166 + 31},   // LevelName
    {417, 417 + 2},    // ExtraMinutes
    {451, 451 + 1},    // SecurityLevel
    {1551, 1551 + 4},  // Credits
}};

bool InJobField(size_t offset_in_record) {
  for (const auto& [first, last] : kJobFields) {
    if (offset_in_record >= first && offset_in_record < last) return true;
  }
  return false;
}

void CheckOnlyJobFieldsChanged(const std::string& before, const std::string& after) {
  Check(after.size() == before.size(), "the user file changed its length");
  const size_t whole = before.size() / UserRecord::kSize * UserRecord::kSize;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    Check(i >= UserRecord::kSize, "record 0 changed");
    Check(i < whole, "the trailing partial record changed");
    Check(InJobField(i % UserRecord::kSize), "a byte outside the jobs' fields changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto files = vestran::fuzz::SplitFiles(data, size, 5);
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
  for (void (*job)(vestran::RunContext&) :
       {vestran::RunRankingJob, vestran::RunBonusJob, vestran::RunBirthdaysJob}) {
    const bool had_users = bbs.fs.Exists(kUsers);
    const std::string before = had_users ? bbs.fs.Contents(kUsers) : "";
    vestran::fuzz::RunExpectingErrors([&] { job(ctx); });
    Check(bbs.fs.Exists(kUsers) == had_users, "a job created or removed the user file");
    if (had_users) CheckOnlyJobFieldsChanged(before, bbs.fs.Contents(kUsers));
  }
  return 0;
}
