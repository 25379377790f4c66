// PosixFileSystem::AppendText on real files: lines in place of a closing
// Ctrl-Z, and a failed append that leaves the file as it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesystem/posix_file_system.h"
#include "filesystem/posix_text_append.h"
#include "system/error.h"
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

// A limit below the file's old length: the lines are written over the tail
// at its offset, and nothing is cut before they are in, so a limit that
// stops them anywhere leaves the file as it was.
TEST_F(PosixTextAppendTest, LinesGoOverTheTailUnderALimitBelowTheOldLength) {
  const std::string file = kText + "\x1A" + std::string(127, 'j');  // 280 bytes
  const std::string long_lines = std::string(198, 'L') + "\r\n";    // past the old end
  struct Case {
    const std::string& lines;
    rlim_t limit;
    bool fits;
  };
  const rlim_t cut = kText.size();
  const Case cases[] = {
      {kLines, cut - 52, false},                 // below the cut
      {kLines, cut, false},                      // at the cut
      {kLines, cut + 8, false},                  // inside the lines
      {kLines, cut + kLines.size() - 1, false},  // one byte short
      {kLines, cut + kLines.size(), true},       // just room
      {kLines, file.size() - 1, true},           // the file's old length less one
      {long_lines, file.size() + 20, false},     // past the old end, short of the lines' end
      {long_lines, cut + long_lines.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lines of " + std::to_string(c.lines.size()) + ", limit " +
                 std::to_string(c.limit));
    root_.Write("Sysop.log", file);
    EXPECT_EQ(
        ErrorUnderFileSizeLimit(c.limit, [&] { fs_.AppendText("C:\\Sysop.log", c.lines, false); }),
        c.fits ? 0 : kDiskWriteError);
    EXPECT_EQ(root_.Read("Sysop.log"), c.fits ? kText + c.lines : file);
  }
}

// Another program writes to the file between the look at its end and the
// lines: nothing it wrote is written over, and the lines go after the end.
TEST_F(PosixTextAppendTest, FileChangedSinceTheLookTakesTheLinesAtItsEnd) {
  const std::string file = kText + "\x1A" + "junk";
  struct Case {
    const char* what;
    std::function<void(int)> meanwhile;  // on a descriptor of its own
    std::string before_lines;
  };
  const Case cases[] = {
      {"appended after the 0x1A", [](int fd) { ASSERT_EQ(::write(fd, "late\r\n", 6), 6); },
       file + "late\r\n"},
      {"a DOS appender in place of the 0x1A",
       [&](int fd) {
         ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kText.size())), 0);
         ASSERT_EQ(::write(fd, "|07 BBS line\r\n", 14), 14);
       },
       kText + "|07 BBS line\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.Write("Sysop.log", file);
    const std::string path = root_.Path("Sysop.log");
    const int ours = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    const int theirs = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    ASSERT_GE(ours, 0);
    ASSERT_GE(theirs, 0);
    AppendDosLines(ours, /*readable=*/true, kLines, "C:\\Sysop.log", [&] { c.meanwhile(theirs); });
    ::close(theirs);
    ::close(ours);
    EXPECT_EQ(root_.Read("Sysop.log"), c.before_lines + kLines);
  }
}

// An open that fails for a reason other than the file or the right to it
// (here a lease another descriptor holds) is a write error.
TEST_F(PosixTextAppendTest, FailedOpenToAppendIsAWriteError) {
  root_.Write("Sysop.log", kText);
  struct sigaction ignore = {}, saved;
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGIO, &ignore, &saved), 0);  // the lease holder's notice
  const int holder = ::open(root_.Path("Sysop.log").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::fcntl(holder, F_SETLEASE, F_RDLCK), 0);
  for (bool create : {false, true}) {
    EXPECT_EQ(ErrorOf([&] { fs_.AppendText("C:\\Sysop.log", kLines, create); }), kDiskWriteError)
        << "create_if_missing " << create;
  }
  ::close(holder);
  ::sigaction(SIGIO, &saved, nullptr);
  EXPECT_EQ(root_.Read("Sysop.log"), kText);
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
