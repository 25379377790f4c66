/*
 * Checks the reading of lines, bytes, records and whole files, and buffered appending, against
 * files held in memory. Tests that look at file contents or a full disk open their file through
 * FakeFileSystem; tests that look at how often the file is called wrap a Record in a CountingFile.
 * The Record is declared before the reader or buffer that uses it, so its bytes and counts can
 * still be checked once an AppendBuffer is done with the file.
 */
#include "filesystem/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "system/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using testing::FakeFileSystem;

// A file in memory that counts the calls made on it.  Its bytes and counts
// live in a Record that outlasts the file, which AppendBuffer owns.
struct Record {
  std::string bytes;
  int reads = 0;
  int appends = 0;
  int closes = 0;
};

class CountingFile : public File {
 public:
  explicit CountingFile(Record& record) : r_(record) {}
  const std::string& name() const override { return name_; }
  uint64_t Size() override { return r_.bytes.size(); }
  size_t ReadAt(uint64_t pos, void* buf, size_t n) override {
    ++r_.reads;
    // Keeps the subtraction below from wrapping round, and string::copy from throwing, when a
    // reader asks past the end.
    if (pos >= r_.bytes.size()) return 0;
    size_t got = std::min<uint64_t>(n, r_.bytes.size() - pos);
    r_.bytes.copy(static_cast<char*>(buf), got, pos);
    return got;
  }
  // The readers and AppendBuffer must not write at a position. A call marks the test failed but
  // lets it run on.
  void WriteAt(uint64_t, const void*, size_t) override { ADD_FAILURE() << "WriteAt"; }
  void Append(const void* buf, size_t n) override {
    ++r_.appends;
    r_.bytes.append(static_cast<const char*>(buf), n);
  }
  void Close() override { ++r_.closes; }

 private:
  Record& r_;
  std::string name_ = "COUNTED";
};

std::vector<std::string> ReadLines(const std::string& bytes,
                                   size_t capacity = LineReader::kDefaultCapacity) {
  FakeFileSystem fs;
  fs.AddFile("t.txt", bytes);
  std::unique_ptr<File> file = fs.Open("t.txt", OpenMode::kRead);
  LineReader reader(*file, capacity);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  // The loop stopped at a first false. A second call must say the same and leave `line` empty, not
  // holding the last line read.
  EXPECT_FALSE(reader.Next(line));
  EXPECT_EQ(line, "");
  return lines;
}

