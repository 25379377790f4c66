#include "dosnames/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "system/error.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

namespace fs = std::filesystem;

// Drive C is a folder inside a bigger one that also holds an OUTSIDE folder
// beside it, the files a name on the drive must never reach, and the
// current directory of the test ("work"):
//
//   TOP/OUTSIDE/secret, TOP/OUTSIDE/DATA/Users.dat
//   TOP/drive/RG/Renegade.dat, TOP/drive/RG/DATA/Users.dat
//   TOP/drive/RG/OUT -> ../../OUTSIDE (a symbolic link)
//   TOP/drive/D:/X, TOP/drive/.../x
//   TOP/work
class ResolveDosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = top_ + "/drive";
    for (const char* dir : {"OUTSIDE/DATA", "drive/RG/DATA", "drive/D:", "drive/...", "work"}) {
      fs::create_directories(top_ + "/" + dir);
    }
    for (const char* file : {"OUTSIDE/secret", "OUTSIDE/DATA/Users.dat", "drive/RG/Renegade.dat",
                             "drive/RG/DATA/Users.dat", "drive/D:/X", "drive/.../x"}) {
      std::ofstream(top_ + "/" + file) << file;
    }
    fs::create_directory_symlink("../../OUTSIDE", drive_ + "/RG/OUT");
    env_.Set("VESTRAN_DRIVE_C", drive_);
    cwd_ = std::make_unique<CurrentDirectoryIn>(top_ + "/work");
  }

  // "$TOP" and "$DRIVE" in `text` stand for the two folders.
  std::string Expand(const std::string& text) const {
    return ExpandTokens(text, {{"$TOP", top_}, {"$DRIVE", drive_}});
  }

  ScratchDir scratch_{"dospath"};
  std::string top_ = scratch_.path();
  std::string drive_;
  MapEnvironment env_;
  std::unique_ptr<CurrentDirectoryIn> cwd_;
};

TEST_F(ResolveDosPathTest, NamesOnADriveStayOnIt) {
  struct Case {
    const char* name;
    int error;
    bool exists;
    const char* host;  // when error is 0
  };
  const Case cases[] = {
      // ".." at the drive's root has no parent, however it is reached.
      {"C:\\..\\OUTSIDE\\secret", kPathNotFound, false, ""},
      {"C:\\..", kPathNotFound, false, ""},
      {"C:..", kPathNotFound, false, ""},
      {"C:\\..\\drive\\RG\\Renegade.dat", kPathNotFound, false, ""},  // even back into the drive
      {"C:\\RG\\..\\..\\OUTSIDE\\DATA\\Users.dat", kPathNotFound, false, ""},
      {"C:\\RG\\DATA\\..\\..\\..\\OUTSIDE\\DATA\\Users.dat", kPathNotFound, false, ""},
      {"c:/rg/../../OUTSIDE/DATA/Users.dat", kPathNotFound, false, ""},
      {"C:\\.\\RG\\.\\..\\.\\..\\OUTSIDE\\secret", kPathNotFound, false, ""},
      {"C:\\RG\\\\..\\\\..\\OUTSIDE\\secret", kPathNotFound, false, ""},
      // The drive-relative form counts from the drive's root.
      {"C:RG\\..\\..\\OUTSIDE\\DATA\\Users.dat", kPathNotFound, false, ""},
      {"C:..\\OUTSIDE\\secret", kPathNotFound, false, ""},
      {"C:RG\\DATA\\Users.dat", 0, true, "$DRIVE/RG/DATA/Users.dat"},
      // ".." and "." that stay inside the drive; resolved on the text, so a
      // directory that a ".." takes back need not exist.
      {"C:\\RG\\..\\RG\\DATA\\", 0, true, "$DRIVE/RG/DATA"},
      {"C:\\RG\\..\\RG\\DATA\\Users.dat", 0, true, "$DRIVE/RG/DATA/Users.dat"},
      {"C:\\RG\\.\\DATA\\.\\users.DAT", 0, true, "$DRIVE/RG/DATA/Users.dat"},
      {"C:\\RG\\NOPE\\..\\DATA\\Users.dat", 0, true, "$DRIVE/RG/DATA/Users.dat"},
      {"C:\\rg\\data\\..\\renegade.dat", 0, true, "$DRIVE/RG/Renegade.dat"},
      {"C:\\RG\\DATA\\..\\New.dat", 0, false, "$DRIVE/RG/New.dat"},
      {"C:\\RG\\..", 0, true, "$DRIVE"},
      {"C:\\RG\\DATA\\..\\..\\", 0, true, "$DRIVE"},
      // A symbolic link is followed where it points, but a ".." after it
      // is taken on the name, not on where the link leads.
      {"C:\\RG\\OUT\\secret", 0, true, "$DRIVE/RG/OUT/secret"},
      {"C:\\RG\\OUT\\..\\Renegade.dat", 0, true, "$DRIVE/RG/Renegade.dat"},
      // A drive inside a name is no DOS name, even where such a folder is.
      {"C:\\D:\\X", kPathNotFound, false, ""},
      {"C:\\RG\\D:\\X", kPathNotFound, false, ""},
      {"C:\\..\\D:", kPathNotFound, false, ""},
      {"C:D:\\X", kPathNotFound, false, ""},
      {"C:\\RG\\DATA\\Users.dat:x", kPathNotFound, false, ""},
      // "..." is an ordinary component, not a parent (nor a grandparent).
      {"C:\\RG\\DATA\\...\\RG\\Renegade.dat", kPathNotFound, false, ""},
      {"C:\\RG\\...", 0, false, "$DRIVE/RG/..."},
      {"C:\\...\\X", 0, true, "$DRIVE/.../x"},
      // An unmapped drive is not found, whatever follows.
      {"D:\\RG\\..\\x", kPathNotFound, false, ""},
  };
  for (const Case& c : cases) {
    ResolvedPath path = ResolveDosPath(c.name, env_);
    EXPECT_EQ(path.error, c.error) << c.name;
    if (c.error != 0) continue;
    EXPECT_EQ(path.exists, c.exists) << c.name;
    EXPECT_EQ(path.host, Expand(c.host)) << c.name;
  }
}

