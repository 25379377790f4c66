#include <gtest/gtest.h>

#include <cstring>

#include "console/status_screen.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

TEST(StartupE2eTest, RunWithoutJobSwitch) {
  Tree tree;
  WriteStandardBbs(tree);
  RunResult run = tree.RunVestran({"-X", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(tree.Exists("C:\\RG\\TEXT\\BULL1.ASC"));
  EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\BULL1.ASC"), "");
  std::string log = tree.Read("C:\\RG\\LOGS\\Sysop.log");
  ASSERT_EQ(log.size(), 53u + 39u) << log;
  EXPECT_EQ(log.substr(0, 43), "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ ");
  EXPECT_TRUE(IsTimeStamp(log.substr(43, 8))) << log;
  EXPECT_EQ(log.substr(51, 2), "\r\n");
  EXPECT_EQ(log.substr(53), "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n");
  ASSERT_EQ(run.dump.size(), 4002u);
  EXPECT_EQ(run.cursor_row(), 23);
  // The blank written at column 1 of row 23 moves the cursor on by one.
  EXPECT_EQ(run.cursor_column(), 2);
  // The status screen as it was shown, no tick on it: every cell but the
  // one of that blank, whose character stays a blank.
  const ScreenImage& status = StatusScreen();
  const size_t blank_cell = (22 * 80) * 2;
  EXPECT_EQ(run.CharAt(1, 23), ' ');
  EXPECT_EQ(std::memcmp(run.dump.data(), status.data(), blank_cell), 0);
  EXPECT_EQ(std::memcmp(run.dump.data() + blank_cell + 2, status.data() + blank_cell + 2,
                        status.size() - blank_cell - 2),
            0);
}

TEST(StartupE2eTest, PreviousLogLinesStayAndTheBulletinIsEmptied) {
  Tree tree;
  WriteStandardBbs(tree);
  const std::string earlier = "|07 11:47 pm |15Nighthawk |07logged on locally\r\n";
  tree.Write("C:\\RG\\LOGS\\Sysop.log", earlier);
  tree.Write("C:\\RG\\TEXT\\NEWS.ASC", "%CLyesterday's news\r\n%PA\r\n");
  RunResult run = tree.RunVestran({"NEWS", "NEWS", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\NEWS.ASC"), "");
  std::string log = tree.Read("C:\\RG\\LOGS\\Sysop.log");
  ASSERT_GT(log.size(), earlier.size());
  EXPECT_EQ(log.substr(0, earlier.size()), earlier);
  EXPECT_EQ(log.substr(earlier.size(), 4), "|15[");
}

}  // namespace
}  // namespace vestran::e2e
