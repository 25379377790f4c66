/*
 * Builds user files record by record, runs the birthdays job on a fake BBS and compares the whole
 * bulletin with header, border, listed names, border and footer. Some records are patched byte by
 * byte to hold length bytes that do not agree with their fields. The context is loaded before the
 * job runs, and the month to match comes from the history record loaded then. Later tests cover
 * colours left by other bulletins, user files that cannot be read, and the number of reads a large
 * file takes.
 */
#include "bulletins/birthdays.h"

#include <gtest/gtest.h>

#include <functional>

#include "bbsdata/user_file.h"
#include "console/status_screen.h"
#include "system/error.h"
#include "tests/testing/bulletin_bytes.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::FakeFileSystem;
namespace bytes = testing::bulletin_bytes;

constexpr char kBulletinFile[] = "C:\\RG\\TEXT\\BULL1.ASC";
constexpr char kUsersFile[] = "C:\\RG\\DATA\\Users.dat";

// Together with one kBorder this is all the job writes before it opens the user file, and so all
// that is left when that file fails.
const std::string kHeader = "%CL\r\n" + bytes::kBanner + bytes::kRule +
                            bytes::Title(bytes::kBirthdaysTitle, "The Test Board") + bytes::kRule;
const std::string kBorder = "|01" + std::string(27, '\xC4') + "\r\n";
const std::string kFooter = bytes::Credit() + "%PA\r\n";

UserRecord User(const std::string& name, const std::string& birth_date) {
  UserRecord user;
  user.SetName(name);
  user.SetBirthDate(birth_date);
  return user;
}

// A user whose birth date field holds `month` at offsets 109 and 110 under
// a length byte of `length`.
UserRecord RawBirthDate(const std::string& name, uint8_t length, const std::string& month) {
  // The raw bytes go in after User() has set the date, so that SetBirthDate cannot overwrite them.
  UserRecord user = User(name, "");
  user.mutable_bytes()[108] = length;  // BirthDate's length byte
  user.mutable_bytes()[109] = static_cast<uint8_t>(month[0]);
  user.mutable_bytes()[110] = static_cast<uint8_t>(month[1]);
  return user;
}

// A user whose name field is full and whose length byte says 255; the bytes
// after the field are not letters.
UserRecord OverlongName(const std::string& name, const std::string& birth_date) {
  UserRecord user = User(name, birth_date);
  user.mutable_bytes()[0] = 255;           // Name's length byte; 36 characters follow
  // Fills offsets 37 to 107 and stops short of the birth date's length byte at 108, so the user
  // still matches the month. A reader that believed the 255 would bring '#' into the listed name.
  for (size_t i = 1 + 36; i < 108; ++i) {  // up to BirthDate
    user.mutable_bytes()[i] = '#';
  }
  return user;
}

// The bulletin file starts empty, so Bulletin() returns just what the job wrote.
struct Bbs : FakeBbs {
  explicit Bbs(const std::vector<UserRecord>& users) {
    fs.AddFile(kUsersFile, EncodeUserFile(users));
    fs.AddFile(kBulletinFile, "");
  }
  std::string Bulletin() const { return fs.Contents(kBulletinFile); }
};

// "Ann" gives "|04A|12n|15n" and "X" gives "|04X|12|15": all three colour codes stay even when no
// letter follows. The min() calls keep the start within the name, since substr throws when it lies
// past the end; for "X" the last start is 1, not 2.
std::string Listed(const std::string& name) {
  return "|04" + name.substr(0, 1) + "|12" + name.substr(std::min<size_t>(name.size(), 1), 1) +
         "|15" + name.substr(std::min<size_t>(name.size(), 2)) + "\r\n";
}

TEST(BirthdaysTest, ListsTheUsersBornThisMonthInFileOrder) {
  // The latest history date of the fake BBS is 08/14/94.
  struct Case {
    const char* name;
    // Each case needs at least one user after record 0, because the job reads a user before it
    // tests for the end.
    std::vector<UserRecord> users;  // record 0 first
    std::vector<std::string> listed;
  };
  // A match needs the characters "08" at the start of the date. "07/08/08" has them only as day
  // and year, "8/30/71" starts with "8/", and " 8" and "O8" differ in one character, while a date
  // of just "08" is enough.
  const Case cases[] = {
      {"the month decides, not the day",
       {User("", ""), User("Ann", "08/30/71"), User("Bob", "08/01/80"), User("Cy", "12/08/75")},
       {"Ann", "Bob"}},
      {"file order, not sorted",
       {User("", ""), User("Zed", "08/02/70"), User("Al", "07/08/08"), User("Amy", "08/01/90")},
       {"Zed", "Amy"}},
      {"record 0 never", {User("Nobody", "08/14/94"), User("Ann", "09/08/71")}, {}},
      {"no match: the borders meet", {User("", ""), User("Ann", "8/30/71")}, {}},
      {"the bytes at 109 and 110 whatever the length byte",
       {User("", ""), RawBirthDate("Len0", 0, "08"), RawBirthDate("Len1", 1, "08"),
        RawBirthDate("Len255", 255, "08"), RawBirthDate("Other", 8, "09")},
       {"Len0", "Len1", "Len255"}},
      {"exact characters only",
       {User("", ""), User("Space", " 8/01/70"), User("Letter", "O8/01/70"), User("E", "08")},
       {"E"}},
      {"one-letter and 36-letter names",
       {User("", ""), User("X", "08/01/70"), User(std::string(36, 'N'), "08/02/70")},
       {"X", std::string(36, 'N')}},
      {"a name's length byte above 36 reads the 36 characters of the field",
       {User("", ""), OverlongName(std::string(36, 'L'), "08/03/70")},
       {std::string(36, 'L')}},
  };
  for (const Case& c : cases) {
    Bbs bbs(c.users);
    RunContext ctx = bbs.LoadedContext();
    RunBirthdaysJob(ctx);
    std::string list;
    for (const std::string& name : c.listed) list += Listed(name);
    EXPECT_EQ(bbs.Bulletin(), kHeader + kBorder + list + kBorder + kFooter) << c.name;
  }
}

