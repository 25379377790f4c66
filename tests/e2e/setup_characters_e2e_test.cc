// vestran-setup stores every printable character that its fields can hold,
// typed as UTF-8.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

// The house (U+2302) is what the screen draws for byte 127: typed, it is
// stored as that byte, beside characters of the upper half.  A raw 127 is
// still Backspace.
TEST(SetupCharactersE2eTest, HouseIsStoredAsByte127) {
  Tree tree;
  {
    std::ofstream keys(tree.root() + "/keys", std::ios::binary | std::ios::trunc);
    keys << "a\r300\rH\xE2\x8C\x82"
            "me\xC3\xA9X\x7F\r90\r\r200\r10\rC:\\U.DAT\r";
  }
  RunResult run = tree.Run("/bin/sh", {"-c", "cat ../keys | exec " VESTRAN_SETUP_BIN});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The one row given, and its five copies.
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += "300\r\nH\x7Fme\x82\r\n90\r\n";
  expected += "C:\\U.DAT\r\n200\r\n10\r\n";
  EXPECT_EQ(tree.Read("Plevorin.cfg"), expected);
  ASSERT_EQ(run.dump.size(), 4002u);
  EXPECT_EQ(run.TextAt(30, 13, 34), "H\x7Fme\x82") << "echoed in the name's field";
}

}  // namespace
}  // namespace vestran::e2e
