/*
 * Builds a small DOS drive C in a scratch folder and checks the Linux path and the exact cause
 * that DiagnoseDosName gives for names that fail there. The fixture lays out the tree, maps the
 * drive through an environment variable and changes the working directory; tables of rows then
 * supply a name, a need, an error code and the expected words. Permission cases run the look-up as
 * another user and compare as root again. FailedOperationOf is tested separately, as it parses
 * text and needs no files.
 */
#include "dosnames/diagnosis.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

namespace fs = std::filesystem;

// A drive C in a scratch folder, readable by every account, owned by root
// when the test runs as root:
//
//   TOP/c/RG/Renegade.dat, TOP/c/RG/DATA/History.Dat (45 bytes)
//   TOP/c/RG/FILE             a file where a directory is named
//   TOP/c/RG/Users.dat/       a directory where a file is named
//   TOP/c/RG/Secret.dat       mode 0600
//   TOP/c/RG/ReadOnly.dat     mode 0444
//   TOP/c/LOCKED/X.dat        LOCKED mode 0700
//   TOP/c/HIDDEN/x.dat        HIDDEN mode 0711: entered, not listed
//   TOP/locked/c/             locked mode 0700
//   TOP/work                  the current directory
class DiagnosisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = top_ + "/c";
    for (const char* dir :
         {"c/RG/DATA", "c/RG/Users.dat", "c/LOCKED", "c/HIDDEN", "locked/c", "work"}) {
      // These directories get no mode here, so it comes from the umask. The expected texts that
      // quote mode 0755 for RG and 0644 for Renegade.dat hold under umask 022.
      fs::create_directories(top_ + "/" + dir);
    }
    // The files are written before any mode is narrowed: without root, ReadOnly.dat at 0444 could
    // not be opened for writing.
    Write("c/RG/Renegade.dat", "config");
    // The short-file row quotes this size as "(the file is 45 bytes)", so the two must change
    // together.
    Write("c/RG/DATA/History.Dat", std::string(45, 'h'));
    Write("c/RG/FILE", "a file");
    Write("c/RG/Secret.dat", "secret");
    Write("c/RG/ReadOnly.dat", "settings");
    Write("c/LOCKED/X.dat", "x");
    // The lower-case spelling matters: nobody can reach x.dat by its exact name, but finding it as
    // X.DAT takes a listing, which mode 0711 denies.
    Write("c/HIDDEN/x.dat", "x");
    ::chmod((top_ + "/c/RG/Secret.dat").c_str(), 0600);
    ::chmod((top_ + "/c/RG/ReadOnly.dat").c_str(), 0444);
    ::chmod((top_ + "/c/LOCKED").c_str(), 0700);
    ::chmod((top_ + "/c/HIDDEN").c_str(), 0711);
    ::chmod((top_ + "/locked").c_str(), 0700);
    // Only drive C is set, which is why a name on D: must report VESTRAN_DRIVE_D as not set.
    env_.Set("VESTRAN_DRIVE_C", drive_);
    cwd_ = std::make_unique<CurrentDirectoryIn>(top_ + "/work");
  }

  // The parent directory must exist already. The stream is a temporary, closed at the end of the
  // statement, so the bytes are in the file before a later chmod or look-up.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(top_ + "/" + name, std::ios::binary) << bytes;
  }

  // "$TOP" and "$C" in `text` stand for the scratch folder and the drive.
  std::string Expand(const std::string& text) const {
    return ExpandTokens(text, {{"$TOP", top_}, {"$C", drive_}});
  }

  ScratchDir scratch_{"diagnosis"};
  // Initialised from scratch_, so it must stay declared after it.
  std::string top_ = scratch_.path();
  std::string drive_;
  MapEnvironment env_;
  // Held by pointer because the work directory exists only once SetUp has made it. Declared last,
  // it is destroyed before scratch_.
  std::unique_ptr<CurrentDirectoryIn> cwd_;
};

