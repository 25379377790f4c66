/*
 * Runs the account information job on a fake BBS and compares its whole output with the expected
 * bytes. Each test checks the bulletin file, the sysop log and the attribute in the job's row of
 * the status screen, which is 0x8A after a finished run and 0x8C after a failed one.
 */
#include "bulletins/account_info.h"

#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "system/error.h"
#include "tests/testing/bulletin_bytes.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
namespace bytes = testing::bulletin_bytes;

constexpr char kBulletinFile[] = "C:\\RG\\TEXT\\BULL1.ASC";

const std::string kScreen = bytes::AccountInfoScreen("The Test Board");
const std::string& kLogLine = bytes::kAccountInfoLog;

TEST(AccountInfoTest, WritesTheFixedScreenTwiceWhenAskedTwice) {
  FakeBbs bbs;
  bbs.fs.AddFile(kBulletinFile, "earlier\r\n");
  RunContext ctx = bbs.LoadedContext();
  RunAccountInfoJob(ctx);
  // With no colours loaded yet the credit line is plain.
  EXPECT_EQ(bbs.fs.Contents(kBulletinFile), "earlier\r\n" + kScreen + bytes::Credit() + "%PA\r\n");
  // The context outlives the job, so a colour set here shows in the second credit line only. The
  // first run's bytes stay as they were, because the job appends.
  ctx.colours[6] = "|01";
  RunAccountInfoJob(ctx);
  EXPECT_EQ(bbs.fs.Contents(kBulletinFile), "earlier\r\n" + kScreen + bytes::Credit() + "%PA\r\n" +
                                                kScreen + bytes::Credit("|01") + "%PA\r\n");
  EXPECT_EQ(bbs.Log(), kLogLine + kLogLine);
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowAccountInfo), 0x8A);
}

TEST(AccountInfoTest, AFullDiskKeepsWhatFits) {
  FakeBbs bbs;
  bbs.fs.AddFile(kBulletinFile, "");
  bbs.fs.LimitSize(kBulletinFile, 100);
  RunContext ctx = bbs.LoadedContext();
  try {
    RunAccountInfoJob(ctx);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskWriteError);
  }
  EXPECT_EQ(bbs.fs.Contents(kBulletinFile), kScreen.substr(0, 100));
  // The job logs before it writes the header, so the log line is whole although the screen is cut
  // at 100 bytes.
  EXPECT_EQ(bbs.Log(), kLogLine);
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowAccountInfo), 0x8C);
}

}  // namespace
}  // namespace vestran
