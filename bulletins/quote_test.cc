#include "bulletins/quote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "console/status_screen.h"
#include "system/error.h"
#include "tests/testing/bulletin_bytes.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

namespace bytes = testing::bulletin_bytes;

using namespace std::string_literals;

using testing::FakeBbs;

const std::string kBulletin = std::string(testing::kTextDir) + "BULL1.ASC";
const std::string kQuoteLogLine = "\xFE Random Quote Generated!\r\n";

// Padding that holds no "~", to put an entry file's end past its margin.
std::string Filler(size_t n) { return std::string(n, '.'); }

TEST(PickEntryTest, CopiesTheEntryAfterTheFirstTildeAtOrAfterThePosition) {
  struct Case {
    std::string file;
    uint64_t position;
    std::string entry;
  };
  const Case cases[] = {
      {"~A~B~", 0, "A"},
      // A position on a "~" uses that "~".
      {"~A~B~", 2, "B"},
      // Inside an entry: the next one.
      {"~Alpha~B~", 3, "B"},
      // Text before the first "~" is never shown.
      {"heading~X~", 0, "X"},
      // Line ends belong to the entry.
      {"~two\r\nlines~", 0, "two\r\nlines"},
      {"~~next~", 0, ""},
      // Bytes of every value pass unchanged.
      {"~\xFE\x1A\x00\xE1~"s, 0, "\xFE\x1A\x00\xE1"s},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    fs.AddFile("Vestran.Dat", c.file);
    std::unique_ptr<File> file = fs.Open("Vestran.Dat", OpenMode::kRead);
    std::string out = "|15";
    PickEntry(*file, c.position, out);
    EXPECT_EQ(out, "|15" + c.entry) << c.file << " at " << c.position;
  }
}

TEST(PickEntryTest, AFileEndingBeforeTheClosingTildeIsAReadError) {
  struct Case {
    std::string file;
    uint64_t position;
    std::string copied;  // what reached the output before the error
  };
  const Case cases[] = {
      {"", 0, ""},      {"no separator at all", 0, ""},           {"~A~B~", 3, ""},
      {"~A~B~", 5, ""}, {"~unclosed entry", 0, "unclosed entry"}, {"~A~B", 1, "B"},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    fs.AddFile("Vestran.qts", c.file);
    std::unique_ptr<File> file = fs.Open("Vestran.qts", OpenMode::kRead);
    std::string out;
    try {
      PickEntry(*file, c.position, out);
      ADD_FAILURE() << c.file << ": no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), kDiskReadError) << c.file;
      EXPECT_EQ(e.where(), "read Vestran.qts");
    }
    EXPECT_EQ(out, c.copied) << c.file;
  }
}

TEST(PickEntryTest, ReadsOnlyAsFarAsTheEntryGoesInBlocks) {
  // Eight megabytes of short entries; the one picked lies in the middle.
  const std::string thought = "a short thought of some forty bytes.....";
  std::string file;
  while (file.size() < 8 * 1024 * 1024) file += "~" + thought;
  const std::string long_entry(100000, 'x');
  const uint64_t long_at = file.size();
  file += "~" + long_entry + "~" + Filler(100);

  struct Case {
    uint64_t position;
    size_t entry_size;
    int most_reads;
  };
  const Case cases[] = {
      {file.size() / 2, thought.size(), 1},
      {0, thought.size(), 1},
      // A long entry takes one read per block it spans, never one per byte.
      {long_at, long_entry.size(), 26},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    fs.AddFile("Vestran.Dat", file);
    std::unique_ptr<File> handle = fs.Open("Vestran.Dat", OpenMode::kRead);
    int reads_before = fs.read_calls();
    std::string out;
    PickEntry(*handle, c.position, out);
    EXPECT_EQ(out.size(), c.entry_size) << c.position;
    EXPECT_LE(fs.read_calls() - reads_before, c.most_reads) << c.position;
  }
}

TEST(PickEntryTest, HandsALongEntryOnInSmallPieces) {
  const std::string entry(50000, 'e');
  struct Case {
    std::string file;
    bool closed;
  };
  const Case cases[] = {{"~" + entry + "~after~", true}, {"~" + entry, false}};
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    fs.AddFile("Vestran.Dat", c.file);
    std::unique_ptr<File> file = fs.Open("Vestran.Dat", OpenMode::kRead);
    std::string copied;
    size_t largest = 0;
    auto write = [&](const std::string& piece) {
      copied += piece;
      largest = std::max(largest, piece.size());
    };
    bool failed = false;
    try {
      PickEntry(*file, 0, write);
    } catch (const RunError& e) {
      failed = e.code() == kDiskReadError;
    }
    EXPECT_EQ(failed, !c.closed);
    // All of it, the part before a missing "~" included, never held whole.
    EXPECT_EQ(copied, entry);
    EXPECT_LE(largest, 4096u);
  }
}

