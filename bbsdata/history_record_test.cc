/*
 * Checks the decoding and encoding of history records, the choice of the latest one and the
 * activity figures. Days makes records whose values follow from their index, so the calls of a
 * loaded record tell which one it was. The field offsets are checked against bytes written by
 * hand, so a mistake shared by encoder and decoder would still show.
 */
#include "bbsdata/history_record.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "fixtures/record_writers.h"
#include "system/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;

constexpr char kHistory[] = "C:\\RG\\DATA\\History.Dat";

// Record i has i + 1 calls and -i download kilobytes. The day runs from 10 to 29, which keeps the
// date at the eight characters its field holds. The casts keep the counters within 16 bits:
// minutes wrap from i = 9363, where 65541 becomes 5.
std::vector<HistoryRecord> Days(int count) {
  std::vector<HistoryRecord> days(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    HistoryRecord& d = days[static_cast<size_t>(i)];
    d.date = "08/" + std::to_string(10 + i % 20) + "/94";
    d.active_minutes = static_cast<uint16_t>(i * 7);
    d.calls = static_cast<uint16_t>(i + 1);
    d.download_kbytes = -i;
  }
  return days;
}

// Gives 0 when the load succeeds; an exception other than RunError passes through and fails the
// test.
int ErrorLoading(FakeFileSystem& fs) {
  try {
    LoadLatestHistory(fs, "C:\\RG\\DATA\\");
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

TEST(HistoryRecordTest, DecodesEveryFieldAtItsOffset) {
  std::string raw(HistoryRecord::kSize, '\0');
  // The length byte stands in a literal of its own because a hex escape takes in every hex digit
  // after it, here the 08 of the month.
  raw.replace(0, 9,
              "\x08"
              "08/14/94");
  raw.replace(9, 10, "XXXXXXXXXX");  // not read
  const char* words = "\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08\x00\xFF\xFF";
  // The explicit length is needed: the words contain zero bytes, at which a plain C string would
  // end. The last word, FF FF, shows that 16-bit counters are read unsigned.
  raw.replace(19, 18, words, 18);
  raw.replace(37, 8, "\xFE\xFF\xFF\xFF\x00\x01\x00\x00", 8);
  HistoryRecord r = HistoryRecord::Decode(reinterpret_cast<const uint8_t*>(raw.data()));
  EXPECT_EQ(r.date, "08/14/94");
  EXPECT_EQ(r.active_minutes, 1);
  EXPECT_EQ(r.calls, 2);
  EXPECT_EQ(r.new_users, 3);
  EXPECT_EQ(r.public_posts, 4);
  EXPECT_EQ(r.private_mail, 5);
  EXPECT_EQ(r.feedback, 6);
  EXPECT_EQ(r.errors, 7);
  EXPECT_EQ(r.uploads, 8);
  EXPECT_EQ(r.downloads, 65535);
  EXPECT_EQ(r.upload_kbytes, -2);
  EXPECT_EQ(r.download_kbytes, 256);

  // Encoding gives the same bytes back and leaves the unread ones alone.
  std::string again = raw;
  // Blanking the date makes the comparison prove that EncodeTo writes both its length byte and its
  // characters.
  again.replace(0, 9, std::string(9, '\0'));
  r.EncodeTo(reinterpret_cast<uint8_t*>(again.data()));
  EXPECT_EQ(again, raw);
}

TEST(LoadLatestHistoryTest, TheLastWholeRecordIsTheLatestDay) {
  const std::string three = EncodeHistoryFile(Days(3));
  FakeFileSystem fs;
  fs.AddFile(kHistory, three);
  HistoryRecord latest = LoadLatestHistory(fs, "C:\\RG\\DATA\\");
  EXPECT_EQ(latest.date, "08/12/94");
  EXPECT_EQ(latest.calls, 3);
  EXPECT_EQ(latest.download_kbytes, -2);

  // Cut at every length: the result is the one a read of every record to
  // the end gives, a partial record at the end ignored, no whole record a
  // read past the end.
  for (size_t size = 0; size <= three.size(); ++size) {
    FakeFileSystem cut;
    cut.AddFile(kHistory, three.substr(0, size));
    // 89 bytes hold one whole record of 45 and 90 hold two. As record i has i + 1 calls, this
    // count is also the number of calls expected.
    size_t whole = size / HistoryRecord::kSize;
    if (whole == 0) {
      EXPECT_EQ(ErrorLoading(cut), kDiskReadError) << size;
    } else {
      EXPECT_EQ(LoadLatestHistory(cut, "C:\\RG\\DATA\\").calls, whole) << size;
    }
  }
}

TEST(LoadLatestHistoryTest, MissingFileIsFileNotFound) {
  FakeFileSystem fs;
  fs.AddDirectory("C:\\RG\\DATA\\");
  EXPECT_EQ(ErrorLoading(fs), kFileNotFound);
  EXPECT_EQ(fs.opens(), std::vector<std::string>{"open C:\\RG\\DATA\\History.Dat"});
}

TEST(LoadLatestHistoryTest, ALongHistoryCostsOneRead) {
  FakeFileSystem fs;
  fs.AddFile(kHistory, EncodeHistoryFile(Days(20000)) + "partial");
  HistoryRecord latest = LoadLatestHistory(fs, "C:\\RG\\DATA\\");
  EXPECT_EQ(latest.calls, 20000 % 65536);
  EXPECT_EQ(latest.download_kbytes, -19999);
  EXPECT_LE(fs.read_calls(), 2);
}

TEST(ActivityTest, PercentAndBarForTheDaysMinutes) {
  struct Case {
    uint16_t minutes;
    const char* percent;  // as the statistics bulletin prints it, "%5.1f"
    size_t blocks;
  };
  // 49 and 50 lie on either side of a step of the bar, 254 * 50 just reaches 255 blocks, and 65535
  // would give 1311 without the cap.
  const Case cases[] = {
      {0, "  0.0", 1},          {49, "  3.4", 1},         {50, "  3.5", 2},
      {360, " 25.0", 8},        {1440, "100.0", 29},      {2000, "138.9", 41},
      {253 * 50, "878.5", 254}, {254 * 50, "881.9", 255}, {65535, "4551.0", 255},
  };
  for (const Case& c : cases) {
    char text[32];
    std::snprintf(text, sizeof text, "%5.1f", ActivityPercent(c.minutes));
    EXPECT_STREQ(text, c.percent) << c.minutes;
    EXPECT_EQ(ActivityBar(c.minutes), std::string(c.blocks, '\xFE')) << c.minutes;
  }
  EXPECT_DOUBLE_EQ(ActivityPercent(360), 25.0);
  EXPECT_DOUBLE_EQ(ActivityPercent(1440), 100.0);
}

}  // namespace
}  // namespace vestran
