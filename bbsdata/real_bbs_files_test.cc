// The readers on files written by a later Renegade release, whose records
// are laid out differently (tests/data/README.md): each read gives
// values within their fields or the documented error, never a crash.  The
// files are found through the real file system, with the names spelled as
// the tool spells them and the files named in upper case on disk.
#include <gtest/gtest.h>

#include "bbsdata/config_record.h"
#include "bbsdata/history_record.h"
#include "bbsdata/user_record.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/posix_file_system.h"

namespace vestran {
namespace {

class RealBbsFilesTest : public ::testing::Test {
 protected:
  RealBbsFilesTest() { env_.Set("VESTRAN_DRIVE_R", VESTRAN_SOURCE_DIR "/tests/data"); }

  std::string Bytes(const std::string& name) {
    std::unique_ptr<File> file = fs_.Open(name, OpenMode::kRead);
    return ReadWholeFile(*file);
  }

  MapEnvironment env_;
  PosixFileSystem fs_{env_};
};

TEST_F(RealBbsFilesTest, ConfigurationReadsWithinItsFields) {
  const std::string raw = Bytes("R:\\Renegade.dat");
  ASSERT_EQ(raw.size(), 11392u);
  ConfigRecord config = ReadConfigRecord(fs_, "R:\\");
  EXPECT_EQ(config.DataPath(), "1");
  // Length bytes of 233, 118 and 87 in fields of 40 characters.
  ASSERT_EQ(static_cast<uint8_t>(raw[41]), 233);
  EXPECT_EQ(config.TextPath(), raw.substr(42, 40));
  EXPECT_EQ(config.LogsPath(), raw.substr(124, 40));
  EXPECT_EQ(config.MsgPath(), raw.substr(165, 40));
  EXPECT_EQ(config.BbsName(), raw.substr(370, static_cast<uint8_t>(raw[369])));
  EXPECT_EQ(config.TotalDaysActive(), 768);
  EXPECT_EQ(config.TotalCalls(), 50331648);
  EXPECT_EQ(config.TotalPosts(), 50331648);
  EXPECT_EQ(config.TotalDownloads(), 50331648);
  EXPECT_EQ(config.TotalUploads(), 50331648);
}

TEST_F(RealBbsFilesTest, HistoryGivesItsLastWholeRecord) {
  const std::string raw = Bytes("R:\\History.Dat");
  ASSERT_EQ(raw.size(), 26 * HistoryRecord::kSize + 18);
  HistoryRecord latest = LoadLatestHistory(fs_, "R:\\");
  EXPECT_EQ(latest.date, "");
  HistoryRecord decoded =
      HistoryRecord::Decode(reinterpret_cast<const uint8_t*>(raw.data()) + 25 * 45);
  EXPECT_EQ(latest.active_minutes, decoded.active_minutes);
  EXPECT_EQ(latest.calls, decoded.calls);
  EXPECT_EQ(latest.download_kbytes, decoded.download_kbytes);
  EXPECT_EQ(ActivityBar(latest.active_minutes).size(),
            std::min<size_t>(latest.active_minutes / 50 + 1, 255));
}

TEST_F(RealBbsFilesTest, UserFileHoldsNoWholeRecord) {
  std::unique_ptr<File> file = fs_.Open("R:\\Users.dat", OpenMode::kRead);
  ASSERT_EQ(file->Size(), 1124u);
  std::array<uint8_t, UserRecord::kSize> bytes;
  for (uint64_t index : {0, 1}) {
    try {
      ReadRecord(*file, index, bytes.size(), bytes.data());
      ADD_FAILURE() << "record " << index << " read";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), kDiskReadError);
      EXPECT_EQ(e.where(), "read R:\\Users.dat");
    }
  }
}

}  // namespace
}  // namespace vestran
