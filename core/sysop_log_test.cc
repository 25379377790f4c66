#include "core/sysop_log.h"

#include <gtest/gtest.h>

#include "bbsdata/record_writers.h"
#include "platform/error.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::FakeFileSystem;
using testing::kSysopLog;

const std::string kExisting = "BBS line\r\n";
const std::string kStartLine = "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ 09:05:03\r\n";
const std::string kHead = "[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ ";

int ErrorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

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
    ClockReading now{c.hour, c.minute, c.second, 123456789};
    EXPECT_EQ(TimeStamp(now), c.want);
  }
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(42), "42");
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
    size_t opens = bbs.fs.opens().size();
    SysopLog log(ctx);
    c.write(log);
    EXPECT_EQ(bbs.Log(), kExisting + c.lines) << c.what;
    ASSERT_EQ(bbs.fs.opens().size(), opens + 1) << c.what;
    EXPECT_EQ(bbs.fs.opens().back(), "open C:\\RG\\LOGS\\Sysop.log") << c.what;
  }
}

TEST(SysopLogTest, DateIsCopiedAsStoredAndTimeReadWhenWritten) {
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  ctx.latest_history.date = "8/1/94";
  SysopLog log(ctx);
  bbs.clock.now = {0, 0, 0, 0};
  log.WriteStartLine();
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

TEST(SysopLogTest, MissingLogIsNeverCreated) {
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  bbs.fs.RemoveFile(kSysopLog);
  SysopLog log(ctx);
  EXPECT_EQ(ErrorOf([&] { log.WriteStartLine(); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { log.WriteErrorEntry({"x"}); }), kFileNotFound);
  EXPECT_FALSE(bbs.fs.Exists(kSysopLog));
}

TEST(SysopLogTest, ErrorEntryWithFreshDateReadsTheHistoryAgain) {
  FakeBbs bbs;
  RunContext ctx = bbs.LoadedContext();
  std::vector<HistoryRecord> days(4);
  days[3].date = "08/15/94";
  days[3].active_minutes = 720;
  bbs.fs.AddFile("C:\\RG\\DATA\\History.Dat", EncodeHistoryFile(days));
  LogErrorEntryWithFreshDate(ctx, {">> Error << - Vestran.dat not found"});
  EXPECT_EQ(bbs.Log(),
            "[VESTRAN 1.8\xE1   ] Started on 08/15/94 @ >> Error << - Vestran.dat not found\r\n"
            "09:05:03\r\n");
  EXPECT_EQ(ctx.latest_history.date, "08/15/94");
  EXPECT_DOUBLE_EQ(ctx.activity_percent, 50.0);
}

}  // namespace
}  // namespace vestran