TEST(LineReaderTest, SplitsLinesAsTheBbsToolsDo) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line end closes a line and opens none, so "two\r\n" adds no empty line after it. Only CR
  // followed by LF counts as one end: "\n\r" is two ends, and "\r\r\n" is a lone CR and then a
  // pair. The text with a zero byte needs its length given, since a plain literal would stop at
  // the zero.
  const Case cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},  // no final line end
      {"\r\n\r\nthree\r\n\r\n", {"", "", "three", ""}},
      {"\n\r", {"", ""}},
      {"\r\r\n", {"", ""}},
      {"one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},  // 0x1A ends the file
      {"one\r\n\x1A\r\nthree", {"one"}},
      {"one\r\x1Atwo", {"one"}},
      {"\x1A", {}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"|15\xFE \xE1\r\n", {"|15\xFE \xE1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST(LineReaderTest, CutsLinesToTheCapacityAndReadsPastTheRest) {
  struct Case {
    size_t capacity;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The capacity counts text only, not the line end, so "abc\r\n" fits in 3. A line cut to nothing
  // is still a line: capacity 0 gives three empty ones for "ab\r\n\r\nc". The literals are split
  // after \x1A because "ef" would otherwise be read as more hex digits.
  const Case cases[] = {
      {3, "abcdef\r\nxy\r\n", {"abc", "xy"}},
      {3, "abc\r\nd", {"abc", "d"}},  // exactly the capacity
      {3, "abcd", {"abc"}},
      {3, "abcd\rX", {"abc", "X"}},
      {3, "abcd\r\r\n", {"abc", ""}},
      {3, "abcdef\n\nxyz", {"abc", "", "xyz"}},
      // 0x1A in the rest of a cut line still ends the file.
      {3,
       "abcd\x1A"
       "ef\r\ng",
       {"abc"}},
      {3,
       "abcd\r\x1A"
       "ef",
       {"abc"}},
      {0, "ab\r\n\r\nc", {"", "", ""}},
      {255,
       std::string(300, 'c') + "\r\n" + std::string(255, 'd'),
       {std::string(255, 'c'), std::string(255, 'd')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes, c.capacity), c.lines)
        << c.capacity << " " << ::testing::PrintToString(c.bytes);
  }
}

// Every file of up to seven bytes from the bytes that matter, split at
// every small capacity, against a plain split cut afterwards.
TEST(LineReaderTest, CutLinesAreTheWholeLinesCut) {
  // An array rather than a string literal, which would add its closing zero to the loop below.
  const char alphabet[] = {'a', '\r', '\n', '\x1A'};
  auto plain = [](const std::string& b, size_t capacity) {
    std::vector<std::string> lines;
    // Without a 0x1A, find gives npos and min turns that into the file's size.
    size_t end = std::min(b.find('\x1A'), b.size());
    for (size_t i = 0; i < end;) {
      size_t stop = std::min(b.find_first_of("\r\n", i), end);
      lines.push_back(b.substr(i, std::min(stop - i, capacity)));
      // `stop` may be the file's size, which compare accepts and finds unequal; `i` then passes
      // `end` and the loop stops. For "a\r\n\n", `i` goes 0, 3, 4 and the lines are "a" and "".
      i = stop + (b.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
  };
  std::vector<std::string> files = {""};
  // Each round extends the files of the previous length, those from `begin` to `end`, by one byte:
  // 1, 4, 16 and so on up to 16384, or 21845 files in all. Indexes are used because push_back may
  // move the strings.
  for (size_t begin = 0, length = 1; length <= 7; ++length) {
    size_t end = files.size();
    for (size_t i = begin; i < end; ++i) {
      for (char c : alphabet) files.push_back(files[i] + c);
    }
    begin = end;
  }
  for (const std::string& file : files) {
    for (size_t capacity = 0; capacity <= 3; ++capacity) {
      ASSERT_EQ(ReadLines(file, capacity), plain(file, capacity))
          << capacity << " " << ::testing::PrintToString(file);
    }
  }
}

TEST(LineReaderTest, ReadsNoFurtherThanTheLinesAskedFor) {
  // A first line longer than many blocks, then a short one.
  Record record{std::string(10 * ByteReader::kBlockSize, 'x') + "\r\nsecond\r\n" +
                std::string(4 * ByteReader::kBlockSize, '\0')};
  CountingFile file(record);
  LineReader lines(file, 20);
  std::string line;
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, std::string(20, 'x'));
  EXPECT_EQ(record.reads, 1);  // the rest of the line is not read yet
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, "second");
  // The first call read block 1. Blocks 2 to 10 hold the rest of the x's, and block 11 starts with
  // the line end and "second". The four blocks of zeros behind would raise the count if the reader
  // ran ahead.
  EXPECT_EQ(record.reads, 11);  // read past block by block; nothing after "second"'s block
}

TEST(ByteReaderTest, ReadsAcrossBlockBoundariesInBlocks) {
  for (size_t size : {0, 1, 2, 3, 4, 5, 6, 7, 10}) {
    Record file;
    for (size_t i = 0; i < size; ++i) file.bytes += static_cast<char>('a' + i);
    CountingFile counted(file);
    ByteReader reader(counted, 0, 3);
    std::string got;
    uint8_t byte;
    while (reader.Next(byte)) got += static_cast<char>(byte);
    EXPECT_EQ(got, file.bytes) << size;
    // One read per block of three, and one that finds the end.
    EXPECT_EQ(file.reads, static_cast<int>((size + 2) / 3 + 1)) << size;
    EXPECT_FALSE(reader.Next(byte));
  }
}

TEST(ByteReaderTest, StartsAtAPositionAndFailsPastTheEnd) {
  Record record{"0123456789"};
  CountingFile file(record);
  ByteReader reader(file, 7, 2);
  EXPECT_EQ(reader.NextOrFail(), '7');
  EXPECT_EQ(reader.NextOrFail(), '8');
  EXPECT_EQ(reader.NextOrFail(), '9');
  try {
    reader.NextOrFail();
    ADD_FAILURE() << "no error past the end";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskReadError);
    // The name comes from the file's own name(), so the error tells which file ran out.
    EXPECT_EQ(e.where(), "read COUNTED");
  }
}

TEST(ReadRecordTest, ShortRecordIsAReadPastTheEnd) {
  Record record{std::string(25, 'r')};
  CountingFile file(record);
  uint8_t out[10];
  ReadRecord(file, 1, 10, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), std::string(10, 'r'));
  try {
    // Records count from zero: record 1 is bytes 10 to 19, while record 2 would need 20 to 29 and
    // only five are left.
    ReadRecord(file, 2, 10, out);
    ADD_FAILURE() << "no error for a short record";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskReadError);
  }
}