TEST_F(ResolveDosPathTest, NamesWithoutADriveAreTakenAsTheyStand) {
  struct Case {
    const char* name;
    bool exists;
    const char* host;
  };
  const Case cases[] = {
      {"..\\OUTSIDE\\secret", true, "../OUTSIDE/secret"},
      {".\\..\\outside\\data\\USERS.DAT", true, "./../OUTSIDE/DATA/Users.dat"},
      {"..\\drive\\RG\\..\\..\\OUTSIDE\\secret", true, "../drive/RG/../../OUTSIDE/secret"},
      {"$TOP\\drive\\..\\OUTSIDE\\secret", true, "$TOP/drive/../OUTSIDE/secret"},
      {"$TOP/drive/../OUTSIDE/New.dat", false, "$TOP/drive/../OUTSIDE/New.dat"},
  };
  for (const Case& c : cases) {
    const std::string name = Expand(c.name);
    ResolvedPath path = ResolveDosPath(name, env_);
    EXPECT_EQ(path.error, 0) << name;
    EXPECT_EQ(path.exists, c.exists) << name;
    EXPECT_EQ(path.host, Expand(c.host)) << name;
  }
}

// Every entry of the name's directory that matches its last component, in
// byte order: the one ResolveDosPath takes among them.
TEST_F(ResolveDosPathTest, EntriesOfTheSameNameAreAllThatMatchTheLastComponent) {
  for (const char* file : {"drive/RG/DATA/USERS.DAT", "drive/RG/DATA/users.dat",
                           "drive/RG/DATA/Users.dat.bak", "work/Vestran.tpl", "work/VESTRAN.TPL"}) {
    std::ofstream(top_ + "/" + file) << file;
  }
  fs::create_directories(top_ + "/drive/RG/data");
  struct Case {
    const char* name;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"C:\\RG\\DATA\\Users.dat", {"USERS.DAT", "Users.dat", "users.dat"}},
      // The directory on the way is the one the rule takes, as for a file.
      {"c:/rg/Data/USERS.DAT", {"USERS.DAT", "Users.dat", "users.dat"}},
      {"C:\\RG\\data\\Users.dat", {}},
      {"C:\\RG\\DATA\\", {"DATA", "data"}},  // a directory, by its closing backslash too
      {"C:\\RG\\Renegade.dat", {"Renegade.dat"}},
      {"Vestran.TPL", {"VESTRAN.TPL", "Vestran.tpl"}},  // the current directory's
      {"C:\\RG\\DATA\\Laston.dat", {}},                 // not found
      {"C:\\RG\\NOPE\\Users.dat", {}},                  // a directory on the way missing
      {"D:\\RG\\Renegade.dat", {}},                     // an unmapped drive
      {"C:\\", {}},                                     // no last component
      {"..", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntriesOfTheSameName(c.name, env_), c.entries) << c.name;
  }
}

}  // namespace
}  // namespace vestran
