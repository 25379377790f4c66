// The nightly backup (-BK) with the built-in archiver over an older archive
// that is damaged: an entry whose stored data no longer holds its file is
// deflated afresh, and an archive whose entries point outside it is kept as
// .BAD while a fresh one takes its place, so that no night's archive fails
// a test and no night backs up nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "archive/zip_directory.h"
#include "fixtures/test_bytes.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/zip_files.h"

namespace vestran::e2e {
namespace {

// The report of the last run for one archive in Back.log.
std::string ReportOf(const std::string& log, const std::string& archive) {
  const size_t start = log.rfind("Vestran Pkzip: " + archive);
  if (start == std::string::npos) return "";
  const size_t end = log.find("Vestran Pkzip: ", start + 1);
  return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The archive's entry `name` as its central directory has it.
CentralEntry EntryOf(const std::string& archive, const std::string& name, uint64_t& data,
                     size_t& central_at) {
  const MemoryBytes bytes(archive.data(), archive.size());
  CentralDirectory directory;
  EXPECT_EQ(ReadCentralDirectory(bytes, directory), "");
  size_t at = directory.start;
  for (const CentralEntry& entry : directory.entries) {
    if (entry.name == name) {
      EXPECT_TRUE(LocateData(bytes, directory, entry, data));
      central_at = at;
      return entry;
    }
    auto u16 = [&](size_t offset) {
      return static_cast<size_t>(static_cast<uint8_t>(archive[at + offset]) |
                                 (static_cast<uint8_t>(archive[at + offset + 1]) << 8));
    };
    at += 46 + u16(28) + u16(30) + u16(32);
  }
  ADD_FAILURE() << "no entry " << name;
  return {};
}

class BackupDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/unzip", X_OK) != 0) {
      GTEST_SKIP() << "needs unzip (Debian's unzip package) to test the archives";
    }
    WriteStandardBbs(tree_);
    tree_.Write("C:\\RG\\MSGS\\EMAIL.MSG", MailText(300000, 1));
    tree_.Write("C:\\RG\\MSGS\\GONE.MSG", MailText(80000, 2));
    tree_.Write("C:\\RG\\MSGS\\LOCAL.MSG", MailText(20000, 3));
    const struct timespec times[2] = {{800000000, 0}, {800000000, 0}};
    for (const char* name : {"EMAIL.MSG", "GONE.MSG", "LOCAL.MSG"}) {
      ::utimensat(AT_FDCWD, tree_.Path(std::string("C:\\RG\\MSGS\\") + name).c_str(), times, 0);
    }
    RunResult first = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
    ASSERT_EQ(first.status, 0) << first.err;
  }

  Tree tree_;
};

// One byte of an unchanged file's compressed data flipped, its central
// directory CRC still the file's: the entry is deflated afresh, the new
// archive passes unzip -t, and Back.log says it replaced a damaged entry.
TEST_F(BackupDamageTest, FlippedByteInAKeptEntryIsDeflatedAfresh) {
  std::string archive = tree_.Read("KORVMSGS.ZAR");
  uint64_t data = 0;
  size_t central = 0;
  EntryOf(archive, "EMAIL.MSG", data, central);
  archive[data + 2000] ^= 0x01;
  tree_.Write("KORVMSGS.ZAR", archive);
  ASSERT_FALSE(UnzipFindsNoFault(tree_.Path("KORVMSGS.ZAR")));

  RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReportOf(tree_.Read("Back.log"), "KORVMSGS.ZAR"),
            "Vestran Pkzip: KORVMSGS.ZAR <- C:\\RG\\MSGS\\*.*\r\n"
            "  Updating: EMAIL.MSG (300000 bytes), replacing a damaged entry\r\n"
            "  Keeping: GONE.MSG (80000 bytes)\r\n"
            "  Keeping: LOCAL.MSG (20000 bytes)\r\n"
            "  1 file added to KORVMSGS.ZAR, 2 kept as they were\r\n");
  const std::map<std::string, std::string> entries = ReadZipEntries(tree_.Path("KORVMSGS.ZAR"));
  EXPECT_TRUE(entries.at("EMAIL.MSG") == MailText(300000, 1));
  // The night after, it is kept again.
  run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
  EXPECT_NE(ReportOf(tree_.Read("Back.log"), "KORVMSGS.ZAR").find("  Keeping: EMAIL.MSG"),
            std::string::npos);
}

