/*
 * Runs the log writers against a fake BBS and compares the log byte for byte, along with the opens
 * and writes that produced it. Most tests take a loaded context, prepare the log's contents or a
 * fault in the fake file system, and then write. TailCases supplies the same set of log endings to
 * the success test and the failure test, so an ending added there is checked both ways.
 */
#include "core/sysop_log.h"

#include <gtest/gtest.h>

#include "fixtures/record_writers.h"
#include "system/error.h"
#include "tests/testing/error_probes.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::FakeFileSystem;
using testing::kSysopLog;

// Stands in the log before a test writes, so that an overwrite would show as well as a missing
// append.
const std::string kExisting = "BBS line\r\n";
// The date and the time are those the fake BBS starts with; a change to its defaults breaks these
// texts.
const std::string kStartLine = "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ 09:05:03\r\n";
const std::string kHead = "[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ ";

TEST(TimeStampTest, TwoDigitsForEveryField) {
  struct Case {
    int hour, minute, second;
    const char* want;
  };
  const Case cases[] = {
      {9, 5, 3, "09:05:03"},
      {0, 0, 0, "00:00:00"},
      {23, 59, 59, "23:59:59"},
      {10, 0, 9, "10:00:09"},
  };
  for (const Case& c : cases) {
    // The fourth value is not zero, so a stamp that let it into the text would fail.
    ClockReading now{c.hour, c.minute, c.second, 123456789};
    EXPECT_EQ(TimeStamp(now), c.want);
  }
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(42), "42");
  // A number of three digits is written whole, not cut to two.
  EXPECT_EQ(TwoDigits(123), "123");
}

TEST(SysopLogTest, EveryWriterAppendsItsLinesInOneOpen) {
  struct Case {
    const char* what;
    std::function<void(SysopLog&)> write;
    std::string lines;
  };
  const Case cases[] = {
      {"start line", [](SysopLog& log) { log.WriteStartLine(); }, kStartLine},
      {"completion line", [](SysopLog& log) { log.WriteCompletionLine(); },
       "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n"},
      {"job lines",
       [](SysopLog& log) {
         log.WriteLines({"\xFE Last few callers Generated!",
                         "\xFE FrontDoor 2.00+ Inbound/Outbound <MAIL> Imported"});
       },
       "\xFE Last few callers Generated!\r\n"
       "\xFE FrontDoor 2.00+ Inbound/Outbound <MAIL> Imported\r\n"},
      {"error entry of one line",
       [](SysopLog& log) { log.WriteErrorEntry({">> Error << - Vestran.tpl not found"}); },
       kHead + ">> Error << - Vestran.tpl not found\r\n09:05:03\r\n"},
      {"error entry of three lines",
       [](SysopLog& log) {
         log.WriteErrorEntry({">> Error << - RandUSet.Dat not found",
                              "Run the setup.exe program to correct this error",
                              "Random User Bonus - Module"});
       },
       kHead + ">> Error << - RandUSet.Dat not found\r\n"
               "Run the setup.exe program to correct this error\r\n"
               "Random User Bonus - Module\r\n"
               "09:05:03\r\n"},
  };
  for (const Case& c : cases) {
    FakeBbs bbs;
    RunContext ctx = bbs.LoadedContext();
    bbs.fs.AddFile(kSysopLog, kExisting);
    // Loading the context may have opened files already, so only opens from here on are counted.
    size_t opens = bbs.fs.opens().size();
    SysopLog log(ctx);
    c.write(log);
    EXPECT_EQ(bbs.Log(), kExisting + c.lines) << c.what;
    // Must be an ASSERT: it stops the test before back() could be called on an empty list.
    ASSERT_EQ(bbs.fs.opens().size(), opens + 1) << c.what;
    EXPECT_EQ(bbs.fs.opens().back(), "open C:\\RG\\LOGS\\Sysop.log") << c.what;
  }
}

