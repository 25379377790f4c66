/*
 * Runs the account bulletin job on a fake BBS and compares the bulletin file, the log and the
 * job's status row with the expected bytes. The screen and log texts are spelled out here in full,
 * so a change to the job's body lines must be made here too.
 */
#include "bulletins/account_info.h"

#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "platform/error.h"
#include "tests/testing/bulletin_bytes.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
namespace bytes = testing::bulletin_bytes;

constexpr char kBulletinFile[] = "C:\\RG\\TEXT\\BULL1.ASC";

const std::string kScreen =
    "%CL\r\n" + bytes::kBanner + bytes::kRule +
    bytes::Title(bytes::kAccountInfoTitle, "The Test Board") + bytes::kRule +
    " \r\n"
    "|15 |08\xFE|15 Account Registered to : |12%RN\r\n"
    "|15 |08\xFE|15 Account Security : |12%SL\r\n"
    "|15 |08\xFE|15 Account Expires in |12%EX|15 Days.\r\n"
    "|12 |08\xFE|15 Date of Expiration|12 |15:|12 %ED.\r\n"
    " \r\n"
    "|15 |08\xFE|15 You called a total of |12%TC|15 times.\r\n"
    " |08\xFE|15 You last called on : |12%LC\r\n"
    "|15 |08\xFE|15 You have Download a total of |12%DL|15 files totaling |12%DK|15k\r\n"
    " |08\xFE|15 You have |12%CR|15 credits left\r\n"
    " \r\n" +
    bytes::kRule;

const std::string kLogLine = "\xFE User Information Generated!\r\n";

TEST(AccountInfoTest, WritesTheFixedScreenTwiceWhenAskedTwice) {
  FakeBbs bbs;
  // The job appends: this line must survive both runs.
  bbs.fs.AddFile(kBulletinFile, "earlier\r\n");
  RunContext ctx = bbs.LoadedContext();
  RunAccountInfoJob(ctx);
  // With no colours loaded yet the credit line is plain.
  EXPECT_EQ(bbs.fs.Contents(kBulletinFile), "earlier\r\n" + kScreen + bytes::Credit() + "%PA\r\n");
  // Slot 6, counted from 0, is the credit line's first colour, so the second copy alone shows it.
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
  // The job logs before it writes the header, so the entry is there although the bulletin failed.
  EXPECT_EQ(bbs.Log(), kLogLine);
  // The failed write throws before MarkJobDone is reached, so the row does not get the 0x8A of a
  // finished job.
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowAccountInfo), 0x8C);
}

}  // namespace
}  // namespace vestran