TEST(BirthdaysTest, TheMonthIsTheStoredDatesFirstTwoBytes) {
  // A history date whose length byte says 0 still holds its month.
  Bbs bbs({User("", ""), User("Ann", "08/30/71")});
  std::string history = EncodeHistoryFile({HistoryRecord{}});
  history[0] = 0;
  history[1] = '0';
  history[2] = '8';
  // Has to replace the file before LoadedContext() reads the latest history record.
  bbs.fs.AddFile("C:\\RG\\DATA\\History.Dat", history);
  RunContext ctx = bbs.LoadedContext();
  // The decoded date is empty, so a match can come only from the stored month bytes.
  ASSERT_EQ(ctx.latest_history.date, "");
  RunBirthdaysJob(ctx);
  EXPECT_EQ(bbs.Bulletin(), kHeader + kBorder + Listed("Ann") + kBorder + kFooter);
}

TEST(BirthdaysTest, UsesTheColoursOfEarlierBulletinsAndWritesNoLog) {
  Bbs bbs({User("", ""), User("Ann", "08/30/71")});
  RunContext ctx = bbs.LoadedContext();
  // Slots 6 to 8 colour the three parts of the credit line. The names keep their fixed |04, |12
  // and |15.
  ctx.colours[6] = "|07";
  ctx.colours[7] = "|08";
  ctx.colours[8] = "|09";
  RunBirthdaysJob(ctx);
  EXPECT_EQ(bbs.Bulletin(), kHeader + kBorder + Listed("Ann") + kBorder +
                                bytes::Credit("|07", "|08", "|09") + "%PA\r\n");
  EXPECT_EQ(bbs.Log(), "");
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowBirthdays), 0x8A);
}

TEST(BirthdaysTest, FailuresKeepWhatWasWritten) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> break_it;
    int code;
  };
  const Case cases[] = {
      // The loop reads a user before it tests for the end.
      {"only record 0",
       [](FakeFileSystem& fs) { fs.AddFile(kUsersFile, EncodeUserFile({User("", "08/01/70")})); },
       kDiskReadError},
      {"only record 0 and a partial one",
       [](FakeFileSystem& fs) {
         // 1566 bytes are one short of a record, so the first read of a user fails just as with
         // record 0 alone.
         fs.AddFile(kUsersFile, EncodeUserFile({User("", "")}) + std::string(1566, 'x'));
       },
       kDiskReadError},
      {"empty", [](FakeFileSystem& fs) { fs.AddFile(kUsersFile, ""); }, kDiskReadError},
      {"missing", [](FakeFileSystem& fs) { fs.RemoveFile(kUsersFile); }, kFileNotFound},
  };
  for (const Case& c : cases) {
    Bbs bbs({User("", ""), User("Ann", "08/30/71")});
    RunContext ctx = bbs.LoadedContext();
    // Breaks the file after the context is loaded, so that the error arises in the job itself.
    c.break_it(bbs.fs);
    try {
      RunBirthdaysJob(ctx);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
    }
    // The opening border stands without the closing one or a footer: the error leaves the job at
    // the user file, and nothing already written is taken back.
    EXPECT_EQ(bbs.Bulletin(), kHeader + kBorder) << c.name;
    EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowBirthdays), 0x8C) << c.name;
  }
}

TEST(BirthdaysTest, ReadsALargeUserFileInBlocks) {
  std::vector<UserRecord> users(5001, User("Someone", "01/01/70"));
  // The only August birthday lies deep in the file, so it is listed only if records stay aligned
  // across many blocks.
  users[4321] = User("Late", "08/31/99");
  Bbs bbs(users);
  RunContext ctx = bbs.LoadedContext();
  // Loading the context may read files too, so the count starts after it.
  int reads_before = bbs.fs.read_calls();
  RunBirthdaysJob(ctx);
  EXPECT_EQ(bbs.Bulletin(), kHeader + kBorder + Listed("Late") + kBorder + kFooter);
  // 5001 records of 1567 bytes (7.8 MB) in blocks: about 80 reads, where
  // reading a record at a time would take 5001.
  int blocks = (5001 + UserFileReader::kRecordsPerBlock - 1) / UserFileReader::kRecordsPerBlock;
  // The block count is rounded up for a partly filled last block. Equality also means that testing
  // for the end costs no read of its own.
  EXPECT_EQ(bbs.fs.read_calls() - reads_before, blocks);
}

}  // namespace
}  // namespace vestran