TEST(SysopLogTest, DateIsCopiedAsStoredAndTimeReadWhenWritten) {
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  // Without leading zeros on purpose of the check: a date that was parsed and formatted again
  // would come out as 08/01/94.
  ctx.latest_history.date = "8/1/94";
  SysopLog log(ctx);
  bbs.clock.now = {0, 0, 0, 0};
  log.WriteStartLine();
  // The same SysopLog writes both entries, so a time remembered from the first would show in the
  // second.
  bbs.clock.now = {23, 59, 59, 0};
  log.WriteErrorEntry({"one"});
  EXPECT_EQ(bbs.Log(),
            "|15[VESTRAN 1.8\xE1   ] Started on 8/1/94 @ 00:00:00\r\n"
            "[VESTRAN 1.8\xE1   ] Started on 8/1/94 @ one\r\n23:59:59\r\n");
}

TEST(SysopLogTest, FullDiskLeavesTheEarlierGroupsComplete) {
  const std::string completion = "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n";
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  bbs.fs.AddFile(kSysopLog, kExisting);
  // Room for the existing line, the start line and ten bytes more.
  bbs.fs.LimitSize(kSysopLog, kExisting.size() + kStartLine.size() + 10);
  SysopLog log(ctx);
  log.WriteStartLine();
  EXPECT_EQ(ErrorOf([&] { log.WriteCompletionLine(); }), kDiskWriteError);
  // Ten bytes of the completion line reached the log, and were cut off again.
  EXPECT_EQ(bbs.fs.Writes(kSysopLog).back(),
            (FakeFileSystem::WriteCall{kExisting.size() + kStartLine.size(), completion.size()}));
  EXPECT_EQ(bbs.Log(), kExisting + kStartLine);
}

// What a log holds before the lines, and where the lines go.
struct TailCase {
  const char* what;
  std::string log;
  size_t cut;  // where the lines begin
};

std::vector<TailCase> TailCases() {
  // Long enough to push a 0x1A out of the last 128 bytes. With 127 bytes after it the log has 328,
  // the last 128 begin at offset 200, and the 0x1A there is found. With 128 after it the log has
  // 329, they begin at 201, and it stays.
  const std::string text(200, 'x');
  // Where several 0x1A lie within reach, the first decides: the case with junk is cut before
  // "junk", not at the second one. The last case adds up to 4 + 200 + 2 bytes, hence 206.
  return {
      {"no 0x1A", kExisting, kExisting.size()},
      {"empty log", "", 0},
      {"0x1A at the end", kExisting + "\x1A", kExisting.size()},
      {"only 0x1A", "\x1A", 0},
      {"0x1A and junk in the last 128 bytes", kExisting + "\x1A" + "junk\x1A\r\nmore",
       kExisting.size()},
      {"0x1A 128 bytes from the end", text + "\x1A" + std::string(127, 'j'), text.size()},
      {"0x1A 129 bytes from the end stays", text + "\x1A" + std::string(128, 'j'),
       text.size() + 129},
      {"0x1A before the last 128 bytes stays", "A\r\n\x1A" + text + "\r\n", text.size() + 6},
  };
}

const std::vector<std::string> kJobLines = {
    "\xFE Last few callers Generated!", "\xFE FrontDoor 2.00+ Inbound/Outbound <MAIL> Imported"};
// The two lines with their line ends, 83 bytes in one write.
const std::string kJobBytes =
    "\xFE Last few callers Generated!\r\n"
    "\xFE FrontDoor 2.00+ Inbound/Outbound <MAIL> Imported\r\n";

// A DOS program appends to a text file from its closing Ctrl-Z on, where DOS
// readers stop: the 0x1A and what follows it within the last 128 bytes give
// way to the lines, and no 0x1A is put after them.
TEST(SysopLogTest, LinesTakeThePlaceOfAClosingCtrlZ) {
  for (const TailCase& c : TailCases()) {
    FakeBbs bbs;
    RunContext ctx = bbs.LoadedContext();
    bbs.fs.AddFile(kSysopLog, c.log);
    SysopLog(ctx).WriteLines(kJobLines);
    // The old tail can be longer than the new lines: 128 bytes against 83 in one case. The
    // remaining 45 must go as well, or junk would follow the lines.
    EXPECT_EQ(bbs.Log(), c.log.substr(0, c.cut) + kJobBytes) << c.what;
    // One write at the cut also shows that the 0x1A is not removed or put back by a write of its
    // own.
    EXPECT_EQ(bbs.fs.Writes(kSysopLog),
              (std::vector<FakeFileSystem::WriteCall>{{c.cut, kJobBytes.size()}}))
        << c.what;
  }
}