struct CauseCase {
  const char* what;
  const char* dos_name;
  FileNeed need;
  int code;
  const char* path;   // $TOP, $C: DiagnosisTest::Expand
  const char* cause;  // the same
  // Changes the row's own copy of the environment. Rows that leave it out run with the fixture's
  // drive C.
  std::function<void(MapEnvironment&, const std::string& top)> env = nullptr;
};

TEST_F(DiagnosisTest, EachCauseIsNamedOnlyWhenItsCheckHolds) {
  const CauseCase cases[] = {
      {"drive variable not set", "C:\\RG\\Renegade.dat", FileNeed::kRead, 0, "C:\\RG\\Renegade.dat",
       "VESTRAN_DRIVE_C is not set",
       [](MapEnvironment& env, const std::string&) { env = MapEnvironment(); }},
      {"drive variable empty", "C:\\RG\\Renegade.dat", FileNeed::kRead, 0, "C:\\RG\\Renegade.dat",
       "VESTRAN_DRIVE_C is empty",
       [](MapEnvironment& env, const std::string&) { env.Set("VESTRAN_DRIVE_C", ""); }},
      {"another drive", "D:\\DATA\\History.Dat", FileNeed::kReadWrite, 3, "D:\\DATA\\History.Dat",
       "VESTRAN_DRIVE_D is not set"},
      {"drive directory missing", "C:\\RG\\Renegade.dat", FileNeed::kRead, 0,
       "$TOP/nodrive/RG/Renegade.dat",
       "VESTRAN_DRIVE_C is $TOP/nodrive: no directory nodrive in $TOP",
       [](MapEnvironment& env, const std::string& top) {
         // Every component up to $TOP exists, so the walk from "/" stops at nodrive and names $TOP
         // as the directory that lacks it.
         env.Set("VESTRAN_DRIVE_C", top + "/nodrive");
       }},
      {"drive directory is a file", "C:\\X", FileNeed::kRead, 0, "$C/RG/FILE/X",
       "VESTRAN_DRIVE_C is $C/RG/FILE: $C/RG/FILE is a file, not a directory",
       [](MapEnvironment& env, const std::string& top) {
         // Here the stat succeeds, and it is the type check that ends the walk, so the cause names
         // the file itself rather than a missing directory.
         env.Set("VESTRAN_DRIVE_C", top + "/c/RG/FILE");
       }},
      {"directory on the way missing: the deepest that exists", "C:\\RGX\\DATA\\History.Dat",
       FileNeed::kReadWrite, 3, "$C/RGX/DATA/History.Dat", "no directory RGX in $C"},
      {"missing directory spelled as given, found ones as on disk", "c:\\rg\\MSGS\\X.MSG",
       FileNeed::kRead, 3, "$C/RG/MSGS/X.MSG", "no directory MSGS in $C/RG"},
      {"a file where a directory belongs", "C:\\RG\\FILE\\X", FileNeed::kRead, 3, "$C/RG/FILE/X",
       "$C/RG/FILE is a file, not a directory"},
      {"a directory where a file belongs", "C:\\RG\\USERS.DAT", FileNeed::kReadWrite, 5,
       "$C/RG/Users.dat", "a directory, not a file"},
      {"file missing in a directory that exists", "C:\\RG\\DATA\\Laston.dat", FileNeed::kRead, 2,
       "$C/RG/DATA/Laston.dat", "no file Laston.dat in $C/RG/DATA"},
      {"a name without a drive, from the working directory", "Vestran.tpl", FileNeed::kRead, 0,
       "$TOP/work/Vestran.tpl", "no file Vestran.tpl in $TOP/work"},
      {"\"..\" above the drive's root", "C:\\RG\\..\\..\\X", FileNeed::kRead, 3,
       "C:\\RG\\..\\..\\X", "\"..\" goes above the root of drive C:"},
      {"a drive inside the name", "C:\\RG\\D:\\X", FileNeed::kRead, 3, "C:\\RG\\D:\\X",
       "a colon inside the name"},
      {"a short file", "C:\\RG\\DATA\\HISTORY.DAT", FileNeed::kRead, 100, "$C/RG/DATA/History.Dat",
       "disk read error, or a read past the end (the file is 45 bytes)"},
      {"a word where a number belongs", "C:\\RG\\Renegade.dat", FileNeed::kRead, 106,
       "$C/RG/Renegade.dat", "a value in the file is not a number"},
      {"a read-only settings file, also for root", "C:\\RG\\ReadOnly.dat", FileNeed::kCreate, 5,
       "$C/RG/ReadOnly.dat", "the file is read-only (owner root, group root, mode 0444)"},
      {"a readable file that opens: nothing to name", "C:\\RG\\Renegade.dat", FileNeed::kRead, 5,
       "$C/RG/Renegade.dat", "access denied"},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row, so an unset or redirected drive does not carry over to the next
    // one.
    MapEnvironment env = env_;
    if (c.env) c.env(env, top_);
    // The tree belongs to whoever runs the test, so a text naming root as owner can match only
    // under root. That row works for root because the owner's write bit is tested before the
    // kernel is asked, and the kernel would let root write.
    if (std::string(c.cause).find("owner root") != std::string::npos && ::geteuid() != 0) continue;
    const Diagnosis d = DiagnoseDosName(c.dos_name, c.need, c.code, env);
    EXPECT_EQ(d.linux_path, Expand(c.path));
    EXPECT_EQ(d.cause, Expand(c.cause));
  }
}

