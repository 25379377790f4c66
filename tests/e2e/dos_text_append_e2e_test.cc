// The sysop log and Back.log stay readable by the BBS's DOS programs: lines
// go in place of a closing Ctrl-Z, and a group of lines that cannot be
// written whole leaves the file exactly as it was.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/e2e/e2e_harness.h"
#include "tests/testing/same_bytes.h"

namespace vestran::e2e {
namespace {

const std::string kLog = "C:\\RG\\LOGS\\Sysop.log";
const std::string kHead = "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ ";
const std::string kCompletion = "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n";
// The line of -I, the job these runs do.
const std::string kJobLine = "\xFE User Information Generated!\r\n";
constexpr size_t kStartLineSize = 53;  // the head, HH:MM:SS and CR LF

// A log the BBS has written for a while: large enough that the run's other
// files (the screen dump) fit under the file-size limits set below.
std::string BbsLog() {
  std::string log;
  for (int i = 0; log.size() < 6000; ++i) {
    log += "|07 11:" + std::to_string(10 + i % 50) + " pm |15Caller " + std::to_string(i) +
           " |07logged on\r\n";
  }
  return log;
}

// The run's start, job and completion lines, after `kept` bytes of the old
// log.
void ExpectRunLinesAfter(const std::string& log, const std::string& kept) {
  ASSERT_EQ(log.size(), kept.size() + kStartLineSize + kJobLine.size() + kCompletion.size())
      << log.substr(kept.size());
  EXPECT_TRUE(testing::SameBytes(log.substr(0, kept.size()), kept));
  EXPECT_EQ(log.substr(kept.size(), kHead.size()), kHead);
  EXPECT_TRUE(IsTimeStamp(log.substr(kept.size() + kHead.size(), 8)));
  EXPECT_EQ(log.substr(kept.size() + kHead.size() + 8), "\r\n" + kJobLine + kCompletion);
}

TEST(DosTextAppendE2eTest, SysopLogLinesTakeThePlaceOfAClosingCtrlZ) {
  const std::string bbs = BbsLog();
  struct Case {
    const char* what;
    std::string log;
    std::string kept;  // the bytes before the run's lines
  };
  const Case cases[] = {
      {"no 0x1A", bbs, bbs},
      {"0x1A at the end", bbs + "\x1A", bbs},
      {"0x1A and junk", bbs + "\x1A" + std::string(60, '\0') + "\x1A", bbs},
      // A 0x1A further back than 128 bytes is part of the BBS's text.
      {"0x1A earlier", "old\x1A" + bbs, "old\x1A" + bbs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteStandardBbs(tree);
    tree.Write(kLog, c.log);
    RunResult run = tree.RunVestran({"-I", "BULL1", "C:\\RG\\"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectRunLinesAfter(tree.Read(kLog), c.kept);
  }
}

// The limit falls inside a group of lines: that group leaves no byte behind
// and the log's closing 0x1A is back; the groups before it stay.
TEST(DosTextAppendE2eTest, FailedSysopLogAppendLeavesTheLogAsItWas) {
  const std::string bbs = BbsLog();
  for (const std::string& ending :
       {std::string(""), std::string("\x1A"), std::string("\x1A") + "junk after the end"}) {
    SCOPED_TRACE("ending of " + std::to_string(ending.size()) + " bytes");
    const std::string log = bbs + ending;
    Tree tree;
    WriteStandardBbs(tree);

    // The start line does not fit: the log is as it was, byte for byte.
    tree.Write(kLog, log);
    RunResult run;
    {
      FileSizeLimit fsize(log.size() + 10);
      run = tree.RunVestran({"-I", "BULL1", "C:\\RG\\"});
    }
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, tree.Expand("Runtime error 101 at write C:\\RG\\LOGS\\Sysop.log.\n"
                                   "vestran: cannot write C:\\RG\\LOGS\\Sysop.log: "
                                   "$C/RG/LOGS/Sysop.log: disk write error; a file-size limit "
                                   "(ulimit -f) of ") +
                           std::to_string(log.size() + 10) + " bytes is set\n");
    EXPECT_TRUE(testing::SameBytes(tree.Read(kLog), log));

    // The start line fits in place of the 0x1A, the job's line does not.
    tree.Write(kLog, log);
    {
      FileSizeLimit fsize(bbs.size() + kStartLineSize + 10);
      run = tree.RunVestran({"-I", "BULL1", "C:\\RG\\"});
    }
    EXPECT_EQ(run.status, 101);
    const std::string now = tree.Read(kLog);
    ASSERT_EQ(now.size(), bbs.size() + kStartLineSize);
    EXPECT_TRUE(testing::SameBytes(now.substr(0, bbs.size()), bbs));
    EXPECT_EQ(now.substr(bbs.size(), kHead.size()), kHead);
    EXPECT_EQ(now.substr(now.size() - 2), "\r\n");
  }
}

// Under every file-size limit below and around the log's length, a log
// ending in a Ctrl-Z tail keeps that tail until the lines are in: each
// group of lines is in place whole, or the log is byte for byte as it was
// before that group and the run ends with error 101.
TEST(DosTextAppendE2eTest, CtrlZTailOutlivesEveryFileSizeLimit) {
  const std::string bbs = BbsLog();
  const std::string log = bbs + "\x1A" + std::string(100, '\0');
  const size_t cut = bbs.size();
  // The log's length after each group: the start line and the job's line
  // fit inside the tail, the completion line goes past the old end.
  const size_t after[] = {cut + kStartLineSize, cut + kStartLineSize + kJobLine.size(),
                          cut + kStartLineSize + kJobLine.size() + kCompletion.size()};
  ASSERT_LT(after[1], log.size());
  ASSERT_GT(after[2], log.size());
  for (size_t limit :
       {cut - 500, cut - 1, cut, cut + 1, after[0] - 1, after[0], after[1] - 1, after[1],
        log.size() - 1, log.size(), log.size() + 1, after[2] - 1, after[2], log.size() + 1000}) {
    const size_t groups =
        std::count_if(std::begin(after), std::end(after), [&](size_t end) { return end <= limit; });
    SCOPED_TRACE("limit " + std::to_string(limit) + ", groups in " + std::to_string(groups));
    Tree tree;
    WriteStandardBbs(tree);
    tree.Write(kLog, log);
    RunResult run;
    {
      FileSizeLimit fsize(limit);
      run = tree.RunVestran({"-I", "BULL1", "C:\\RG\\"});
    }
    const std::string now = tree.Read(kLog);
    if (groups == 3) {
      EXPECT_EQ(run.status, 0) << run.err;
      ExpectRunLinesAfter(now, bbs);
      continue;
    }
    EXPECT_EQ(run.status, 101) << run.err;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "Runtime error 101 at write C:\\RG\\LOGS\\Sysop.log.");
    if (groups == 0) {
      EXPECT_TRUE(testing::SameBytes(now, log));
      continue;
    }
    ASSERT_EQ(now.size(), after[groups - 1]);
    EXPECT_TRUE(testing::SameBytes(now.substr(0, cut), bbs));
    EXPECT_EQ(now.substr(cut, kHead.size()), kHead);
    EXPECT_EQ(now.substr(cut + kStartLineSize), groups == 2 ? kJobLine : "");
  }
}

// The built-in archiver's report goes to Back.log as DOS tools append to it.
TEST(DosTextAppendE2eTest, BackLogReportTakesThePlaceOfAClosingCtrlZ) {
  Tree tree;
  WriteStandardBbs(tree);
  const std::string earlier = "PKZIP report of an earlier night\r\n";
  tree.Write("Back.log", earlier + "\x1A");
  RunResult run = tree.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string report = tree.Read("Back.log");
  const std::string head = earlier + "Vestran Pkzip: KORVDATA.ZAR <- C:\\RG\\DATA\\*.*\r\n";
  EXPECT_EQ(report.substr(0, head.size()), head);
  EXPECT_EQ(report.find('\x1A'), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

}  // namespace
}  // namespace vestran::e2e
