/*
 * Checks the mid-1990s configuration record against bytes laid out by hand, then the codec
 * functions beneath it. RawRecord builds the file image, ReadFrom and ErrorReading pass it through
 * a fake file system, and the tests compare fields, whole records or error codes. Because the
 * offsets are written out here again, a wrong offset in the layout table shows up as a failure.
 */
#include "bbsdata/config_record.h"

#include <gtest/gtest.h>

#include "bbsdata/codec.h"
#include "system/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;

// Record bytes poked at their offsets, independent of the record's setters.
class RawRecord {
 public:
  // Starts as 9471 zeros, the same state as a default ConfigRecord, so that the two can be
  // compared byte for byte.
  RawRecord() : bytes_(ConfigRecord::kSize, '\0') {}
  RawRecord& Text(size_t offset, const std::string& text) {
    // The length has to fit in one byte, so texts of up to 255 characters can be stored this way.
    bytes_[offset] = static_cast<char>(text.size());
    bytes_.replace(offset + 1, text.size(), text);
    return *this;
  }
  // Writes no length byte. A plain literal ends at its first zero byte, so values that contain
  // zeros must be passed as std::string with an explicit length.
  RawRecord& Bytes(size_t offset, const std::string& bytes) {
    bytes_.replace(offset, bytes.size(), bytes);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

ConfigRecord ReadFrom(const std::string& file_bytes) {
  FakeFileSystem fs;
  fs.AddFile("C:\\RG\\RENEGADE.DAT", file_bytes);
  return ReadConfigRecord(fs, "C:\\RG\\");
}

// Gives 0 when the read succeeds; an exception other than RunError passes through and fails the
// test.
int ErrorReading(FakeFileSystem& fs, const std::string& directory) {
  try {
    ReadConfigRecord(fs, directory);
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

TEST(ConfigRecordTest, ReadsEveryFieldAtItsOffset) {
  RawRecord raw;
  raw.Text(0, "C:\\RG\\DATA\\")
      .Text(41, "C:\\RG\\TEXT\\")
      .Text(123, "C:\\RG\\LOGS\\")
      .Text(164, "C:\\RG\\MSGS\\")
      .Text(369, "|12The |14Board")
      .Bytes(6363, "\x34\x12")
      .Bytes(6365, "\x01\x02\x03\x04")
      .Bytes(6369, "\x77\x77\x77\x77")  // between the totals, not read
      .Bytes(6373, "\xFF\xFF\xFF\xFF")
      .Bytes(6377, std::string("\x00\x00\x00\x80", 4))
      .Bytes(6381, "\xFF\xFF\xFF\x7F");
  // Whatever follows a text in its field is not part of it.
  raw.Bytes(12, "garbage");
  ConfigRecord config = ReadFrom(raw.bytes());
  // The path has 11 characters in bytes 1 to 11, so the "garbage" written from byte 12 on must not
  // appear.
  EXPECT_EQ(config.DataPath(), "C:\\RG\\DATA\\");
  EXPECT_EQ(config.TextPath(), "C:\\RG\\TEXT\\");
  EXPECT_EQ(config.LogsPath(), "C:\\RG\\LOGS\\");
  EXPECT_EQ(config.MsgPath(), "C:\\RG\\MSGS\\");
  EXPECT_EQ(config.BbsName(), "|12The |14Board");
  EXPECT_EQ(config.TotalDaysActive(), 0x1234);
  // The bytes 01 02 03 04 start with the lowest, which gives 0x04030201; the 77s at 6369 would
  // show up if the field were read four bytes too far on.
  EXPECT_EQ(config.TotalCalls(), 0x04030201);
  EXPECT_EQ(config.TotalPosts(), -1);
  EXPECT_EQ(config.TotalDownloads(), INT32_MIN);
  EXPECT_EQ(config.TotalUploads(), INT32_MAX);
}

TEST(ConfigRecordTest, SettersWriteTheSameOffsets) {
  ConfigRecord config;
  config.SetDataPath("D\\");
  config.SetTextPath("T\\");
  config.SetLogsPath("L\\");
  config.SetMsgPath("M\\");
  config.SetBbsName("Board");
  config.SetTotalDaysActive(0x1234);
  config.SetTotalCalls(0x04030201);
  config.SetTotalPosts(-1);
  config.SetTotalDownloads(INT32_MIN);
  config.SetTotalUploads(INT32_MAX);
  RawRecord raw;
  raw.Text(0, "D\\")
      .Text(41, "T\\")
      .Text(123, "L\\")
      .Text(164, "M\\")
      .Text(369, "Board")
      .Bytes(6363, "\x34\x12")
      .Bytes(6365, "\x01\x02\x03\x04")
      .Bytes(6373, "\xFF\xFF\xFF\xFF")
      .Bytes(6377, std::string("\x00\x00\x00\x80", 4))
      .Bytes(6381, "\xFF\xFF\xFF\x7F");
  // Comparing all 9471 bytes also catches a setter that writes outside its field, for instance
  // into 6369 to 6372, which must stay zero.
  EXPECT_EQ(std::string(config.bytes().begin(), config.bytes().end()), raw.bytes());
}

TEST(ConfigRecordTest, LengthByteAboveTheCapacityIsReadWithinTheField) {
  struct Case {
    size_t offset;
    // A pointer to the getter lets one loop run the same check on each path field.
    std::string (ConfigRecord::*field)() const;
  };
  const Case cases[] = {
      {0, &ConfigRecord::DataPath},
      {41, &ConfigRecord::TextPath},
      {123, &ConfigRecord::LogsPath},
      {164, &ConfigRecord::MsgPath},
  };
  for (const Case& c : cases) {
    RawRecord raw;
    // The field's 40 characters, then the first bytes of the next field.
    raw.Bytes(c.offset, "\xE9" + std::string(40, 'x') + "NEXT");
    // The length byte 0xE9 claims 233 characters, but the field has room for 40; "NEXT" in the
    // result would mean that the read ran into the following field.
    EXPECT_EQ((ReadFrom(raw.bytes()).*c.field)(), std::string(40, 'x')) << c.offset;
  }
  // The name's length byte counts in full: 255 characters always lie inside
  // the record.
  RawRecord raw;
  // Here the length byte 0xFF equals the capacity of 255, so nothing is cut, and the "!" after it
  // must stay out.
  raw.Bytes(369, "\xFF" + std::string(255, 'n') + "!");
  EXPECT_EQ(ReadFrom(raw.bytes()).BbsName(), std::string(255, 'n'));
}

TEST(ConfigRecordTest, ReadsOnlyTheFirstRecord) {
  RawRecord first;
  first.Text(0, "FIRST\\");
  RawRecord second;
  second.Text(0, "SECOND\\");
  struct Case {
    const char* what;
    std::string bytes;
    int error;
  };
  // The limit lies at 9471 bytes: 9470 is a read error, while anything beyond the first record is
  // ignored.
  const Case cases[] = {
      {"exactly one record", first.bytes(), 0},
      {"one byte short", first.bytes().substr(0, ConfigRecord::kSize - 1), kDiskReadError},
      {"empty", "", kDiskReadError},
      {"one byte more", first.bytes() + "x", 0},
      {"two records", first.bytes() + second.bytes(), 0},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.AddFile("C:\\RG\\Renegade.dat", c.bytes);
    EXPECT_EQ(ErrorReading(fs, "C:\\RG\\"), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(ReadConfigRecord(fs, "C:\\RG\\").DataPath(), "FIRST\\") << c.what;
    }
  }
}

TEST(ConfigRecordTest, NameIsJoinedToTheDirectoryAsGiven) {
  FakeFileSystem fs;
  fs.AddFile("C:\\RG\\Renegade.dat", RawRecord().bytes());
  fs.AddFile("Renegade.dat", RawRecord().bytes());
  EXPECT_EQ(ErrorReading(fs, "C:\\RG\\"), 0);
  EXPECT_EQ(ErrorReading(fs, ""), 0);                    // the current directory
  EXPECT_EQ(ErrorReading(fs, "C:\\RG"), kFileNotFound);  // C:\RGRenegade.dat
  // The log of the fake shows the name that was really tried: no separator is added between
  // directory and file name.
  EXPECT_EQ(fs.opens().back(), "open C:\\RGRenegade.dat");
}

TEST(CodecTest, TextsAreCutToTheirCapacity) {
  uint8_t field[9];
  std::fill(std::begin(field), std::end(field), '#');
  PutText(field, 8, "08/14/1994");
  EXPECT_EQ(field[0], 8);
  // The ten characters are cut to the first eight, and the length byte says 8, not 10.
  EXPECT_EQ(GetText(field, 8), "08/14/19");
  PutText(field, 8, "ab");
  EXPECT_EQ(field[0], 2);
  EXPECT_EQ(GetText(field, 8), "ab");
  // The bytes after the text stay as they were.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 3), 6), "/14/19");
  field[0] = 200;
  // A length of 200 is limited to the capacity of 8, which brings back the six old characters
  // after "ab".
  EXPECT_EQ(GetText(field, 8), "ab/14/19");
  // With a capacity of 0 the result is empty whatever the length byte says.
  EXPECT_EQ(GetText(field, 0), "");
}

TEST(CodecTest, IntegersAreLittleEndianAndSigned) {
  uint8_t b[4];
  PutI32(b, -1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(GetI32(b), -1);
  EXPECT_EQ(GetU32(b), 0xFFFFFFFFu);
  // The 16-bit reads use only b[0] and b[1], both 0xFF: -1 when signed, 0xFFFF when not.
  EXPECT_EQ(GetI16(b), -1);
  EXPECT_EQ(GetU16(b), 0xFFFF);
  PutU32(b, 0x80000000u);
  // The highest bit alone is the smallest signed value, so this checks that the top byte carries
  // the sign.
  EXPECT_EQ(GetI32(b), INT32_MIN);
  PutU16(b, 0xBEEF);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(b[1], 0xBE);
  EXPECT_EQ(GetU16(b), 0xBEEF);
}

}  // namespace
}  // namespace vestran
