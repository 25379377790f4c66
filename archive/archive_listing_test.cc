#include "archive/archive_listing.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "dosnames/dos_path.h"
#include "filesystem/posix_file_system.h"
#include "system/environment.h"
#include "system/error.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

// The backup's pattern has a drive where every DOS name has one: a letter
// of either case and its colon, nothing else.  Anything else before a
// colon is part of a name in the current directory, for the archiver as
// for the DOS name layer.
TEST(PatternDirectoryTest, TheDriveOfAPatternIsALetterAsInEveryDosName) {
  struct Case {
    const char* pattern;
    bool drive;
    const char* directory;  // the DOS directory the pattern's names are in
    const char* where;      // its folder below the drive's, "." for the current directory
  };
  const Case cases[] = {
      {"C:*.*", true, "C:", ""},
      {"c:*.*", true, "c:", ""},
      {"C:\\*.*", true, "C:\\", ""},
      {"C:DATA\\*.*", true, "C:DATA\\", "DATA"},
      {"1:*.*", false, "", "."},
      {":*.*", false, "", "."},
      {"CC:*.*", false, "", "."},
      {"@:*.*", false, "", "."},  // the bytes just outside A-Z and a-z
      {"[:*.*", false, "", "."},
      {"`:*.*", false, "", "."},
      {"{:*.*", false, "", "."},
      {"\x82:*.*", false, "", "."},  // a letter of code page 437, not of ASCII
      {"*.*", false, "", "."},
  };
  ScratchDir drive("pattern");
  ASSERT_EQ(::mkdir(drive.Path("DATA").c_str(), 0755), 0);
  MapEnvironment env({{"VESTRAN_DRIVE_C", drive.path()}});
  PosixFileSystem fs(env);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::string pattern = c.pattern;
    EXPECT_EQ(HasDrive(pattern), c.drive);
    EXPECT_EQ(DosDirectoryOf(pattern), c.directory);

    PatternDirectory dir;
    std::string names;
    try {
      OpenPatternDirectory(pattern, fs, dir, names);
    } catch (const RunError& e) {
      ADD_FAILURE() << e.Report();
      continue;
    }
    EXPECT_EQ(names, pattern.substr(std::string(c.directory).size()));
    const std::string folder = c.where == std::string(".") ? "." : drive.Path(c.where);
    struct stat expected;
    ASSERT_EQ(::stat(folder.c_str(), &expected), 0) << folder;
    EXPECT_EQ(dir.st.st_dev, expected.st_dev);
    EXPECT_EQ(dir.st.st_ino, expected.st_ino);
  }
}

}  // namespace
}  // namespace vestran
