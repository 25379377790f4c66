// The readers on the files of real 1.x boards (tests/data/README.md): a
// 1.25 board of 2021 and the general record of a board of 2010, read in the
// 1.x layout and compared with the values the BBS itself shows for them.
// The files are found through the real file system, with the names spelled
// as the tool spells them and the files named in upper case on disk.
#include <gtest/gtest.h>

#include "bbsdata/bbs_release.h"
#include "bbsdata/history_record.h"
#include "bbsdata/user_file.h"
#include "filesystem/posix_file_system.h"

namespace vestran {
namespace {

class RealBbsFilesTest : public ::testing::Test {
 protected:
  RealBbsFilesTest() { env_.Set("VESTRAN_DRIVE_R", VESTRAN_SOURCE_DIR "/tests/data"); }

  MapEnvironment env_;
  PosixFileSystem fs_{env_};
};

TEST_F(RealBbsFilesTest, GeneralRecordsReadAs1x) {
  struct Case {
    const char* directory;
    const char* version;
    const char *data, *text, *logs, *msgs, *name;
    uint16_t days;
    int32_t calls, posts, downloads, uploads;
  };
  const Case cases[] = {
      {"R:\\", "1.25/DOS", "C:\\RENEGADE\\DATA\\", "C:\\RENEGADE\\MISC\\", "C:\\RENEGADE\\LOGS\\",
       "C:\\RENEGADE\\MSGS\\", "A Renegade BBS", 1, 0, 0, 0, 0},
      {"R:\\rg119-2010\\", "1.XX", "F:\\RG\\DATA\\", "F:\\RG\\MISC\\", "F:\\RG\\LOGS\\",
       "F:\\RG\\MSGS\\", "The Renegade BBS", 24, 0, 2, 14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const ReleaseFinding found = FindRelease(fs_, c.directory);
    ASSERT_EQ(found.release, &k1xRelease);
    EXPECT_TRUE(found.rewritable);
    EXPECT_EQ(found.size, 11392u);
    EXPECT_EQ(found.version, c.version);
    const ConfigRecord config = ReadConfigRecord(fs_, c.directory, found.release->config);
    EXPECT_EQ(config.DataPath(), c.data);
    EXPECT_EQ(config.TextPath(), c.text);
    EXPECT_EQ(config.LogsPath(), c.logs);
    EXPECT_EQ(config.MsgPath(), c.msgs);
    EXPECT_EQ(config.BbsName(), c.name);
    EXPECT_EQ(config.TotalDaysActive(), c.days);
    EXPECT_EQ(config.TotalCalls(), c.calls);
    EXPECT_EQ(config.TotalPosts(), c.posts);
    EXPECT_EQ(config.TotalDownloads(), c.downloads);
    EXPECT_EQ(config.TotalUploads(), c.uploads);
  }
}

TEST_F(RealBbsFilesTest, HistoryGivesItsLastDay) {
  const HistoryRecord latest = LoadLatestHistory(fs_, "R:\\", k1xRelease.history);
  EXPECT_EQ(latest.date, "10/25/21");
  EXPECT_EQ(latest.stored_month, "10");
  EXPECT_EQ(latest.calls, 0);
  EXPECT_EQ(latest.active_minutes, 0);
}

TEST_F(RealBbsFilesTest, UsersAreTheTemplateAndTheSysop) {
  UserFileReader reader(fs_, "R:\\Users.dat", k1xRelease.user);
  EXPECT_EQ(reader.record_count(), 2u);
  UserRecord sysop(k1xRelease.user);
  reader.ReadNext(sysop);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(sysop.Name(), "RENEGADE SYSOP");
  EXPECT_EQ(sysop.LevelName(), "Renegade BBS");
  EXPECT_EQ(sysop.SecurityLevel(), 255);
  EXPECT_EQ(sysop.Credits(), 0);
  EXPECT_EQ(sysop.MessageCount(), 0);
  EXPECT_EQ(sysop.BonusMinutes(), 60);
  EXPECT_EQ(sysop.BirthMonth(), "01");  // 01-01-70
  EXPECT_FALSE(sysop.Deleted());
}

}  // namespace
}  // namespace vestran