TEST(ReadWholeFileTest, ReadsFilesLargerThanOneBlock) {
  Record record;
  // The pattern repeats every 251 bytes, out of step with blocks of a power of two, so a block
  // skipped or read twice changes the result.
  for (int i = 0; i < 200000; ++i) record.bytes += static_cast<char>(i % 251);
  CountingFile file(record);
  EXPECT_EQ(ReadWholeFile(file), record.bytes);
  EXPECT_LE(record.reads, 5);
}

TEST(AppendBufferTest, WritesInBlocksNotOnceForEveryWrite) {
  Record file;
  std::string want;
  {
    AppendBuffer out(std::make_unique<CountingFile>(file));
    for (int i = 0; i < 1000; ++i) {
      out.WriteLine("line " + std::to_string(i));
      want += "line " + std::to_string(i) + "\r\n";
    }
    // The 9890 bytes written so far must all still be in the buffer.
    EXPECT_EQ(file.appends, 0);
    out.Close();
    EXPECT_EQ(file.appends, 1);
    EXPECT_EQ(file.closes, 1);
    EXPECT_EQ(file.bytes, want);
  }

  // Output larger than the buffer goes out in a few large pieces.
  Record big;
  AppendBuffer out(std::make_unique<CountingFile>(big));
  const std::string piece(100, 'b');
  for (size_t i = 0; i < 3 * AppendBuffer::kFlushSize / piece.size(); ++i) out.Write(piece);
  out.Close();
  // Dividing first drops a remainder, so the total may fall up to 99 bytes short of three buffers.
  EXPECT_EQ(big.bytes.size(), 3 * AppendBuffer::kFlushSize / piece.size() * piece.size());
  EXPECT_LE(big.appends, 4);
}

TEST(AppendBufferTest, LeavesWhatWasWrittenWhenAnErrorUnwindsIt) {
  FakeFileSystem fs;
  fs.AddFile("Sysop.log", "earlier\r\n");
  try {
    AppendBuffer log(fs.Open("Sysop.log", OpenMode::kAppend));
    log.WriteLine("first");
    log.Write("sec");
    // Leaves the block without Close, so the destructor has to write out both the line and the
    // unfinished "sec".
    throw RunError(kDiskReadError, "read elsewhere");
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskReadError);
  }
  EXPECT_EQ(fs.Contents("Sysop.log"), "earlier\r\nfirst\r\nsec");
}

TEST(AppendBufferTest, ASecondFailureWhileUnwindingKeepsTheFirst) {
  FakeFileSystem fs;
  fs.AddFile("Sysop.log", "");
  fs.LimitSize("Sysop.log", 4);
  try {
    AppendBuffer log(fs.Open("Sysop.log", OpenMode::kAppend));
    log.WriteLine("first");
    // The destructor now tries to write 7 bytes where 4 fit. An error escaping it during unwinding
    // would end the program.
    throw RunError(kFileNotFound, "open other");
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
  }
  EXPECT_EQ(fs.Contents("Sysop.log"), "firs");
}

TEST(AppendBufferTest, CloseReportsAFailedWrite) {
  FakeFileSystem fs;
  fs.AddFile("Sysop.log", "");
  fs.LimitSize("Sysop.log", 4);
  AppendBuffer log(fs.Open("Sysop.log", OpenMode::kAppend));
  // Stands outside the try, so the line may only be buffered here; the error has to come from
  // Close.
  log.WriteLine("first");
  try {
    log.Close();
    ADD_FAILURE() << "no error from a full disk";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskWriteError);
  }
  EXPECT_EQ(fs.Contents("Sysop.log"), "firs");
}

}  // namespace
}  // namespace vestran
