// The sample BBS of make-sample-bbs, as the demo uses it.
#include <gtest/gtest.h>

#include "bbsdata/history_record.h"
#include "fixtures/sample_bbs.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/bulletin_bytes.h"

namespace vestran::e2e {
namespace {

constexpr char kCompletionLine[] = "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n";

// The job that reads no more than start-up: the sample's log keeps its
// lines, the run's follow them with the sample's latest day.
TEST(SampleBbsE2eTest, AccountInfoRunOnTheSample) {
  Tree tree;
  RunResult made = tree.Run(MAKE_SAMPLE_BBS_BIN, {tree.drive_c(), tree.work()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  const std::string log_before = tree.Read("C:\\RG\\LOGS\\SYSOP.LOG");
  ASSERT_FALSE(log_before.empty());
  const std::string history = tree.Read("C:\\RG\\DATA\\HISTORY.DAT");
  ASSERT_GE(history.size(), HistoryRecord::kSize);
  const std::string today =
      HistoryRecord::Decode(
          reinterpret_cast<const uint8_t*>(history.data() + history.size() - HistoryRecord::kSize))
          .date;

  RunResult run = tree.RunVestran({"-I", "BULL1", "C:\\RG\\"});

  namespace bytes = testing::bulletin_bytes;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\BULL1.ASC"),
            bytes::AccountInfoScreen(kSampleBbsName) + bytes::Credit() + "%PA\r\n");
  const std::string log = tree.Read("C:\\RG\\LOGS\\SYSOP.LOG");
  const std::string start = "|15[VESTRAN 1.8\xE1   ] Started on " + today + " @ ";
  const std::string end = bytes::kAccountInfoLog + kCompletionLine;
  ASSERT_EQ(log.size(), log_before.size() + start.size() + 10 + end.size()) << log;
  EXPECT_EQ(log.substr(0, log_before.size()), log_before);
  EXPECT_EQ(log.substr(log_before.size(), start.size()), start);
  EXPECT_EQ(log.substr(log.size() - end.size()), end);
}

// A slip of the hand must not overwrite a BBS: a second run into the same
// folders writes nothing.
TEST(SampleBbsE2eTest, MakeSampleBbsNeverOverwrites) {
  Tree tree;
  ASSERT_EQ(tree.Run(MAKE_SAMPLE_BBS_BIN, {tree.drive_c(), tree.work()}).status, 0);
  tree.Write("C:\\RG\\DATA\\USERS.DAT", "the sysop's own users");
  tree.Remove("Vestran.qts");

  RunResult again = tree.Run(MAKE_SAMPLE_BBS_BIN, {tree.drive_c(), tree.work()});

  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("will not overwrite"), std::string::npos) << again.err;
  EXPECT_EQ(tree.Read("C:\\RG\\DATA\\USERS.DAT"), "the sysop's own users");
  EXPECT_FALSE(tree.Exists("Vestran.qts"));
}

// Every job on the sample finishes: the sample holds every file each job
// needs, in the layouts the jobs read.
TEST(SampleBbsE2eTest, EveryJobFinishesOnTheSample) {
  Tree tree;
  WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));

  RunResult run =
      tree.RunVestran({"-L", "-S", "-Q", "-I", "-R", "-M", "-BK", "-B", "-F", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string log = tree.Read("C:\\RG\\LOGS\\SYSOP.LOG");
  ASSERT_GE(log.size(), 39u);
  EXPECT_EQ(log.substr(log.size() - 39), kCompletionLine);
  EXPECT_NE(log.find("] Started on 08/14/94 @ "), std::string::npos);
}

}  // namespace
}  // namespace vestran::e2e