// An entry whose local header offset lies past the end: the archive is
// damaged, kept byte for byte as KORVMSGS.BAD, and a fresh one written with
// the new files and the gone file's good entry; one line on standard error
// and one in Back.log say so, and the run ends 0.
TEST_F(BackupDamageTest, ImpossibleOffsetGivesAFreshArchiveAndKeepsTheDamagedOne) {
  std::string archive = tree_.Read("KORVMSGS.ZAR");
  uint64_t data = 0;
  size_t central = 0;
  EntryOf(archive, "LOCAL.MSG", data, central);
  constexpr size_t kOffsetField = 42;
  archive.replace(central + kOffsetField, 4, "\xF0\xFF\xFF\x7F");
  tree_.Write("KORVMSGS.ZAR", archive);
  tree_.Remove("C:\\RG\\MSGS\\GONE.MSG");
  tree_.Write("C:\\RG\\MSGS\\NEW.MSG", MailText(5000, 4));

  RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "vestran: the older KORVMSGS.ZAR is damaged: " + tree_.Path("KORVMSGS.ZAR") +
                         ": an entry points outside the archive; kept as KORVMSGS.BAD, a fresh "
                         "archive written\n");
  EXPECT_EQ(ReportOf(tree_.Read("Back.log"), "KORVMSGS.ZAR"),
            "Vestran Pkzip: KORVMSGS.ZAR <- C:\\RG\\MSGS\\*.*\r\n"
            "  Damaged: KORVMSGS.ZAR could not be read whole (an entry points outside the "
            "archive); kept as KORVMSGS.BAD, a fresh archive written\r\n"
            "  Updating: EMAIL.MSG (300000 bytes)\r\n"
            "  Updating: LOCAL.MSG (20000 bytes)\r\n"
            "  Adding: NEW.MSG (5000 bytes)\r\n"
            "  3 files added to KORVMSGS.ZAR\r\n");
  EXPECT_TRUE(tree_.Read("KORVMSGS.BAD") == archive);
  const std::map<std::string, std::string> entries = ReadZipEntries(tree_.Path("KORVMSGS.ZAR"));
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_TRUE(entries.at("EMAIL.MSG") == MailText(300000, 1));
  EXPECT_TRUE(entries.at("GONE.MSG") == MailText(80000, 2));
  EXPECT_TRUE(entries.at("LOCAL.MSG") == MailText(20000, 3));
  EXPECT_TRUE(entries.at("NEW.MSG") == MailText(5000, 4));
}

// Every .BAD name taken: the damaged archive stays in place, byte for
// byte, nothing else is written, and the run ends with 73 and a line that
// says why.
TEST_F(BackupDamageTest, EveryBadNameTakenLeavesTheDamagedArchiveAndEnds73) {
  const std::string archive = "PK\x05\x06 cut short";
  tree_.Write("KORVMSGS.ZAR", archive);
  tree_.Write("KORVMSGS.BAD", "an older one");
  for (char n = '1'; n <= '9'; ++n) tree_.Write(std::string("KORVMSGS.BA") + n, "older still");

  RunResult run = tree_.RunVestran({"-BK", "BULL1", "C:\\RG\\"});
  EXPECT_EQ(run.status, 73);
  EXPECT_EQ(run.err, "vestran: KORVMSGS.ZAR not written: " + tree_.Path("KORVMSGS.ZAR") +
                         ": error 5 at write KORVMSGS.ZAR: the older archive is damaged (Not a "
                         "zip archive) and KORVMSGS.BAD to KORVMSGS.BA9 are all taken; "
                         "KORVMSGS.ZAR left as it was\n");
  EXPECT_TRUE(tree_.Read("KORVMSGS.ZAR") == archive);
  EXPECT_EQ(tree_.Read("KORVMSGS.BAD"), "an older one");
  EXPECT_EQ(tree_.Read("KORVMSGS.BA9"), "older still");
}

}  // namespace
}  // namespace vestran::e2e