// Runs `body` with the effective user and group of nobody (65534), as the
// kernel's permission checks see them.
void AsNobody(const std::function<void()>& body) {
  // The group changes first, while the process still has root's right to change it, and the way
  // back is the reverse: user 0 first, then the group. The real user stays root, which is what
  // lets seteuid(0) succeed. A failed switch returns before the body runs.
  ASSERT_EQ(::setegid(65534), 0);
  ASSERT_EQ(::seteuid(65534), 0);
  body();
  ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(::setegid(0), 0);
}

TEST_F(DiagnosisTest, AMissingPermissionNamesWhoseOnWhat) {
  // Must come before any row: AsNobody can switch users only from root, and the expected texts
  // name root as the owner.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  const CauseCase cases[] = {
      {"a directory that may not be entered", "C:\\LOCKED\\X.dat", FileNeed::kRead, 3,
       "$C/LOCKED/X.dat",
       "no permission for nobody to enter $C/LOCKED (owner root, group root, mode 0700)"},
      {"a directory that may be entered, not listed: the exact name is found", "C:\\HIDDEN\\x.dat",
       FileNeed::kRead, 0, "$C/HIDDEN/x.dat", "cannot be opened for reading"},
      {"a directory that may not be listed hides a name of another case", "C:\\HIDDEN\\X.DAT",
       FileNeed::kRead, 2, "$C/HIDDEN/X.DAT",
       "no permission for nobody to list $C/HIDDEN (owner root, group root, mode 0711)"},
      {"a file that may not be read", "C:\\RG\\Secret.dat", FileNeed::kRead, 5, "$C/RG/Secret.dat",
       "no permission for nobody to read $C/RG/Secret.dat (owner root, group root, mode 0600)"},
      {"an open of a readable file refused: it was to be written", "C:\\RG\\Renegade.dat",
       FileNeed::kReadWrite, 5, "$C/RG/Renegade.dat",
       "no permission for nobody to write $C/RG/Renegade.dat (owner root, group root, mode 0644)"},
      {"a file to create in a directory that may not be written", "C:\\RG\\New.dat",
       FileNeed::kCreate, 5, "$C/RG/New.dat",
       "no permission for nobody to write in $C/RG (owner root, group root, mode 0755)"},
      {"a file to remove", "C:\\RG\\Renegade.dat", FileNeed::kRemove, 5, "$C/RG/Renegade.dat",
       "no permission for nobody to write in $C/RG (owner root, group root, mode 0755)"},
      {"a drive behind a directory that may not be entered", "C:\\RG\\Renegade.dat",
       FileNeed::kRead, 0, "$TOP/locked/c/RG/Renegade.dat",
       "VESTRAN_DRIVE_C is $TOP/locked/c: no permission for nobody to enter $TOP/locked (owner "
       "root, group root, mode 0700)",
       [](MapEnvironment& env, const std::string& top) {
         // Nobody can stat $TOP/locked but not the c inside it. That stat fails with EACCES, so
         // the cause names the last directory reached, $TOP/locked, not the drive directory.
         env.Set("VESTRAN_DRIVE_C", top + "/locked/c");
       }},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    MapEnvironment env = env_;
    if (c.env) c.env(env, top_);
    Diagnosis d;
    // Only the diagnosis runs as nobody, since its text names the effective user. The result is
    // kept in d and compared after root is restored.
    AsNobody([&] { d = DiagnoseDosName(c.dos_name, c.need, c.code, env); });
    EXPECT_EQ(d.linux_path, Expand(c.path));
    EXPECT_EQ(d.cause, Expand(c.cause));
  }
}