// A group whose write fails leaves the log exactly as it was, its closing
// 0x1A and junk included: the next line the BBS appends is not glued to a
// piece of the group, and DOS readers still find the log's end.
TEST(SysopLogTest, FailedGroupLeavesTheLogAsItWas) {
  struct Failure {
    const char* what;
    // Gets the cut because the limits count from where the lines begin, not from the end of the
    // log.
    std::function<void(FakeFileSystem&, size_t cut)> fail;
    int code;
  };
  // A limit of cut + 5 lets five of the 83 bytes in, a limit of cut none. Either can lie below the
  // log's old size: with the cut at 200 the limit is 205, yet all 328 bytes must be there
  // afterwards.
  const Failure failures[] = {
      {"full disk inside the group",
       [](FakeFileSystem& fs, size_t cut) { fs.LimitSize(kSysopLog, cut + 5); }, kDiskWriteError},
      {"full disk at the group's start",
       [](FakeFileSystem& fs, size_t cut) { fs.LimitSize(kSysopLog, cut); }, kDiskWriteError},
      {"write error",
       [](FakeFileSystem& fs, size_t) {
         fs.FailOn(kSysopLog, FakeFileSystem::Op::kWrite, kDiskWriteError);
       },
       kDiskWriteError},
  };
  for (const TailCase& c : TailCases()) {
    for (const Failure& f : failures) {
      // A new BBS for each pair, so that no limit or fault carries over to the next.
      FakeBbs bbs;
      RunContext ctx = bbs.LoadedContext();
      bbs.fs.AddFile(kSysopLog, c.log);
      f.fail(bbs.fs, c.cut);
      SysopLog log(ctx);
      EXPECT_EQ(ErrorOf([&] { log.WriteLines(kJobLines); }), f.code) << c.what << ", " << f.what;
      EXPECT_EQ(bbs.Log(), c.log) << c.what << ", " << f.what;
    }
  }
  // The start line and the error entry are one group each, too.
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  bbs.fs.AddFile(kSysopLog, kExisting + "\x1A");
  // 10 + 40 + 3 = 53 bytes, counted from a cut at 10, leave 43 for a group. The start line needs
  // 53 and the error entry 60, so both break off part way; for the entry that is right after
  // "one".
  bbs.fs.LimitSize(kSysopLog, kExisting.size() + kHead.size() + 3);
  SysopLog log(ctx);
  EXPECT_EQ(ErrorOf([&] { log.WriteStartLine(); }), kDiskWriteError);
  // Runs on the log the failed start line left behind, so it also relies on the first restoration.
  EXPECT_EQ(ErrorOf([&] { log.WriteErrorEntry({"one", "two"}); }), kDiskWriteError);
  EXPECT_EQ(bbs.Log(), kExisting + "\x1A");
}

TEST(SysopLogTest, MissingLogIsNeverCreated) {
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  // The fake BBS comes with a log, which has to go first.
  bbs.fs.RemoveFile(kSysopLog);
  SysopLog log(ctx);
  EXPECT_EQ(ErrorOf([&] { log.WriteStartLine(); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { log.WriteErrorEntry({"x"}); }), kFileNotFound);
  // The error alone would not show whether an empty log had been left behind.
  EXPECT_FALSE(bbs.fs.Exists(kSysopLog));
}

TEST(SysopLogTest, ErrorEntryWithFreshDateReadsTheHistoryAgain) {
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  // Only the last of the four days is filled in, so reading any other record would give the wrong
  // date.
  std::vector<HistoryRecord> days(4);
  days[3].date = "08/15/94";
  // Half of a day's 1440 minutes, hence the 50 percent below.
  days[3].active_minutes = 720;
  bbs.fs.AddFile("C:\\RG\\DATA\\History.Dat", EncodeHistoryFile(days));
  LogErrorEntryWithFreshDate(ctx, {">> Error << - Vestran.dat not found"});
  EXPECT_EQ(bbs.Log(),
            "[VESTRAN 1.8\xE1   ] Started on 08/15/94 @ >> Error << - Vestran.dat not found\r\n"
            "09:05:03\r\n");
  // The context itself must be refreshed, not just the text of the entry.
  EXPECT_EQ(ctx.latest_history.date, "08/15/94");
  EXPECT_DOUBLE_EQ(ctx.activity_percent, 50.0);
}

}  // namespace
}  // namespace vestran
