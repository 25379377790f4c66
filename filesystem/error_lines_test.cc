#include "filesystem/error_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "filesystem/posix_file_system.h"
#include "system/environment.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

namespace fs = std::filesystem;

// A drive C in a scratch folder (TOP/c/RG/Renegade.dat, TOP/c/RG/DATA/),
// and TOP/work the current directory.
class ErrorLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"c/RG/DATA", "work"}) fs::create_directories(top_ + "/" + dir);
    scratch_.Write("c/RG/Renegade.dat", "config");
    env_.Set("VESTRAN_DRIVE_C", drive_);
    cwd_ = std::make_unique<CurrentDirectoryIn>(top_ + "/work");
  }

  // "$TOP" and "$C" in `text` stand for the scratch folder and the drive.
  std::string Expand(const std::string& text) const {
    return ExpandTokens(text, {{"$TOP", top_}, {"$C", drive_}});
  }

  ScratchDir scratch_{"error-lines"};
  std::string top_ = scratch_.path();
  std::string drive_ = top_ + "/c";
  MapEnvironment env_;
  std::unique_ptr<CurrentDirectoryIn> cwd_;
};

TEST_F(ErrorLinesTest, RunErrorLineNamesTheOperationThePathAndTheCause) {
  PosixFileSystem files(env_);
  const struct {
    RunError error;
    std::string known_cause;
    const char* line;
  } cases[] = {
      {RunError(2, "open C:\\RG\\DATA\\Laston.dat"), "",
       "vestran: cannot open C:\\RG\\DATA\\Laston.dat: $C/RG/DATA/Laston.dat: no file Laston.dat "
       "in $C/RG/DATA"},
      // What the run knows beats the look.
      {RunError(2, "open History.Dat"), "DataPath in Renegade.dat is empty",
       "vestran: cannot open History.Dat: $TOP/work/History.Dat: DataPath in Renegade.dat is "
       "empty"},
      // The error's own line is kept.
      {RunError(5, "open C:\\RG\\X", "vestran: will not read through a link"), "",
       "vestran: will not read through a link"},
      // A message after the name.
      {RunError(101, "create C:\\RG\\KORVDATA.ZAR: write failed"), "",
       "vestran: cannot create C:\\RG\\KORVDATA.ZAR: write failed: $C/RG/KORVDATA.ZAR: disk write "
       "error"},
      {RunError(5, "copy C:\\RG\\Renegade.dat onto c:\\rg\\RENEGADE.DAT"), "",
       "vestran: cannot copy C:\\RG\\Renegade.dat onto c:\\rg\\RENEGADE.DAT: $C/RG/Renegade.dat: "
       "C:\\RG\\Renegade.dat and c:\\rg\\RENEGADE.DAT are the same file"},
      // No file: the working directory and the error's meaning.
      {RunError(2, "find the archiver"), "",
       "vestran: find the archiver: $TOP/work: file not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.where());
    EXPECT_EQ(RunErrorLine("vestran", c.error, files, c.known_cause), Expand(c.line));
  }
}

}  // namespace
}  // namespace vestran
