/*
 * Runs the reader over files built in a fake file system. UserFile names each record after its
 * number, so the names that ReadAll collects show which records were handed out and in what order.
 * The tests cover where reading starts and stops, the error codes at opening and past the end, the
 * number of reads, and a file that changes under an open reader.
 */
#include "bbsdata/user_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/record_writers.h"
#include "system/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;

constexpr char kUsers[] = "C:\\RG\\DATA\\Users.dat";

// Record 0 gets a name too, so a reader that failed to pass over it would show "User 0" in the
// list.
std::string UserFile(int records) {
  std::vector<UserRecord> users(static_cast<size_t>(records));
  for (int i = 0; i < records; ++i)
    users[static_cast<size_t>(i)].SetName("User " + std::to_string(i));
  return EncodeUserFile(users);
}

// The names ReadNext hands out until AtEnd.
std::vector<std::string> ReadAll(UserFileReader& reader) {
  // Tests for the end before each read, so a file with record 0 alone gives an empty list and no
  // error.
  std::vector<std::string> names;
  UserRecord user;
  while (!reader.AtEnd()) {
    reader.ReadNext(user);
    names.push_back(user.Name());
  }
  return names;
}

TEST(UserFileReaderTest, PassesOverRecordZeroAndIgnoresAPartialRecord) {
  struct Case {
    std::string bytes;
    std::vector<std::string> names;
  };
  // The 1566 extra bytes are one short of a 1567-byte record, the longest tail that must still be
  // ignored: the count stays 2 and only User 1 is listed.
  const Case cases[] = {
      {UserFile(5), {"User 1", "User 2", "User 3", "User 4"}},
      {UserFile(5) + std::string(100, 'x'), {"User 1", "User 2", "User 3", "User 4"}},
      {UserFile(2) + std::string(1566, 'x'), {"User 1"}},
      {UserFile(1), {}},
  };
  for (const Case& c : cases) {
    // Blocks of 1, 2 and 3 put refills at different records, while 64 takes each of these files in
    // one read; the names must not depend on it.
    for (size_t block : {1, 2, 3, 64}) {
      FakeFileSystem fs;
      fs.AddFile(kUsers, c.bytes);
      UserFileReader reader(fs, kUsers, block);
      EXPECT_EQ(reader.position(), 1u);
      EXPECT_EQ(ReadAll(reader), c.names) << c.bytes.size() << " bytes, blocks of " << block;
      EXPECT_EQ(reader.position(), reader.record_count());
      reader.Close();
    }
  }
}

TEST(UserFileReaderTest, ReadsPastTheLastRecordFail) {
  FakeFileSystem fs;
  // The seven extra bytes add no record. The count is 1 and the constructor has used record 0, so
  // the reader starts out at its end.
  fs.AddFile(kUsers, UserFile(1) + "partial");
  UserFileReader reader(fs, kUsers);
  EXPECT_TRUE(reader.AtEnd());
  UserRecord user;
  try {
    reader.ReadNext(user);
    FAIL() << "read past the end";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskReadError);
    EXPECT_EQ(e.where(), std::string("read ") + kUsers);
  }
}

TEST(UserFileReaderTest, OpeningNeedsRecordZero) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> setup;
    int code;
  };
  // The empty, short and 1124-byte files all hold fewer than 1567 bytes, so their count is 0 and
  // reading record 0 throws inside the constructor.
  const Case cases[] = {
      {"missing", [](FakeFileSystem& fs) { fs.AddDirectory("C:\\RG\\DATA\\"); }, kFileNotFound},
      {"empty", [](FakeFileSystem& fs) { fs.AddFile(kUsers, ""); }, kDiskReadError},
      {"one byte short", [](FakeFileSystem& fs) { fs.AddFile(kUsers, UserFile(1).substr(1)); },
       kDiskReadError},
      // A later BBS release writes two 562-byte records for a sysop alone.
      {"later release", [](FakeFileSystem& fs) { fs.AddFile(kUsers, std::string(1124, 'x')); },
       kDiskReadError},
      {"unreadable",
       [](FakeFileSystem& fs) {
         // The size promises three records here, so the error comes from the read itself and not
         // from the count.
         fs.AddFile(kUsers, UserFile(3));
         fs.FailOn(kUsers, FakeFileSystem::Op::kRead, kDiskReadError);
       },
       kDiskReadError},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    c.setup(fs);
    try {
      UserFileReader reader(fs, kUsers);
      ADD_FAILURE() << c.name << ": opened";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
    }
  }
}

TEST(UserFileReaderTest, ReadsInBlocks) {
  FakeFileSystem fs;
  fs.AddFile(kUsers, UserFile(1000));
  // The constructor's own read is the first of the 16 and brings in records 0 to 63; the last
  // block holds the remaining 40.
  UserFileReader reader(fs, kUsers, 64);
  std::vector<std::string> names = ReadAll(reader);
  ASSERT_EQ(names.size(), 999u);
  EXPECT_EQ(names.back(), "User 999");
  // 1000 records in blocks of 64: 16 reads, never one a record.
  EXPECT_EQ(fs.read_calls(), 16);
}

TEST(UserFileReaderTest, AFileThatShrinksFailsWhereItEnds) {
  FakeFileSystem fs;
  fs.AddFile(kUsers, UserFile(10));
  UserFileReader reader(fs, kUsers, 4);
  UserRecord user;
  // Opening loaded records 0 to 3, so these three calls are served from memory.
  for (int i = 1; i <= 3; ++i) reader.ReadNext(user);
  // The next block starts at record 4 and asks for four records but gets one, which is still
  // handed out. The count stays 10 from opening, so AtEnd is false, and the read of record 5 gets
  // nothing and throws.
  fs.AddFile(kUsers, UserFile(5));
  reader.ReadNext(user);
  EXPECT_EQ(user.Name(), "User 4");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_THROW(reader.ReadNext(user), RunError);
}

}  // namespace
}  // namespace vestran
