#include "filesystem/error_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    drive_ = top_ + "/c";
    for (const char* dir : {"c/RG/DATA", "work"}) fs::create_directories(top_ + "/" + dir);
    std::ofstream(top_ + "/c/RG/Renegade.dat", std::ios::binary) << "config";
    env_.Set("VESTRAN_DRIVE_C", drive_);
    old_cwd_ = fs::current_path();
    fs::current_path(top_ + "/work");
  }
  void TearDown() override {
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
  }

  // "$TOP" and "$C" in `text` stand for the scratch folder and the drive.
  std::string Expand(std::string text) const {
    for (const auto& [token, value] : {std::pair<std::string, std::string>{"$TOP", top_},
                                       std::pair<std::string, std::string>{"$C", drive_}}) {
      for (size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += value.size()) {
        text.replace(at, token.size(), value);
      }
    }
    return text;
  }

  ScratchDir scratch_{"error-lines"};
  std::string top_ = scratch_.path();
  std::string drive_;
  MapEnvironment env_;
  fs::path old_cwd_;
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
