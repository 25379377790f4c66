#include <gtest/gtest.h>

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
  EXPECT_EQ(log.substr(53), "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n");
  ASSERT_EQ(run.dump.size(), 4002u);
  EXPECT_EQ(run.cursor_row(), 23);
}

}  // namespace
}  // namespace vestran::e2e
