/*
 * Runs PosixFileSystem against real files and checks the names it finds, the bytes it leaves and
 * the error numbers it throws. Each fixture test gets a fresh scratch folder that a MapEnvironment
 * maps as drive C. Files are set up and inspected through host paths, while the operation under
 * test takes a DOS name, so a wrong translation cannot hide itself. Failing writes run in a forked
 * child under a file size limit, and the parent then looks at what they left on the disk. The last
 * two tests need no folder and check error numbers and report text alone.
 */
#include "platform/posix_file_system.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/dos_path.h"
#include "platform/error.h"

namespace vestran {
namespace {

// A scratch folder mapped as drive C, removed with everything in it.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/vestran-fs-XXXXXX";
    // When this fails, SetUp returns with root_ still empty, and TearDown then has no folder to
    // remove.
    ASSERT_NE(::mkdtemp(templ), nullptr);
    root_ = templ;
    env_.Set("VESTRAN_DRIVE_C", root_);
  }
  void TearDown() override {
    if (!root_.empty()) RemoveTree(root_);
  }

  static void RemoveTree(const std::string& path) {
    // Whatever opendir cannot open is unlinked as a file. A directory is emptied first, because
    // rmdir takes only an empty one.
    if (DIR* d = ::opendir(path.c_str())) {
      while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        // Following "." would recurse into the same folder again, and ".." would climb out of the
        // scratch folder and delete its neighbours.
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      ::closedir(d);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  // Host paths are relative to the scratch folder.
  void MakeDir(const std::string& rel) { ASSERT_EQ(::mkdir((root_ + "/" + rel).c_str(), 0777), 0); }
  void WriteHost(const std::string& rel, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so
    // the bytes are in the file before the next call looks.
    std::ofstream(root_ + "/" + rel, std::ios::binary) << bytes;
  }
  std::string ReadHost(const std::string& rel) const {
    // A file that cannot be opened reads as an empty string, so compare with non-empty text when
    // the file has to exist.
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Names come back as the disk spells them, and the set makes the order of readdir irrelevant. A
  // folder that cannot be opened gives an empty set.
  std::set<std::string> Entries(const std::string& rel = "") const {
    std::set<std::string> names;
    if (DIR* d = ::opendir((root_ + "/" + rel).c_str())) {
      while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      ::closedir(d);
    }
    return names;
  }

  std::string ReadDos(const std::string& dos_name) {
    std::unique_ptr<File> file = fs_.Open(dos_name, OpenMode::kRead);
    // The string is sized from the file, and the check below then demands that a single ReadAt
    // fills it.
    std::string bytes(file->Size(), '\0');
    EXPECT_EQ(file->ReadAt(0, bytes.data(), bytes.size()), bytes.size());
    file->Close();
    return bytes;
  }

  // The error number that `op` throws, or 0.
  static int ErrorOf(const std::function<void()>& op) {
    // Only RunError is turned into a number. Any other exception passes through and fails the
    // test.
    try {
      op();
    } catch (const RunError& e) {
      return e.code();
    }
    return 0;
  }

  // Runs `op` in a child process whose files may not grow past `limit`
  // bytes, with SIGXFSZ ignored so that the write fails instead of killing
  // it, and returns the error number the child met (0 for none).
  static int ErrorUnderFileSizeLimit(rlim_t limit, const std::function<void()>& op) {
    // The limit cannot be lifted again by an ordinary process, so a child takes it and ends with
    // it. Memory is separate after the fork, but the files are shared, which lets the parent
    // inspect the result.
    pid_t pid = ::fork();
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // Soft and hard limit are both set.
      struct rlimit rl = {limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(250);
      int code = 0;
      try {
        op();
      } catch (const RunError& e) {
        code = e.code();
      } catch (...) {
        // 250 and 251 mark a failed setup and a foreign exception. An exit status carries only 0
        // to 255, so error codes must stay within that range and apart from these two.
        code = 251;
      }
      ::_exit(code);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, and the value returned below would mean
    // nothing.
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status);
  }

  std::string root_;
  MapEnvironment env_;
  // Holds a reference to env_, so env_ must be declared first, to be built earlier and destroyed
  // later. Drives set after construction, as in SetUp, are seen for the same reason.
  PosixFileSystem fs_{env_};
};

TEST_F(PosixFileSystemTest, FindsEveryComponentWithoutRegardToCase) {
  MakeDir("RG");
  MakeDir("RG/Data");
  WriteHost("RG/Data/HISTORY.DAT", "history");
  // The last spelling doubles two separators; the empty components between them are dropped.
  for (const char* name : {"C:\\RG\\Data\\HISTORY.DAT", "c:\\rg\\DATA\\History.Dat",
                           "C:/rg/data/history.dat", "C:\\\\RG\\\\data\\history.DAT"}) {
    EXPECT_EQ(ReadDos(name), "history") << name;
    EXPECT_TRUE(fs_.CanOpenForReading(name)) << name;
  }
  ResolvedPath path = ResolveDosPath("c:\\rg\\data\\history.dat", env_);
  EXPECT_EQ(path.error, 0);
  EXPECT_TRUE(path.exists);
  // The path carries the spelling on the disk, not the one asked for.
  EXPECT_EQ(path.host, root_ + "/RG/Data/HISTORY.DAT");
}

TEST_F(PosixFileSystemTest, ExactNameFirstThenFirstCaseVariantInByteOrder) {
  // Three names that differ only in case need a scratch folder on a case-sensitive file system.
  WriteHost("History.Dat", "mixed");
  WriteHost("HISTORY.DAT", "upper");
  WriteHost("history.dat", "lower");
  struct Case {
    const char* name;
    const char* want;
  };
  // In byte order upper-case letters come before lower-case ones.
  const Case cases[] = {
      {"C:\\History.Dat", "mixed"}, {"C:\\HISTORY.DAT", "upper"}, {"C:\\history.dat", "lower"},
      {"C:\\HiStOrY.dAt", "upper"}, {"C:\\hISTORY.DAT", "upper"},
  };
  // "HiStOrY.dAt" equals no entry exactly, so byte order decides: HISTORY.DAT comes before
  // History.Dat because "I" (0x49) sorts before "i" (0x69) in the second place, and history.dat is
  // last.
  for (const Case& c : cases) EXPECT_EQ(ReadDos(c.name), c.want) << c.name;

  // The same rule for directories on the way.
  MakeDir("data");
  MakeDir("Data");
  WriteHost("data/x", "lower dir");
  WriteHost("Data/x", "mixed dir");
  // DATA has no exact match, and "Data" sorts before "data".
  EXPECT_EQ(ReadDos("C:\\DATA\\x"), "mixed dir");
  EXPECT_EQ(ReadDos("C:\\data\\x"), "lower dir");
}

TEST_F(PosixFileSystemTest, MissingDirectoriesAndDrivesArePathNotFound) {
  MakeDir("RG");
  WriteHost("RG/Renegade.dat", "x");
  env_.Set("VESTRAN_DRIVE_E", "");
  env_.Set("VESTRAN_DRIVE_F", root_ + "/nowhere");
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"C:\\RG\\DATA\\History.Dat", kPathNotFound},    // a missing directory on the way
      {"C:\\RG\\Renegade.dat\\x", kPathNotFound},      // a file on the way
      {"C:\\NOPE\\DATA\\History.Dat", kPathNotFound},  // two missing directories
      {"D:\\RG\\Renegade.dat", kPathNotFound},         // no VESTRAN_DRIVE_D
      {"E:\\RG\\Renegade.dat", kPathNotFound},         // mapped to nothing
      {"F:\\Renegade.dat", kPathNotFound},             // mapped to a missing folder
      {"C:\\RG\\History.Dat", kFileNotFound},          // the directory exists
  };
  // A missing directory gives the same number in every mode, because the name is resolved before
  // the mode has any effect.
  for (const Case& c : cases) {
    for (OpenMode mode :
         {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
      // Creating is allowed when only the last component is missing. It would make History.Dat
      // here, and the kAppend open and the CanOpenForReading check after it would then find a
      // file.
      if (mode == OpenMode::kCreate && c.code == kFileNotFound) continue;
      EXPECT_EQ(ErrorOf([&] { fs_.Open(c.name, mode); }), c.code)
          << c.name << " mode " << static_cast<int>(mode);
    }
    EXPECT_FALSE(fs_.CanOpenForReading(c.name)) << c.name;
  }
  EXPECT_EQ(ErrorOf([&] { fs_.ReplaceWhole("D:\\x", "y"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { fs_.Remove("C:\\NOPE\\x"); }), kPathNotFound);
  // Here the folder exists and only the file is missing, so the number is 2 and not 3 as in the
  // line above.
  EXPECT_EQ(ErrorOf([&] { fs_.Remove("C:\\RG\\gone"); }), kFileNotFound);
  // A lower-case drive letter names the same drive.
  EXPECT_TRUE(fs_.CanOpenForReading("c:\\rg\\renegade.dat"));
}

TEST_F(PosixFileSystemTest, CreatedFileKeepsTheProgramsSpellingOrReplacesItsCaseVariant) {
  MakeDir("Text");
  // Opening is enough to make the file. The folder is found as "Text", while the new file keeps
  // the spelling "Bull1.ASC".
  fs_.Open("C:\\TEXT\\Bull1.ASC", OpenMode::kCreate)->Close();
  EXPECT_EQ(Entries("Text"), (std::set<std::string>{"Bull1.ASC"}));

  WriteHost("Text/BULL2.asc", "old bulletin");
  std::unique_ptr<File> file = fs_.Open("C:\\TEXT\\Bull2.ASC", OpenMode::kCreate);
  file->Append("new", 3);
  file->Close();
  EXPECT_EQ(Entries("Text"), (std::set<std::string>{"Bull1.ASC", "BULL2.asc"}));
  // The open must also cut the old text off: overwriting only its first three bytes would leave
  // "new bulletin".
  EXPECT_EQ(ReadHost("Text/BULL2.asc"), "new");

  fs_.ReplaceWhole("C:\\text\\Users.Bak", "copy");
  fs_.ReplaceWhole("C:\\text\\bull2.ASC", "whole");
  // ReplaceWhole goes through a temporary file and a rename, so this exact list also shows that no
  // temporary stays and that BULL2.asc keeps its spelling.
  EXPECT_EQ(Entries("Text"), (std::set<std::string>{"Bull1.ASC", "BULL2.asc", "Users.Bak"}));
  EXPECT_EQ(ReadHost("Text/Users.Bak"), "copy");
  EXPECT_EQ(ReadHost("Text/BULL2.asc"), "whole");
}

TEST_F(PosixFileSystemTest, NameHoldingANulByteNamesNoFile) {
  // Directory texts from a record of another release can hold any byte; a
  // NUL must not cut the name short and open or create another file.
  MakeDir("RG");
  // This is the file that a name cut at the NUL would reach.
  WriteHost("RG/B", "not this one");
  // The length 8 counts the NUL; without it the string constructor would stop there and give plain
  // "C:\RG\B".
  const std::string name = std::string("C:\\RG\\B\0", 8) + "x.ASC";
  for (OpenMode mode :
       {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
    EXPECT_EQ(ErrorOf([&] { fs_.Open(name, mode); }), kPathNotFound) << static_cast<int>(mode);
  }
  EXPECT_EQ(ErrorOf([&] { fs_.ReplaceWhole(name, "y"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { fs_.Remove(name); }), kPathNotFound);
  EXPECT_FALSE(fs_.CanOpenForReading(name));
  // Here the NUL sits in a directory component. Cut short, the name would be "C:\R", and kCreate
  // would make a file R, which the listing of the root below would show.
  EXPECT_EQ(ErrorOf([&] { fs_.Open(std::string("C:\\R\0G\\B", 8), OpenMode::kCreate); }),
            kPathNotFound);
  EXPECT_EQ(ReadHost("RG/B"), "not this one");
  EXPECT_EQ(Entries(), (std::set<std::string>{"RG"}));
  EXPECT_EQ(Entries("RG"), (std::set<std::string>{"B"}));
}

TEST_F(PosixFileSystemTest, AppendAndReadWriteNeverCreate) {
  for (OpenMode mode : {OpenMode::kAppend, OpenMode::kReadWrite, OpenMode::kRead}) {
    EXPECT_EQ(ErrorOf([&] { fs_.Open("C:\\Sysop.log", mode); }), kFileNotFound);
  }
  // The failed opens must not have left an empty log behind.
  EXPECT_TRUE(Entries().empty());

  WriteHost("SYSOP.LOG", "line 1\r\n");
  std::unique_ptr<File> log = fs_.Open("C:\\Sysop.log", OpenMode::kAppend);
  log->Append("line 2\r\n", 8);
  log->Close();
  std::unique_ptr<File> users = fs_.Open("C:\\sysop.log", OpenMode::kReadWrite);
  users->WriteAt(5, "X", 1);
  users->Close();
  EXPECT_EQ(ReadHost("SYSOP.LOG"), "line X\r\nline 2\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"SYSOP.LOG"}));
}

TEST_F(PosixFileSystemTest, DirectoryWhereAFileIsExpectedIsAccessDenied) {
  MakeDir("Sysop.log");
  for (OpenMode mode :
       {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
    // Linux lets a directory be opened for reading, so there the check for a regular file refuses
    // it, while an open for writing fails with EISDIR. Both end as kAccessDenied.
    EXPECT_EQ(ErrorOf([&] { fs_.Open("C:\\SYSOP.LOG", mode); }), kAccessDenied)
        << static_cast<int>(mode);
  }
  EXPECT_FALSE(fs_.CanOpenForReading("C:\\Sysop.log"));
  // A bare drive is a directory too.
  EXPECT_EQ(ErrorOf([&] { fs_.Open("C:\\", OpenMode::kRead); }), kAccessDenied);
}

TEST_F(PosixFileSystemTest, ReadAtStopsAtTheEnd) {
  WriteHost("f", "abcdef");
  std::unique_ptr<File> file = fs_.Open("C:\\F", OpenMode::kRead);
  char buf[8];
  EXPECT_EQ(file->Size(), 6u);
  // Eight bytes are asked for at position 4 of 6, so two come back. A short count marks the end
  // and is no error.
  EXPECT_EQ(file->ReadAt(4, buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(file->ReadAt(6, buf, sizeof buf), 0u);
  // The file reports the name as the program spelled it, not "f" as on the disk.
  EXPECT_EQ(file->name(), "C:\\F");
}

TEST_F(PosixFileSystemTest, FailedWriteIsDiskWriteError) {
  // kAppend does not create, so the log has to exist beforehand.
  WriteHost("Sysop.log", "");
  const std::string bytes(100, 'x');
  EXPECT_EQ(ErrorUnderFileSizeLimit(10,
                                    [&] {
                                      std::unique_ptr<File> log =
                                          fs_.Open("C:\\Sysop.log", OpenMode::kAppend);
                                      // The first write is cut to the 10 bytes that fit. Append
                                      // goes on with the other 90 at the limit, gets EFBIG, and
                                      // that maps to kDiskWriteError.
                                      log->Append(bytes.data(), bytes.size());
                                    }),
            kDiskWriteError);
  // What fitted was written, as on a full disk.
  EXPECT_EQ(ReadHost("Sysop.log"), std::string(10, 'x'));

  EXPECT_EQ(ErrorUnderFileSizeLimit(10,
                                    [&] {
                                      std::unique_ptr<File> file =
                                          fs_.Open("C:\\B.ASC", OpenMode::kCreate);
                                      // Starting at position 5, five bytes fit below the limit
                                      // before the next write fails.
                                      file->WriteAt(5, bytes.data(), bytes.size());
                                    }),
            kDiskWriteError);
}

TEST_F(PosixFileSystemTest, FailedReplaceWholeLeavesTheOldFile) {
  WriteHost("RandUset.Dat", "old settings");
  // The limit strikes the temporary file after 20 of its 100 bytes, so the rename is not reached
  // and the old file is untouched.
  EXPECT_EQ(ErrorUnderFileSizeLimit(
                20, [&] { fs_.ReplaceWhole("C:\\RANDUSET.DAT", std::string(100, 'n')); }),
            kDiskWriteError);
  EXPECT_EQ(ReadHost("RandUset.Dat"), "old settings");
  // No temporary file is left behind.
  EXPECT_EQ(Entries(), (std::set<std::string>{"RandUset.Dat"}));

  // The same route with room for the 12 new bytes succeeds, which shows that the limit caused the
  // failure above and not the child process.
  EXPECT_EQ(
      ErrorUnderFileSizeLimit(200, [&] { fs_.ReplaceWhole("C:\\RANDUSET.DAT", "new settings"); }),
      0);
  EXPECT_EQ(ReadHost("RandUset.Dat"), "new settings");
  EXPECT_EQ(Entries(), (std::set<std::string>{"RandUset.Dat"}));
}

TEST_F(PosixFileSystemTest, CopyWholeReplacesTheCopyButNeverCopiesAFileOntoItself) {
  MakeDir("DATA");
  WriteHost("DATA/USERS.DAT", "the users");
  WriteHost("USERS.BAK", "an older copy");
  fs_.CopyWhole("C:\\DATA\\Users.dat", "C:\\Users.Bak");
  // The copy lands on the existing USERS.BAK although the target was spelled Users.Bak.
  EXPECT_EQ(ReadHost("USERS.BAK"), "the users");
  EXPECT_EQ(Entries(), (std::set<std::string>{"DATA", "USERS.BAK"}));

  // The same file under another spelling, a second name and a symbolic link:
  // refused before anything is written, and the file keeps its inode.
  ASSERT_EQ(::link((root_ + "/DATA/USERS.DAT").c_str(), (root_ + "/DATA/HARD.BAK").c_str()), 0);
  // A relative link is followed from the folder that holds it, here DATA.
  ASSERT_EQ(::symlink("USERS.DAT", (root_ + "/DATA/LINK.BAK").c_str()), 0);
  struct stat before;
  ASSERT_EQ(::stat((root_ + "/DATA/USERS.DAT").c_str(), &before), 0);
  for (const char* to : {"C:\\data\\users.dat", "C:\\DATA\\Hard.Bak", "C:\\DATA\\link.bak"}) {
    EXPECT_EQ(ErrorOf([&] { fs_.CopyWhole("C:\\DATA\\Users.dat", to); }), kAccessDenied) << to;
    // ErrorOf keeps only the number, so the copy is tried again to read the text of the error. If
    // nothing is thrown, the check above has already failed.
    try {
      fs_.CopyWhole("C:\\DATA\\Users.dat", to);
    } catch (const RunError& e) {
      EXPECT_EQ(e.where(), std::string("copy C:\\DATA\\Users.dat onto ") + to);
    }
  }
  struct stat after;
  ASSERT_EQ(::stat((root_ + "/DATA/USERS.DAT").c_str(), &after), 0);
  // Equal bytes would not reveal a copy renamed over its source; a changed inode would.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadHost("DATA/USERS.DAT"), "the users");
  EXPECT_EQ(Entries("DATA"), (std::set<std::string>{"HARD.BAK", "LINK.BAK", "USERS.DAT"}));
}

TEST(ErrorCodeFromErrnoTest, MapsSystemErrorsToTheProgramsNumbers) {
  struct Case {
    int err;
    bool writing;
    int code;
  };
  // ENOENT gives the same code for reading and writing, while EIO depends on the flag. ENOSPC,
  // EFBIG and EDQUOT have no case of their own and reach kDiskWriteError through the default.
  const Case cases[] = {
      {ENOENT, false, kFileNotFound},  {ENOENT, true, kFileNotFound},
      {ENOTDIR, false, kPathNotFound}, {ENAMETOOLONG, true, kPathNotFound},
      {EACCES, false, kAccessDenied},  {EPERM, true, kAccessDenied},
      {EISDIR, true, kAccessDenied},   {EROFS, true, kAccessDenied},
      {EIO, false, kDiskReadError},    {EIO, true, kDiskWriteError},
      {ENOSPC, true, kDiskWriteError}, {EFBIG, true, kDiskWriteError},
      {EDQUOT, true, kDiskWriteError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorCodeFromErrno(c.err, c.writing), c.code) << c.err << " " << c.writing;
  }
}

TEST(RunErrorTest, ReportNamesTheNumberAndTheOperation) {
  RunError e(kFileNotFound, "open C:\\RG\\DATA\\History.Dat");
  // Report supplies the closing period, so the operation text is passed without one.
  EXPECT_EQ(e.Report(), "Runtime error 2 at open C:\\RG\\DATA\\History.Dat.");
}

}  // namespace
}  // namespace vestran
