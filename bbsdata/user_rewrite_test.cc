#include "bbsdata/user_rewrite.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fixtures/record_writers.h"
#include "system/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;

constexpr char kUsers[] = "C:\\RG\\DATA\\Users.dat";
constexpr size_t kSize = UserRecord::kSize;

// Record 0 named like the users, so that a pass that handed it over would
// show; every record also carries bytes the tool does not know.
std::string UserFile(int records, const std::string& tail = "") {
  std::vector<UserRecord> users(static_cast<size_t>(records));
  for (int i = 0; i < records; ++i) {
    users[static_cast<size_t>(i)].SetName(i % 2 == 0 ? "EVEN" : "ODD");
    users[static_cast<size_t>(i)].SetCredits(i);
    users[static_cast<size_t>(i)].mutable_bytes()[1000] = static_cast<uint8_t>(0x40 + i);
  }
  return EncodeUserFile(users) + tail;
}

int ErrorOfPass(FakeFileSystem& fs, UserLoop loop) {
  try {
    RewriteUsers(fs, kUsers, loop, [](UserRecord&) {});
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

TEST(RewriteUsersTest, CountsUsersAndTheTwoLoopForms) {
  struct Case {
    size_t bytes;
    UserLoop loop;
    int error;       // the run-time error, or 0
    uint64_t users;  // users handed over when there is none
  };
  const Case cases[] = {
      {0, UserLoop::kTestThenRead, kDiskReadError, 0},
      {0, UserLoop::kReadThenTest, kDiskReadError, 0},
      {kSize - 1, UserLoop::kTestThenRead, kDiskReadError, 0},
      {kSize, UserLoop::kTestThenRead, 0, 0},
      {kSize, UserLoop::kReadThenTest, kDiskReadError, 0},
      {kSize + 100, UserLoop::kReadThenTest, kDiskReadError, 0},
      {kSize * 2, UserLoop::kReadThenTest, 0, 1},
      {kSize * 5, UserLoop::kTestThenRead, 0, 4},
      {kSize * 5 + 100, UserLoop::kTestThenRead, 0, 4},
      {kSize * 5 + 100, UserLoop::kReadThenTest, 0, 4},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    std::string file = UserFile(6, std::string(200, 'T')).substr(0, c.bytes);
    fs.AddFile(kUsers, file);
    // Nothing changes, so nothing may be written.
    fs.FailOn(kUsers, FakeFileSystem::Op::kWrite, kDiskWriteError, /*sticky=*/true);
    uint64_t seen = 0;
    int error = 0;
    try {
      uint64_t users = RewriteUsers(fs, kUsers, c.loop, [&](UserRecord&) { ++seen; });
      EXPECT_EQ(users, c.users) << c.bytes;
    } catch (const RunError& e) {
      error = e.code();
    }
    EXPECT_EQ(error, c.error) << c.bytes;
    EXPECT_EQ(seen, c.users) << c.bytes;
    EXPECT_EQ(fs.Contents(kUsers), file) << c.bytes;
  }
}

TEST(RewriteUsersTest, MissingFileIsNotCreated) {
  FakeFileSystem fs;
  fs.AddDirectory("C:\\RG\\DATA");
  EXPECT_EQ(ErrorOfPass(fs, UserLoop::kTestThenRead), kFileNotFound);
  EXPECT_FALSE(fs.Exists(kUsers));
}

// Changes the users named ODD, in runs that cross block boundaries, and
// leaves record 0, every other byte and the trailing partial record alone.
TEST(RewriteUsersTest, WritesBackWhatChangedAcrossBlocks) {
  for (size_t block : {size_t{1}, size_t{3}, size_t{4}, kUserBlockRecords}) {
    FakeFileSystem fs;
    const std::string tail(100, 'T');
    const std::string before = UserFile(11, tail);
    fs.AddFile(kUsers, before);
    std::vector<int32_t> handed;
    RewriteUsers(
        fs, kUsers, UserLoop::kTestThenRead,
        [&](UserRecord& user) {
          handed.push_back(user.Credits());
          if (user.Name() == "ODD" || user.Credits() == 4) user.SetCredits(user.Credits() + 100);
        },
        block);
    EXPECT_EQ(handed, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << block;
    std::string expected = before;
    for (int i : {1, 3, 4, 5, 7, 9}) {
      UserRecord user(reinterpret_cast<const uint8_t*>(expected.data()) + i * kSize);
      user.SetCredits(i + 100);
      expected.replace(i * kSize, kSize, reinterpret_cast<const char*>(user.bytes().data()), kSize);
    }
    EXPECT_EQ(fs.Contents(kUsers), expected) << block;
  }
}

using Write = FakeFileSystem::WriteCall;

// A write of `count` records from record `first`.
Write Records(uint64_t first, uint64_t count) { return {first * kSize, count * kSize}; }

// The users whose credits (their record numbers, in UserFile) are in `which`
// gain 100.
std::function<void(UserRecord&)> Raise(std::set<int32_t> which) {
  return [which](UserRecord& user) {
    if (which.count(user.Credits())) user.SetCredits(user.Credits() + 100);
  };
}

// `before` with the credits of the records in `which` raised by 100.
std::string Raised(const std::string& before, const std::set<int32_t>& which) {
  std::string bytes = before;
  for (int32_t i : which) {
    UserRecord user(reinterpret_cast<const uint8_t*>(bytes.data()) + i * kSize);
    user.SetCredits(i + 100);
    bytes.replace(i * kSize, kSize, reinterpret_cast<const char*>(user.bytes().data()), kSize);
  }
  return bytes;
}

// Runs of consecutive changed records go out in one write each, within a
// block; a record that did not change is never written.
TEST(RewriteUsersTest, WritesOnlyTheRunsOfChangedRecords) {
  struct Case {
    size_t block;
    std::set<int32_t> changed;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {kUserBlockRecords,
       {1, 3, 4, 5, 7, 9},
       {Records(1, 1), Records(3, 3), Records(7, 1), Records(9, 1)}},
      // Blocks 1-4, 5-8, 9-10: the run 3-5 is cut at the block's end.
      {4,
       {1, 3, 4, 5, 7, 9},
       {Records(1, 1), Records(3, 2), Records(5, 1), Records(7, 1), Records(9, 1)}},
      {kUserBlockRecords, {2, 10}, {Records(2, 1), Records(10, 1)}},
      {kUserBlockRecords, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {Records(1, 10)}},
      {3,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {Records(1, 3), Records(4, 3), Records(7, 3), Records(10, 1)}},
      {kUserBlockRecords, {}, {}},
  };
  for (const Case& c : cases) {
    const std::string before = UserFile(11, "partial");
    FakeFileSystem fs;
    fs.AddFile(kUsers, before);
    RewriteUsers(fs, kUsers, UserLoop::kTestThenRead, Raise(c.changed), c.block);
    EXPECT_EQ(fs.Writes(kUsers), c.writes) << c.block << " " << c.changed.size();
    EXPECT_EQ(fs.Contents(kUsers), Raised(before, c.changed)) << c.block;
  }
}

// The BBS rewrites a caller's record while the caller is online: a record
// the job leaves alone keeps what the BBS wrote after the pass read it, also
// between two records the job changes.
TEST(RewriteUsersTest, RecordTheBbsWritesMeanwhileKeepsItsBytes) {
  const std::string before = UserFile(6);
  FakeFileSystem fs;
  fs.AddFile(kUsers, before);
  UserRecord online(reinterpret_cast<const uint8_t*>(before.data()) + 2 * kSize);
  online.SetCredits(5000);  // the caller of record 2 spends and earns
  const std::string bbs_record(reinterpret_cast<const char*>(online.bytes().data()), kSize);
  RewriteUsers(fs, kUsers, UserLoop::kTestThenRead, [&](UserRecord& user) {
    // The block has been read; the BBS writes record 2 before the write-back.
    if (user.Credits() == 3) {
      std::string now = fs.Contents(kUsers);
      fs.AddFile(kUsers, now.replace(2 * kSize, kSize, bbs_record));
    }
    if (user.Credits() == 1 || user.Credits() == 3) user.SetCredits(user.Credits() + 100);
  });
  std::string expected = Raised(before, {1, 3});
  expected.replace(2 * kSize, kSize, bbs_record);
  EXPECT_EQ(fs.Contents(kUsers), expected);
}

// A write of a run that fails is done again record by record from the
// run's start; the record whose write fails gets its old bytes back, the
// records before it keep their new ones, the pass ends with 101 and writes
// nothing more.  Records 2-6 and 8-9 change.
TEST(RewriteUsersTest, FailedRunKeepsTheRecordsBeforeTheFailingOne) {
  const std::set<int32_t> changed = {2, 3, 4, 5, 6, 8, 9};
  struct Case {
    const char* what;
    std::function<void(FakeFileSystem&)> fail;
    std::set<int32_t> kept;  // records that end with the change
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"limit inside record 4",
       [](FakeFileSystem& fs) { fs.LimitSize(kUsers, 4 * kSize + 100); },
       {2, 3},
       {Records(2, 5), Records(2, 1), Records(3, 1), Records(4, 1), Records(4, 1)}},
      {"limit at the run's start",
       [](FakeFileSystem& fs) { fs.LimitSize(kUsers, 2 * kSize); },
       {},
       {Records(2, 5), Records(2, 1), Records(2, 1)}},
      {"limit inside record 9, in the second run",
       [](FakeFileSystem& fs) { fs.LimitSize(kUsers, 9 * kSize + 5); },
       {2, 3, 4, 5, 6, 8},
       {Records(2, 5), Records(8, 2), Records(8, 1), Records(9, 1), Records(9, 1)}},
      {"every write fails",
       [](FakeFileSystem& fs) {
         fs.FailOn(kUsers, FakeFileSystem::Op::kWrite, kDiskWriteError, /*sticky=*/true);
       },
       {},
       {Records(2, 5), Records(2, 1), Records(2, 1)}},
      // The second try writes the run whole; the first failure still ends
      // the pass.
      {"one write fails",
       [](FakeFileSystem& fs) { fs.FailOn(kUsers, FakeFileSystem::Op::kWrite, kDiskWriteError); },
       {2, 3, 4, 5, 6},
       {Records(2, 5), Records(2, 1), Records(3, 1), Records(4, 1), Records(5, 1), Records(6, 1)}},
  };
  for (const Case& c : cases) {
    const std::string before = UserFile(11, "partial");
    FakeFileSystem fs;
    fs.AddFile(kUsers, before);
    c.fail(fs);
    int error = 0;
    try {
      RewriteUsers(fs, kUsers, UserLoop::kTestThenRead, Raise(changed));
    } catch (const RunError& e) {
      error = e.code();
    }
    EXPECT_EQ(error, kDiskWriteError) << c.what;
    EXPECT_EQ(fs.Writes(kUsers), c.writes) << c.what;
    EXPECT_EQ(fs.Contents(kUsers), Raised(before, c.kept)) << c.what;
  }
}

// A write that fails partway (the file may not hold bytes past `limit`,
// which cuts that write short) ends the pass with 101.  Every record before
// the one the limit falls in keeps the pass's change, that record and every
// one after it are as they were: none holds a mix, and nothing written whole
// is rolled back.
TEST(RewriteUsersTest, FailedWriteKeepsTheRecordsWrittenBeforeIt) {
  const int records = 120;
  const std::string before = UserFile(records);
  std::string after = before;
  for (int i = 1; i < records; ++i) {
    UserRecord user(reinterpret_cast<const uint8_t*>(before.data()) + i * kSize);
    user.SetName("CHANGED");
    user.SetCredits(-i);
    after.replace(i * kSize, kSize, reinterpret_cast<const char*>(user.bytes().data()), kSize);
  }
  for (uint64_t limit : {kSize * 10 + 7, kSize * 43, kSize * 60 + 1000, kSize * 119 + 1}) {
    FakeFileSystem fs;
    fs.AddFile(kUsers, before);
    fs.LimitSize(kUsers, limit);
    int error = 0;
    try {
      RewriteUsers(fs, kUsers, UserLoop::kReadThenTest, [](UserRecord& user) {
        user.SetCredits(-user.Credits());
        user.SetName("CHANGED");
      });
    } catch (const RunError& e) {
      error = e.code();
    }
    EXPECT_EQ(error, kDiskWriteError) << limit;
    const std::string now = fs.Contents(kUsers);
    ASSERT_EQ(now.size(), before.size()) << limit;
    const size_t failing = limit / kSize;
    EXPECT_EQ(now.substr(0, failing * kSize), after.substr(0, failing * kSize)) << limit;
    EXPECT_EQ(now.substr(failing * kSize), before.substr(failing * kSize)) << limit;
  }
}

}  // namespace
}  // namespace vestran