// The flag needs both a name that resolves and a cause starting with "no file ". With RGX missing
// the walk ends earlier, and Users.dat exists as a directory, so both leave it false.
TEST_F(DiagnosisTest, OnlyAMissingFileInADirectoryThatIsCountsAsMissing) {
  EXPECT_TRUE(DiagnoseDosName("C:\\RG\\Nothing.dat", FileNeed::kRead, 0, env_).file_missing);
  EXPECT_FALSE(DiagnoseDosName("C:\\RGX\\Nothing.dat", FileNeed::kRead, 0, env_).file_missing);
  EXPECT_FALSE(DiagnoseDosName("C:\\RG\\Users.dat", FileNeed::kRead, 0, env_).file_missing);
}

// Each verb is matched with its trailing space, so "open " leaves an empty name and is rejected. A
// name is cut at a colon followed by a space: "KORVDATA.ZAR: no space" loses its message, while
// the colon in "C:\RG" stays. "find" also needs a * or ? in the name, which "the archiver" lacks.
TEST(FailedOperationTest, TakesTheVerbAndTheNameOfEveryFileOperation) {
  const struct {
    const char* where;
    bool parsed;
    FileNeed need;
    const char* name;
  } cases[] = {
      {"open C:\\RG\\DATA\\History.Dat", true, FileNeed::kReadWrite, "C:\\RG\\DATA\\History.Dat"},
      {"read Users.dat", true, FileNeed::kRead, "Users.dat"},
      {"write C:\\RG\\LOGS\\Sysop.log", true, FileNeed::kWrite, "C:\\RG\\LOGS\\Sysop.log"},
      {"append Sysop.log", true, FileNeed::kWrite, "Sysop.log"},
      {"close B.ASC", true, FileNeed::kWrite, "B.ASC"},
      {"create KORVDATA.ZAR: no space", true, FileNeed::kCreate, "KORVDATA.ZAR"},
      {"rename RandUset.dat", true, FileNeed::kCreate, "RandUset.dat"},
      {"remove Users.Bak", true, FileNeed::kRemove, "Users.Bak"},
      {"find C:\\RG\\MSGS\\*.*", true, FileNeed::kList, "C:\\RG\\MSGS\\*.*"},
      {"open My Files\\A.DAT", true, FileNeed::kReadWrite, "My Files\\A.DAT"},
      {"find the archiver", false, FileNeed::kRead, ""},
      {"copy A onto B", false, FileNeed::kRead, ""},
      {"number entry 12abc", false, FileNeed::kRead, ""},
      {"allocate memory", false, FileNeed::kRead, ""},
      {"open ", false, FileNeed::kRead, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::optional<FailedOperation> operation = FailedOperationOf(c.where);
    // An assertion, not an expectation, because the lines below dereference the result.
    ASSERT_EQ(operation.has_value(), c.parsed);
    // In rejected rows the need and name are only fillers and are not compared.
    if (!operation) continue;
    EXPECT_EQ(operation->need, c.need);
    EXPECT_EQ(operation->dos_name, c.name);
  }
}

}  // namespace
}  // namespace vestran