// Forty entries of ten bytes each ("~thoughtNN") and a closing "~": 401
// bytes, so with the margin of 310 the draw is below 91.  Entry k opens at
// byte 10 (k - 1): positions 0 to 90 reach entries 1 to 10, entry 1 only
// from position 0 and each other from the ten positions up to its "~".
std::string FortyThoughts() {
  std::string file;
  for (int k = 1; k <= 40; ++k)
    file += "~thought" + std::string(k < 10 ? "0" : "") + std::to_string(k);
  return file + "~";
}

TEST(DrawEntryPositionTest, EveryEntryBeforeTheMarginIsReachedAndNoOtherOne) {
  testing::FakeFileSystem fs;
  fs.AddFile("Vestran.Dat", FortyThoughts());
  std::unique_ptr<File> file = fs.Open("Vestran.Dat", OpenMode::kRead);
  std::map<std::string, int> picked;
  testing::FakeRandom random;
  for (uint64_t v = 0; v < 91; ++v) random.next.push_back(v);
  for (uint64_t v = 0; v < 91; ++v) {
    std::string entry;
    PickEntry(*file, DrawEntryPosition(random, *file, kThoughtMargin), entry);
    picked[entry]++;
  }
  EXPECT_EQ(random.bounds, std::vector<uint64_t>(91, 91));
  std::map<std::string, int> expected = {{"thought01", 1}};
  for (int k = 2; k <= 10; ++k)
    expected["thought" + std::string(k < 10 ? "0" : "") + std::to_string(k)] = 10;
  EXPECT_EQ(picked, expected);
}

TEST(DrawEntryPositionTest, TheClockSeededDrawReachesEveryEntry) {
  // The real generator, seeded from a clock that moves by a microsecond per
  // reading: the outcome is fixed, and every position below the bound, the
  // edge included, comes up within a bounded number of draws.
  testing::FakeClock clock;
  ClockSeededRandom random(clock);
  testing::FakeFileSystem fs;
  fs.AddFile("Vestran.Dat", FortyThoughts());
  std::unique_ptr<File> file = fs.Open("Vestran.Dat", OpenMode::kRead);
  std::map<uint64_t, int> positions;
  for (int i = 0; i < 5000; ++i) positions[DrawEntryPosition(random, *file, kThoughtMargin)]++;
  EXPECT_EQ(positions.size(), 91u);
  EXPECT_EQ(positions.begin()->first, 0u);
  EXPECT_EQ(positions.rbegin()->first, 90u);
}

TEST(DrawEntryPositionTest, TheEdgeOfTheMargin) {
  struct Case {
    uint64_t length;
    uint64_t margin;
    std::vector<uint64_t> bounds;  // the draws asked for
    int error;                     // 0: none
  };
  const Case cases[] = {
      {310, kThoughtMargin, {}, 0},
      {311, kThoughtMargin, {1}, 0},
      {312, kThoughtMargin, {2}, 0},
      {309, kThoughtMargin, {}, kDiskReadError},
      {0, kThoughtMargin, {}, kDiskReadError},
      {1551, kTaglineMargin, {}, 0},
      {1552, kTaglineMargin, {1}, 0},
      {1550, kTaglineMargin, {}, kDiskReadError},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    fs.AddFile("Vestran.Dat", std::string(c.length, '~'));
    std::unique_ptr<File> file = fs.Open("Vestran.Dat", OpenMode::kRead);
    testing::FakeRandom random;
    random.next = {1000};  // taken below the bound: the largest position there is
    try {
      uint64_t position = DrawEntryPosition(random, *file, c.margin);
      EXPECT_EQ(c.error, 0) << c.length;
      EXPECT_EQ(position, c.bounds.empty() ? 0 : 1000 % c.bounds[0]) << c.length;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.error) << c.length;
    }
    EXPECT_EQ(random.bounds, c.bounds) << c.length;
  }
}

// The bulletin of a run whose thought and tagline are given.
std::string QuoteBulletin(const std::string& thought, const std::string& tagline) {
  return "%CL\r\n" + bytes::kBanner + bytes::kRule +
         bytes::TitleFor("The Random thought for : ", "The Test Board") + bytes::kRule + "|15" +
         thought + " \r\n" + bytes::kRule +
         bytes::TitleFor("The Random Tagline for : ", "The Test Board") + bytes::kRule + "|15" +
         tagline + " \r\n" + bytes::kRule + bytes::Credit() + "%PA\r\n";
}

// The status of a job that ends the run: an error box's exit code or the
// run-time error's number; -1 when it returned.
int RunJob(RunContext& ctx) {
  try {
    RunQuoteJob(ctx);
  } catch (const ProgramExit& e) {
    return e.status();
  } catch (const RunError& e) {
    return e.code();
  }
  return -1;
}

