// PosixFileSystem::AppendText on real files: lines in place of a closing
// Ctrl-Z, and a failed append that leaves the file as it was.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/posix_file_system.h"
#include "tests/testing/error_probes.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

const std::string kLines = "\xFE line one\r\n\xFE line two\r\n";

// A scratch folder mapped as drive C, removed with everything in it.
class PosixTextAppendTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("VESTRAN_DRIVE_C", root_.path()); }

  ScratchDir root_{"append"};
  MapEnvironment env_;
  PosixFileSystem fs_{env_};
};

struct TailCase {
  const char* what;
  std::string file;
  size_t cut;  // where the lines begin
};

const std::string kText = std::string(150, 'x') + "\r\n";  // 152 bytes

const TailCase kTailCases[] = {
    {"no 0x1A", kText, kText.size()},
    {"empty", "", 0},
    {"0x1A at the end", kText + "\x1A", kText.size()},
    {"0x1A and junk in the last 128 bytes", kText + "\x1A" + "junk\x1A" + std::string(100, 'j'),
     kText.size()},
    {"0x1A 128 bytes from the end", kText + "\x1A" + std::string(127, 'j'), kText.size()},
    {"0x1A 129 bytes from the end stays", kText + "\x1A" + std::string(128, 'j'),
     kText.size() + 129},
};

TEST_F(PosixTextAppendTest, LinesTakeThePlaceOfAClosingCtrlZ) {
  for (const TailCase& c : kTailCases) {
    root_.Write("Sysop.log", c.file);
    fs_.AppendText("C:\\Sysop.log", kLines, /*create_if_missing=*/false);
    EXPECT_EQ(root_.Read("Sysop.log"), c.file.substr(0, c.cut) + kLines) << c.what;
  }
}

// The limit stops the lines partway (at the file's old length, or a little
// past it); the file is cut back and its end-of-file bytes are put back,
// byte for byte.
TEST_F(PosixTextAppendTest, FailedAppendLeavesTheFileAsItWas) {
  const std::string lines = kLines + std::string(200, 'L') + "\r\n";
  for (const TailCase& c : kTailCases) {
    for (size_t room : {size_t{0}, size_t{7}}) {
      root_.Write("Sysop.log", c.file);
      const rlim_t limit = c.file.size() + room;
      EXPECT_EQ(
          ErrorUnderFileSizeLimit(
              limit, [&] { fs_.AppendText("C:\\Sysop.log", lines, /*create_if_missing=*/false); }),
          kDiskWriteError)
          << c.what << ", room " << room;
      EXPECT_EQ(root_.Read("Sysop.log"), c.file) << c.what << ", room " << room;
    }
  }
}

TEST_F(PosixTextAppendTest, MissingFileIsCreatedOnlyWhenAsked) {
  EXPECT_EQ(ErrorOf([&] { fs_.AppendText("C:\\Sysop.log", kLines, false); }), kFileNotFound);
  EXPECT_FALSE(root_.Exists("Sysop.log"));
  fs_.AppendText("C:\\Back.log", kLines, /*create_if_missing=*/true);
  EXPECT_EQ(root_.Read("Back.log"), kLines);
  // An entry spelled otherwise is the same file.
  root_.Write("BACK.TXT", "old\r\n\x1A");
  fs_.AppendText("C:\\Back.txt", kLines, /*create_if_missing=*/true);
  EXPECT_EQ(root_.Read("BACK.TXT"), "old\r\n" + kLines);
  EXPECT_FALSE(root_.Exists("Back.txt"));
  // A directory on the way that is missing.
  EXPECT_EQ(ErrorOf([&] { fs_.AppendText("C:\\NOWHERE\\Back.log", kLines, true); }), kPathNotFound);
}

TEST_F(PosixTextAppendTest, OnlyRegularFilesTakeLines) {
  ASSERT_EQ(::mkdir(root_.Path("LOGDIR").c_str(), 0777), 0);
  EXPECT_EQ(ErrorOf([&] { fs_.AppendText("C:\\LOGDIR", kLines, true); }), kAccessDenied);
  // A FIFO is refused without waiting for a reader.
  ASSERT_EQ(::mkfifo(root_.Path("Sysop.log").c_str(), 0666), 0);
  EXPECT_EQ(ErrorOf([&] { fs_.AppendText("C:\\Sysop.log", kLines, false); }), kAccessDenied);
}

}  // namespace
}  // namespace vestran
