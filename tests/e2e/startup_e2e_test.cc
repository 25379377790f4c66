#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/bulletin_bytes.h"

namespace vestran::e2e {
namespace {

namespace bytes = testing::bulletin_bytes;

// The bulletin of -I, the job that reads no more than start-up, on the
// standard tree.
const std::string kAccountInfo =
    bytes::AccountInfoScreen("Vestran Test BBS") + bytes::Credit() + "%PA\r\n";

TEST(StartupE2eTest, RunOfTheJobThatReadsNoBbsData) {
  Tree tree;
  WriteStandardBbs(tree);
  RunResult run = tree.RunVestran({"-I", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\BULL1.ASC"), kAccountInfo);
  std::string log = tree.Read("C:\\RG\\LOGS\\Sysop.log");
  ASSERT_EQ(log.size(), 53u + bytes::kAccountInfoLog.size() + 39u) << log;
  EXPECT_EQ(log.substr(0, 43), "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ ");
  EXPECT_TRUE(IsTimeStamp(log.substr(43, 8))) << log;
  EXPECT_EQ(log.substr(51, 2), "\r\n");
  EXPECT_EQ(log.substr(53),
            bytes::kAccountInfoLog + "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n");
  ASSERT_EQ(run.dump.size(), 4002u);
  EXPECT_EQ(run.cursor_row(), 23);
  // The blank written at column 1 of row 23 moves the cursor on by one.
  EXPECT_EQ(run.cursor_column(), 2);
  // The status screen as it was shown with the job's tick, green, on it:
  // every cell but the one of that blank, whose character stays a blank.
  const ScreenImage& status = StatusScreen();
  std::string want(status.begin(), status.end());
  const size_t tick_cell = ((kRowAccountInfo - 1) * 80 + 10) * 2;
  want[tick_cell] = '\xFE';
  want[tick_cell + 1] = '\x8A';
  const size_t blank_cell = (22 * 80) * 2;
  EXPECT_EQ(run.CharAt(1, 23), ' ');
  EXPECT_EQ(run.dump.substr(0, blank_cell), want.substr(0, blank_cell));
  EXPECT_EQ(run.dump.substr(blank_cell + 2, 4000 - blank_cell - 2), want.substr(blank_cell + 2));
}

TEST(StartupE2eTest, PreviousLogLinesStayAndTheBulletinIsRewritten) {
  Tree tree;
  WriteStandardBbs(tree);
  const std::string earlier = "|07 11:47 pm |15Nighthawk |07logged on locally\r\n";
  tree.Write("C:\\RG\\LOGS\\Sysop.log", earlier);
  tree.Write("C:\\RG\\TEXT\\NEWS.ASC", "%CLyesterday's news\r\n%PA\r\n");
  RunResult run = tree.RunVestran({"-I", "NEWS", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\NEWS.ASC"), kAccountInfo);
  std::string log = tree.Read("C:\\RG\\LOGS\\Sysop.log");
  ASSERT_GT(log.size(), earlier.size());
  EXPECT_EQ(log.substr(0, earlier.size()), earlier);
  EXPECT_EQ(log.substr(earlier.size(), 4), "|15[");
}

}  // namespace
}  // namespace vestran::e2e