// Thoughts: "~" at 0, 14, 30, 31 and 341 in 342 bytes, so positions 0 to
// 31 are drawn.  Taglines: "~" at 0, 8, 16 and 1567 in 1568 bytes,
// positions 0 to 16.  The last entry of each holds the margin.
class QuoteJobTest : public ::testing::Test {
 protected:
  QuoteJobTest() {
    bbs.fs.AddFile(kBulletin, "");
    bbs.fs.AddFile("VESTRAN.DAT", "~First thought~Second\r\nthought~~" + Filler(309) + "~");
    bbs.fs.AddFile("VESTRAN.QTS", "~Tag one~Tag two~" + Filler(1550) + "~");
  }

  FakeBbs bbs;
};

TEST_F(QuoteJobTest, WritesTheDrawnThoughtAndTagline) {
  struct Case {
    std::vector<uint64_t> draws;
    std::string thought;
    std::string tagline;
  };
  const Case cases[] = {
      {{0, 0}, "First thought", "Tag one"},
      {{1, 1}, "Second\r\nthought", "Tag two"},
      {{14, 8}, "Second\r\nthought", "Tag two"},
      // An empty entry: "|15" and the blank alone.
      {{30, 0}, "", "Tag one"},
      // The largest positions, just before the margins.
      {{31, 16}, Filler(309), Filler(1550)},
  };
  for (const Case& c : cases) {
    bbs.fs.AddFile(kBulletin, "");
    bbs.fs.AddFile(testing::kSysopLog, "");
    bbs.random.next = c.draws;
    bbs.random.bounds.clear();
    RunContext ctx = bbs.LoadedContext();
    EXPECT_EQ(RunJob(ctx), -1);
    EXPECT_EQ(bbs.fs.Contents(kBulletin), QuoteBulletin(c.thought, c.tagline)) << c.draws[0];
    EXPECT_EQ(bbs.random.bounds, (std::vector<uint64_t>{32, 17})) << c.draws[0];
    EXPECT_EQ(bbs.Log(), kQuoteLogLine);
  }
  EXPECT_EQ(bbs.console.screen().CharAt(11, kRowQuote), 0xFE);
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowQuote), 0x8A);
}

TEST_F(QuoteJobTest, TheCreditLineTakesTheColoursOfEarlierJobs) {
  RunContext ctx = bbs.LoadedContext();
  ctx.colours[6] = "|01";
  ctx.colours[7] = "|02";
  ctx.colours[8] = "|03";
  RunQuoteJob(ctx);
  std::string bulletin = bbs.fs.Contents(kBulletin);
  std::string end = bytes::kRule + bytes::Credit("|01", "|02", "|03") + "%PA\r\n";
  ASSERT_GE(bulletin.size(), end.size());
  EXPECT_EQ(bulletin.substr(bulletin.size() - end.size()), end);
}

// Without its thought file the job shows its box: jobs/missing_settings_test.cc.

TEST_F(QuoteJobTest, FailuresEndTheRunWithTheirErrorAndWhatWasWritten) {
  struct Case {
    const char* what;
    std::string thoughts;  // "" leaves the file as it is
    bool remove_taglines;
    std::string taglines;
    int code;
    std::string bulletin;
  };
  const std::string head = "%CL\r\n" + bytes::kBanner + bytes::kRule +
                           bytes::TitleFor("The Random thought for : ", "The Test Board") +
                           bytes::kRule;
  const Case cases[] = {
      {"tagline file missing", "", true, "", kFileNotFound, "%CL\r\n"},
      {"thought file shorter than its margin", Filler(309), false, "", kDiskReadError, ""},
      {"tagline file shorter than its margin", "", false, Filler(1550), kDiskReadError, "%CL\r\n"},
      {"thought without its closing tilde", "~unclosed" + Filler(310), false, "", kDiskReadError,
       head + "|15unclosed" + Filler(310)},
  };
  for (const Case& c : cases) {
    FakeBbs fresh;
    fresh.fs.AddFile(kBulletin, "");
    fresh.fs.AddFile("Vestran.Dat", c.thoughts.empty() ? "~T~" + Filler(307) + "~" : c.thoughts);
    if (!c.remove_taglines) {
      fresh.fs.AddFile("Vestran.qts", c.taglines.empty() ? "~Q~" + Filler(1548) + "~" : c.taglines);
    }
    RunContext ctx = fresh.LoadedContext();
    EXPECT_EQ(RunJob(ctx), c.code) << c.what;
    EXPECT_EQ(fresh.fs.Contents(kBulletin), c.bulletin) << c.what;
    // The log line is written before the bulletin is made.
    EXPECT_EQ(fresh.Log(), kQuoteLogLine) << c.what;
  }
}

}  // namespace
}  // namespace vestran
