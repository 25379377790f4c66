#include "filesystem/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "dosnames/dos_path.h"
#include "system/error.h"
#include "tests/testing/error_probes.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

// A scratch folder mapped as drive C, removed with everything in it.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("VESTRAN_DRIVE_C", root_.path()); }

  // Host paths are relative to the scratch folder.
  void MakeDir(const std::string& rel) { ASSERT_EQ(::mkdir(root_.Path(rel).c_str(), 0777), 0); }
  std::string ReadDos(const std::string& dos_name) {
    std::unique_ptr<File> file = fs_.Open(dos_name, OpenMode::kRead);
    std::string bytes(file->Size(), '\0');
    EXPECT_EQ(file->ReadAt(0, bytes.data(), bytes.size()), bytes.size());
    file->Close();
    return bytes;
  }

  ScratchDir root_{"fs"};
  MapEnvironment env_;
  PosixFileSystem fs_{env_};
};

TEST_F(PosixFileSystemTest, FindsEveryComponentWithoutRegardToCase) {
  MakeDir("RG");
  MakeDir("RG/Data");
  root_.Write("RG/Data/HISTORY.DAT", "history");
  for (const char* name : {"C:\\RG\\Data\\HISTORY.DAT", "c:\\rg\\DATA\\History.Dat",
                           "C:/rg/data/history.dat", "C:\\\\RG\\\\data\\history.DAT"}) {
    EXPECT_EQ(ReadDos(name), "history") << name;
    EXPECT_TRUE(fs_.CanOpenForReading(name)) << name;
  }
  ResolvedPath path = ResolveDosPath("c:\\rg\\data\\history.dat", env_);
  EXPECT_EQ(path.error, 0);
  EXPECT_TRUE(path.exists);
  EXPECT_EQ(path.host, root_.Path("RG/Data/HISTORY.DAT"));
}

TEST_F(PosixFileSystemTest, ExactNameFirstThenFirstCaseVariantInByteOrder) {
  root_.Write("History.Dat", "mixed");
  root_.Write("HISTORY.DAT", "upper");
  root_.Write("history.dat", "lower");
  struct Case {
    const char* name;
    const char* want;
  };
  // In byte order upper-case letters come before lower-case ones.
  const Case cases[] = {
      {"C:\\History.Dat", "mixed"}, {"C:\\HISTORY.DAT", "upper"}, {"C:\\history.dat", "lower"},
      {"C:\\HiStOrY.dAt", "upper"}, {"C:\\hISTORY.DAT", "upper"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDos(c.name), c.want) << c.name;

  // The same rule for directories on the way.
  MakeDir("data");
  MakeDir("Data");
  root_.Write("data/x", "lower dir");
  root_.Write("Data/x", "mixed dir");
  EXPECT_EQ(ReadDos("C:\\DATA\\x"), "mixed dir");
  EXPECT_EQ(ReadDos("C:\\data\\x"), "lower dir");
}

TEST_F(PosixFileSystemTest, MissingDirectoriesAndDrivesArePathNotFound) {
  MakeDir("RG");
  root_.Write("RG/Renegade.dat", "x");
  env_.Set("VESTRAN_DRIVE_E", "");
  env_.Set("VESTRAN_DRIVE_F", root_.Path("nowhere"));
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
  for (const Case& c : cases) {
    for (OpenMode mode :
         {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
      if (mode == OpenMode::kCreate && c.code == kFileNotFound) continue;
      EXPECT_EQ(ErrorOf([&] { fs_.Open(c.name, mode); }), c.code)
          << c.name << " mode " << static_cast<int>(mode);
    }
    EXPECT_FALSE(fs_.CanOpenForReading(c.name)) << c.name;
  }
  EXPECT_EQ(ErrorOf([&] { fs_.ReplaceWhole("D:\\x", "y"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { fs_.Remove("C:\\NOPE\\x"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { fs_.Remove("C:\\RG\\gone"); }), kFileNotFound);
  // A lower-case drive letter names the same drive.
  EXPECT_TRUE(fs_.CanOpenForReading("c:\\rg\\renegade.dat"));
}

TEST_F(PosixFileSystemTest, CreatedFileKeepsTheProgramsSpellingOrReplacesItsCaseVariant) {
  MakeDir("Text");
  fs_.Open("C:\\TEXT\\Bull1.ASC", OpenMode::kCreate)->Close();
  EXPECT_EQ(root_.Entries("Text"), (std::set<std::string>{"Bull1.ASC"}));

  root_.Write("Text/BULL2.asc", "old bulletin");
  std::unique_ptr<File> file = fs_.Open("C:\\TEXT\\Bull2.ASC", OpenMode::kCreate);
  file->Append("new", 3);
  file->Close();
  EXPECT_EQ(root_.Entries("Text"), (std::set<std::string>{"Bull1.ASC", "BULL2.asc"}));
  EXPECT_EQ(root_.Read("Text/BULL2.asc"), "new");

  fs_.ReplaceWhole("C:\\text\\Users.Bak", "copy");
  fs_.ReplaceWhole("C:\\text\\bull2.ASC", "whole");
  EXPECT_EQ(root_.Entries("Text"), (std::set<std::string>{"Bull1.ASC", "BULL2.asc", "Users.Bak"}));
  EXPECT_EQ(root_.Read("Text/Users.Bak"), "copy");
  EXPECT_EQ(root_.Read("Text/BULL2.asc"), "whole");
}

TEST_F(PosixFileSystemTest, NameHoldingANulByteNamesNoFile) {
  // Directory texts from a record of another release can hold any byte; a
  // NUL must not cut the name short and open or create another file.
  MakeDir("RG");
  root_.Write("RG/B", "not this one");
  const std::string name = std::string("C:\\RG\\B\0", 8) + "x.ASC";
  for (OpenMode mode :
       {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
    EXPECT_EQ(ErrorOf([&] { fs_.Open(name, mode); }), kPathNotFound) << static_cast<int>(mode);
  }
  EXPECT_EQ(ErrorOf([&] { fs_.ReplaceWhole(name, "y"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { fs_.Remove(name); }), kPathNotFound);
  EXPECT_FALSE(fs_.CanOpenForReading(name));
  EXPECT_EQ(ErrorOf([&] { fs_.Open(std::string("C:\\R\0G\\B", 8), OpenMode::kCreate); }),
            kPathNotFound);
  EXPECT_EQ(root_.Read("RG/B"), "not this one");
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"RG"}));
  EXPECT_EQ(root_.Entries("RG"), (std::set<std::string>{"B"}));
}

TEST_F(PosixFileSystemTest, AppendAndReadWriteNeverCreate) {
  for (OpenMode mode : {OpenMode::kAppend, OpenMode::kReadWrite, OpenMode::kRead}) {
    EXPECT_EQ(ErrorOf([&] { fs_.Open("C:\\Sysop.log", mode); }), kFileNotFound);
  }
  EXPECT_TRUE(root_.Entries().empty());

  root_.Write("SYSOP.LOG", "line 1\r\n");
  std::unique_ptr<File> log = fs_.Open("C:\\Sysop.log", OpenMode::kAppend);
  log->Append("line 2\r\n", 8);
  log->Close();
  std::unique_ptr<File> users = fs_.Open("C:\\sysop.log", OpenMode::kReadWrite);
  users->WriteAt(5, "X", 1);
  users->Close();
  EXPECT_EQ(root_.Read("SYSOP.LOG"), "line X\r\nline 2\r\n");
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"SYSOP.LOG"}));
}

TEST_F(PosixFileSystemTest, DirectoryWhereAFileIsExpectedIsAccessDenied) {
  MakeDir("Sysop.log");
  for (OpenMode mode :
       {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
    EXPECT_EQ(ErrorOf([&] { fs_.Open("C:\\SYSOP.LOG", mode); }), kAccessDenied)
        << static_cast<int>(mode);
  }
  EXPECT_FALSE(fs_.CanOpenForReading("C:\\Sysop.log"));
  // A bare drive is a directory too.
  EXPECT_EQ(ErrorOf([&] { fs_.Open("C:\\", OpenMode::kRead); }), kAccessDenied);
}

TEST_F(PosixFileSystemTest, ReadAtStopsAtTheEnd) {
  root_.Write("f", "abcdef");
  std::unique_ptr<File> file = fs_.Open("C:\\F", OpenMode::kRead);
  char buf[8];
  EXPECT_EQ(file->Size(), 6u);
  EXPECT_EQ(file->ReadAt(4, buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(file->ReadAt(6, buf, sizeof buf), 0u);
  EXPECT_EQ(file->name(), "C:\\F");
}

TEST_F(PosixFileSystemTest, FailedWriteIsDiskWriteError) {
  root_.Write("Sysop.log", "");
  const std::string bytes(100, 'x');
  EXPECT_EQ(ErrorUnderFileSizeLimit(10,
                                    [&] {
                                      std::unique_ptr<File> log =
                                          fs_.Open("C:\\Sysop.log", OpenMode::kAppend);
                                      log->Append(bytes.data(), bytes.size());
                                    }),
            kDiskWriteError);
  // What fitted was written, as on a full disk.
  EXPECT_EQ(root_.Read("Sysop.log"), std::string(10, 'x'));

  EXPECT_EQ(ErrorUnderFileSizeLimit(10,
                                    [&] {
                                      std::unique_ptr<File> file =
                                          fs_.Open("C:\\B.ASC", OpenMode::kCreate);
                                      file->WriteAt(5, bytes.data(), bytes.size());
                                    }),
            kDiskWriteError);
}

TEST_F(PosixFileSystemTest, FailedReplaceWholeLeavesTheOldFile) {
  root_.Write("RandUset.Dat", "old settings");
  EXPECT_EQ(ErrorUnderFileSizeLimit(
                20, [&] { fs_.ReplaceWhole("C:\\RANDUSET.DAT", std::string(100, 'n')); }),
            kDiskWriteError);
  EXPECT_EQ(root_.Read("RandUset.Dat"), "old settings");
  // No temporary file is left behind.
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"RandUset.Dat"}));

  EXPECT_EQ(
      ErrorUnderFileSizeLimit(200, [&] { fs_.ReplaceWhole("C:\\RANDUSET.DAT", "new settings"); }),
      0);
  EXPECT_EQ(root_.Read("RandUset.Dat"), "new settings");
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"RandUset.Dat"}));
}

TEST_F(PosixFileSystemTest, CopyWholeReplacesTheCopyButNeverCopiesAFileOntoItself) {
  MakeDir("DATA");
  root_.Write("DATA/USERS.DAT", "the users");
  root_.Write("USERS.BAK", "an older copy");
  fs_.CopyWhole("C:\\DATA\\Users.dat", "C:\\Users.Bak");
  EXPECT_EQ(root_.Read("USERS.BAK"), "the users");
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"DATA", "USERS.BAK"}));

  // The same file under another spelling, a second name and a symbolic link:
  // refused before anything is written, and the file keeps its inode.
  ASSERT_EQ(::link(root_.Path("DATA/USERS.DAT").c_str(), root_.Path("DATA/HARD.BAK").c_str()), 0);
  ASSERT_EQ(::symlink("USERS.DAT", root_.Path("DATA/LINK.BAK").c_str()), 0);
  struct stat before;
  ASSERT_EQ(::stat(root_.Path("DATA/USERS.DAT").c_str(), &before), 0);
  for (const char* to : {"C:\\data\\users.dat", "C:\\DATA\\Hard.Bak", "C:\\DATA\\link.bak"}) {
    EXPECT_EQ(ErrorOf([&] { fs_.CopyWhole("C:\\DATA\\Users.dat", to); }), kAccessDenied) << to;
    try {
      fs_.CopyWhole("C:\\DATA\\Users.dat", to);
    } catch (const RunError& e) {
      EXPECT_EQ(e.where(), std::string("copy C:\\DATA\\Users.dat onto ") + to);
    }
  }
  struct stat after;
  ASSERT_EQ(::stat(root_.Path("DATA/USERS.DAT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(root_.Read("DATA/USERS.DAT"), "the users");
  EXPECT_EQ(root_.Entries("DATA"), (std::set<std::string>{"HARD.BAK", "LINK.BAK", "USERS.DAT"}));
}

// The mode, owner and kind of a file, and its contents.
struct HostFile {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  bool link = false;
};

HostFile Inspect(const std::string& path) {
  HostFile file;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) file.link = S_ISLNK(st.st_mode);
  if (::stat(path.c_str(), &st) == 0) {
    file.mode = st.st_mode & 07777;
    file.uid = st.st_uid;
    file.gid = st.st_gid;
  }
  return file;
}

constexpr uid_t kOtherOwner = 65534;

TEST_F(PosixFileSystemTest, ReplaceWholeRefusesAFileItsOwnerMayNotWrite) {
  struct Case {
    mode_t mode;
    int code;
  };
  // Only the owner's write bit counts, as DOS's read-only attribute: group
  // and others do not make the file writable, nor does running as root.
  const Case cases[] = {
      {0444, kAccessDenied},
      {0400, kAccessDenied},
      {0466, kAccessDenied},
      {0000, kAccessDenied},
      {0644, 0},
      {0200, 0},
  };
  for (const Case& c : cases) {
    root_.Write("Plevorin.Cfg", "old table");
    ASSERT_EQ(::chmod(root_.Path("Plevorin.Cfg").c_str(), c.mode), 0);
    EXPECT_EQ(ErrorOf([&] { fs_.ReplaceWhole("C:\\PLEVORIN.CFG", "new table"); }), c.code)
        << std::oct << c.mode;
    EXPECT_EQ(root_.Read("Plevorin.Cfg"), c.code == 0 ? "new table" : "old table")
        << std::oct << c.mode;
    EXPECT_EQ(Inspect(root_.Path("Plevorin.Cfg")).mode, c.mode) << std::oct << c.mode;
    EXPECT_EQ(root_.Entries(), std::set<std::string>{"Plevorin.Cfg"}) << std::oct << c.mode;
    ::unlink(root_.Path("Plevorin.Cfg").c_str());
  }
  try {
    root_.Write("RandUset.dat", "1\r\n2\r\n");
    ::chmod(root_.Path("RandUset.dat").c_str(), 0444);
    fs_.ReplaceWhole("C:\\RandUset.dat", "3\r\n4\r\n");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const RunError& e) {
    EXPECT_EQ(e.Report(), "Runtime error 5 at create C:\\RandUset.dat.");
  }
}

TEST_F(PosixFileSystemTest, ReplaceWholeRefusesAReadOnlyFileOfAnotherUser) {
  // The same for a user who is not root, in a folder they may write to (so
  // that a rename over the file would work).
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  ASSERT_EQ(::chmod(root_.path().c_str(), 0777), 0);
  root_.Write("Fdnet.dat", "old list");
  const std::string path = root_.Path("Fdnet.dat");
  ASSERT_EQ(::chown(path.c_str(), kOtherOwner, kOtherOwner), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setresgid(kOtherOwner, kOtherOwner, kOtherOwner) != 0 ||
        ::setresuid(kOtherOwner, kOtherOwner, kOtherOwner) != 0) {
      ::_exit(250);
    }
    ::_exit(ErrorOf([&] { fs_.ReplaceWhole("C:\\FDNET.DAT", "new list"); }));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kAccessDenied);
  EXPECT_EQ(root_.Read("Fdnet.dat"), "old list");
  EXPECT_EQ(root_.Entries(), std::set<std::string>{"Fdnet.dat"});
}

TEST_F(PosixFileSystemTest, ReplaceWholeWritesThroughASymbolicLink) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name -> what it holds
    std::string target;                                      // relative to the scratch folder
  };
  MakeDir("bbs");
  MakeDir("etc");
  const Case cases[] = {
      {"relative to the link's folder", {{"bbs/Plevorin.Cfg", "../etc/rank.cfg"}}, "etc/rank.cfg"},
      {"absolute", {{"bbs/Plevorin.Cfg", root_.Path("etc/rank.cfg")}}, "etc/rank.cfg"},
      {"a link to a link",
       {{"bbs/Plevorin.Cfg", "second"}, {"bbs/second", "../etc/rank.cfg"}},
       "etc/rank.cfg"},
      {"beside the link", {{"bbs/Plevorin.Cfg", "rank.cfg"}}, "bbs/rank.cfg"},
  };
  for (const Case& c : cases) {
    root_.Write(c.target, "old table");
    const std::string target = root_.Path("") + c.target;
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    if (root) {
      ASSERT_EQ(::chown(target.c_str(), kOtherOwner, kOtherOwner), 0);
    }
    for (const auto& [name, holds] : c.links) {
      ASSERT_EQ(::symlink(holds.c_str(), root_.Path(name).c_str()), 0) << c.what;
    }
    const std::set<std::string> bbs_before = root_.Entries("bbs");
    const std::set<std::string> etc_before = root_.Entries("etc");

    fs_.ReplaceWhole("C:\\BBS\\plevorin.cfg", "new table");

    EXPECT_EQ(root_.Read(c.target), "new table") << c.what;
    for (const auto& [name, holds] : c.links) {
      EXPECT_TRUE(Inspect(root_.Path(name)).link) << c.what << ": " << name;
      char buf[4096];
      ssize_t n = ::readlink(root_.Path(name).c_str(), buf, sizeof buf);
      EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), holds) << c.what;
    }
    const HostFile after = Inspect(target);
    EXPECT_FALSE(after.link) << c.what;
    EXPECT_EQ(after.mode, 0640u) << c.what;
    if (root) {
      EXPECT_EQ(after.uid, kOtherOwner) << c.what;
      EXPECT_EQ(after.gid, kOtherOwner) << c.what;
    }
    EXPECT_EQ(root_.Entries("bbs"), bbs_before) << c.what;
    EXPECT_EQ(root_.Entries("etc"), etc_before) << c.what;
    for (const auto& [name, holds] : c.links) ::unlink(root_.Path(name).c_str());
    ::unlink(target.c_str());
  }
}

TEST_F(PosixFileSystemTest, ReplaceWholeThroughABrokenOrReadOnlyLink) {
  MakeDir("bbs");
  MakeDir("etc");
  // A link to nothing yet: the file is made where it points.
  ASSERT_EQ(::symlink("../etc/new.dat", root_.Path("bbs/RandUset.dat").c_str()), 0);
  fs_.ReplaceWhole("C:\\bbs\\RandUset.dat", "25\r\n30\r\n");
  EXPECT_TRUE(Inspect(root_.Path("bbs/RandUset.dat")).link);
  EXPECT_EQ(root_.Read("etc/new.dat"), "25\r\n30\r\n");

  // A read-only target is refused, and so is a link that never ends.
  root_.Write("etc/list.dat", "old list");
  ASSERT_EQ(::chmod(root_.Path("etc/list.dat").c_str(), 0444), 0);
  ASSERT_EQ(::symlink("../etc/list.dat", root_.Path("bbs/Fdnet.dat").c_str()), 0);
  EXPECT_EQ(ErrorOf([&] { fs_.ReplaceWhole("C:\\bbs\\Fdnet.dat", "new list"); }), kAccessDenied);
  EXPECT_EQ(root_.Read("etc/list.dat"), "old list");
  ASSERT_EQ(::symlink("loop.b", root_.Path("bbs/loop.a").c_str()), 0);
  ASSERT_EQ(::symlink("loop.a", root_.Path("bbs/loop.b").c_str()), 0);
  EXPECT_EQ(ErrorOf([&] { fs_.ReplaceWhole("C:\\bbs\\loop.a", "x"); }), kPathNotFound);
  EXPECT_EQ(root_.Entries("bbs"),
            (std::set<std::string>{"Fdnet.dat", "RandUset.dat", "loop.a", "loop.b"}));
  EXPECT_EQ(root_.Entries("etc"), (std::set<std::string>{"list.dat", "new.dat"}));
}

TEST_F(PosixFileSystemTest, ReplaceWholeKeepsTheOwnerUnderRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  root_.Write("Plevorin.Cfg", "old table");
  const std::string path = root_.Path("Plevorin.Cfg");
  ASSERT_EQ(::chown(path.c_str(), kOtherOwner, kOtherOwner), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  fs_.ReplaceWhole("C:\\Plevorin.Cfg", "new table");
  EXPECT_EQ(root_.Read("Plevorin.Cfg"), "new table");
  const HostFile after = Inspect(path);
  EXPECT_EQ(after.uid, kOtherOwner);
  EXPECT_EQ(after.gid, kOtherOwner);
  EXPECT_EQ(after.mode, 0600u);
}

TEST_F(PosixFileSystemTest, ReplaceHostFileTakesThePathAsWritten) {
  // No search without regard to case: a file whose name differs in case is
  // another file, and is left alone.
  root_.Write("SCREEN.DUMP", "the sysop's own file");
  fs_.ReplaceHostFile(root_.Path("screen.dump"), "the dump");
  EXPECT_EQ(root_.Read("SCREEN.DUMP"), "the sysop's own file");
  EXPECT_EQ(root_.Read("screen.dump"), "the dump");
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"SCREEN.DUMP", "screen.dump"}));

  // Replaced again, it keeps its mode; root's is a file of root's own with
  // 0644 less the umask, whatever mode and owner the old file had.
  const std::string dump = root_.Path("screen.dump");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dump.c_str(), kOtherOwner, kOtherOwner), 0);
  }
  ASSERT_EQ(::chmod(dump.c_str(), root ? 06777 : 0600), 0);
  const mode_t saved_umask = ::umask(027);
  fs_.ReplaceHostFile(dump, "a later dump");
  ::umask(saved_umask);
  EXPECT_EQ(root_.Read("screen.dump"), "a later dump");
  const HostFile after = Inspect(dump);
  EXPECT_EQ(after.mode, root ? 0640u : 0600u);
  if (root) {
    EXPECT_EQ(after.uid, 0u);
  }

  // A missing folder on the way is as for a DOS name.
  EXPECT_EQ(ErrorOf([&] { fs_.ReplaceHostFile(root_.Path("gone/screen.dump"), "x"); }),
            kPathNotFound);
  EXPECT_EQ(root_.Entries(), (std::set<std::string>{"SCREEN.DUMP", "screen.dump"}));
}

// What a file operation through a name gives: the error number (0 for
// none) and the line for the sysop.
struct Outcome {
  int code = 0;
  std::string detail;
};

Outcome OutcomeOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const RunError& e) {
    return {e.code(), e.detail()};
  }
  return {};
}

std::string AccountOf(uid_t uid) {
  struct passwd* pw = ::getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return pw != nullptr ? std::string(pw->pw_name) + " (" + number + ")" : number;
}

// The operations of the programs on a name, each as the file system gets it.
struct NamedOperation {
  const char* what;
  bool writes;
  const char* followed;  // what a file that held "old" holds after it
  std::function<void(FileSystem&, const std::string&)> op;
};

std::vector<NamedOperation> OperationsOnAName() {
  return {
      {"read", false, "old",
       [](FileSystem& fs, const std::string& n) { fs.Open(n, OpenMode::kRead); }},
      {"rewrite in place", true, "old",
       [](FileSystem& fs, const std::string& n) { fs.Open(n, OpenMode::kReadWrite); }},
      {"create", true, "",
       [](FileSystem& fs, const std::string& n) { fs.Open(n, OpenMode::kCreate); }},
      {"append", true, "old",
       [](FileSystem& fs, const std::string& n) { fs.Open(n, OpenMode::kAppend); }},
      {"append text", true, "olda line\r\n",
       [](FileSystem& fs, const std::string& n) { fs.AppendText(n, "a line\r\n", false); }},
      {"append text, created", true, "olda line\r\n",
       [](FileSystem& fs, const std::string& n) { fs.AppendText(n, "a line\r\n", true); }},
      {"replace whole", true, "new bytes",
       [](FileSystem& fs, const std::string& n) { fs.ReplaceWhole(n, "new bytes"); }},
      {"copy onto", true, "plain",
       [](FileSystem& fs, const std::string& n) { fs.CopyWhole("C:\\plain.dat", n); }},
      {"copy from", false, "old",
       [](FileSystem& fs, const std::string& n) { fs.CopyWhole(n, "C:\\copy.dat"); }},
  };
}

// Links planted by another account, in a folder of root's: nothing is read
// or written through them, and the error says which link and whose.
TEST_F(PosixFileSystemTest, LinksAnotherAccountPlantedAreNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  MakeDir("outside");
  MakeDir("TEXT");
  root_.Write("outside/secret", "root's own bytes");
  ASSERT_EQ(::chmod(root_.Path("outside/secret").c_str(), 0600), 0);
  root_.Write("plain.dat", "plain");
  const std::string planted_file = root_.Path("TEXT/BULL1.ASC");
  const std::string planted_dir = root_.Path("MSGS");
  ASSERT_EQ(::symlink(root_.Path("outside/secret").c_str(), planted_file.c_str()), 0);
  ASSERT_EQ(::symlink("outside", planted_dir.c_str()), 0);
  ASSERT_EQ(::lchown(planted_file.c_str(), kOtherOwner, kOtherOwner), 0);
  ASSERT_EQ(::lchown(planted_dir.c_str(), kOtherOwner, kOtherOwner), 0);
  const std::string cause = ": a symbolic link owned by " + AccountOf(kOtherOwner) +
                            ", in a directory owned by root; remove it or make it yours";
  struct Name {
    const char* dos_name;
    std::string link;
  };
  const Name names[] = {
      {"C:\\TEXT\\Bull1.asc", planted_file},  // the file's own name
      {"C:\\MSGS\\SECRET", planted_dir},      // a folder on the way
      {"C:\\MSGS\\NEW.DAT", planted_dir},     // a folder on the way to a new file
  };
  PosixFileSystem setup_fs(env_, ".vestran-setup-tmp-", "vestran-setup");
  for (const Name& name : names) {
    for (const NamedOperation& op : OperationsOnAName()) {
      for (PosixFileSystem* fs : {&fs_, &setup_fs}) {
        const std::string program = fs == &fs_ ? "vestran" : "vestran-setup";
        SCOPED_TRACE(std::string(name.dos_name) + ", " + op.what + ", " + program);
        Outcome outcome = OutcomeOf([&] { op.op(*fs, name.dos_name); });
        EXPECT_EQ(outcome.code, kAccessDenied);
        EXPECT_EQ(outcome.detail, program + ": will not " + (op.writes ? "write" : "read") +
                                      " through a link another account made: " + name.link + cause);
        EXPECT_FALSE(fs->CanOpenForReading(name.dos_name));
        EXPECT_EQ(root_.Read("outside/secret"), "root's own bytes");
        EXPECT_EQ(root_.Entries("outside"), std::set<std::string>{"secret"});
        EXPECT_EQ(root_.Entries(), (std::set<std::string>{"MSGS", "TEXT", "outside", "plain.dat"}));
      }
    }
  }
  // Removing the link itself takes nothing from where it points.
  fs_.Remove("C:\\TEXT\\BULL1.ASC");
  EXPECT_EQ(root_.Entries("TEXT"), std::set<std::string>{});
  EXPECT_EQ(OutcomeOf([&] { fs_.Remove("C:\\MSGS\\SECRET"); }).code, kAccessDenied);
  EXPECT_EQ(root_.Read("outside/secret"), "root's own bytes");
}

// A link made by the running user, by root, or by the owner of the folder
// that holds it is followed wherever it points.
TEST_F(PosixFileSystemTest, LinksOfTheSysopOrTheFoldersOwnerAreFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  MakeDir("outside");
  MakeDir("TEXT");
  MakeDir("theirs");
  ASSERT_EQ(::chown(root_.Path("theirs").c_str(), kOtherOwner, kOtherOwner), 0);
  root_.Write("plain.dat", "plain");
  struct Case {
    const char* what;
    const char* link;  // under the scratch folder
    uid_t owner;
    const char* dos_name;
  };
  const Case cases[] = {
      {"the running user's, in root's folder", "TEXT/BULL1.ASC", 0, "C:\\TEXT\\BULL1.ASC"},
      {"the folder owner's", "theirs/BULL1.ASC", kOtherOwner, "C:\\THEIRS\\BULL1.ASC"},
  };
  for (const Case& c : cases) {
    for (const NamedOperation& op : OperationsOnAName()) {
      SCOPED_TRACE(std::string(c.what) + ", " + op.what);
      root_.Write("outside/target", "old");
      const std::string link = root_.Path("") + c.link;
      ASSERT_EQ(::symlink(root_.Path("outside/target").c_str(), link.c_str()), 0);
      ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
      EXPECT_TRUE(fs_.CanOpenForReading(c.dos_name));
      EXPECT_EQ(OutcomeOf([&] { op.op(fs_, c.dos_name); }).code, 0);
      EXPECT_EQ(root_.Read("outside/target"), op.followed);
      // The link stays a link.
      EXPECT_TRUE(Inspect(link).link);
      ::unlink(link.c_str());
    }
  }
}

// The drive's folder is held from its first use: after it, or a folder
// above it, has been renamed and another tree put at its path, every
// operation on a name of the drive meets the tree it found first, and the
// other tree stays as it is.
TEST(HeldDriveTest, RenamedDriveFolderSendsNoOperationElsewhere) {
  for (const char* renamed : {"top/drive", "top"}) {
    for (const NamedOperation& op : OperationsOnAName()) {
      SCOPED_TRACE(std::string(renamed) + " renamed, " + op.what);
      ScratchDir scratch("held-drive");
      auto make_tree = [&](const std::string& bytes) {
        ::mkdir(scratch.Path("top").c_str(), 0755);
        ASSERT_EQ(::mkdir(scratch.Path("top/drive").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(scratch.Path("top/drive/RG").c_str(), 0755), 0);
        scratch.Write("top/drive/RG/F.DAT", bytes);
        scratch.Write("top/drive/plain.dat", bytes == "old" ? "plain" : bytes);
      };
      make_tree("old");
      MapEnvironment env;
      env.Set("VESTRAN_DRIVE_C", scratch.Path("top/drive"));
      PosixFileSystem fs(env);
      ASSERT_TRUE(fs.CanOpenForReading("C:\\RG\\F.DAT"));
      ASSERT_EQ(::rename(scratch.Path(renamed).c_str(), scratch.Path("moved").c_str()), 0);
      make_tree("other");
      const std::string first = std::string(renamed) == "top" ? "moved/drive" : "moved";

      EXPECT_EQ(OutcomeOf([&] { op.op(fs, "C:\\rg\\f.dat"); }).code, 0);
      EXPECT_EQ(scratch.Read(first + "/RG/F.DAT"), op.followed);
      EXPECT_EQ(scratch.Read("top/drive/RG/F.DAT"), "other");
      EXPECT_EQ(scratch.Entries("top/drive"), (std::set<std::string>{"RG", "plain.dat"}));
      EXPECT_EQ(scratch.Entries("top/drive/RG"), std::set<std::string>{"F.DAT"});
    }
  }
}

// Names without a drive are walked from the current directory itself:
// after the work folder has been renamed and another put at its path,
// they meet the folder the program started in.
TEST(HeldDriveTest, RenamedWorkFolderSendsNoOperationElsewhere) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  for (const NamedOperation& op : OperationsOnAName()) {
    SCOPED_TRACE(op.what);
    ScratchDir scratch("held-work");
    ASSERT_EQ(::mkdir(scratch.Path("work").c_str(), 0755), 0);
    scratch.Write("work/F.DAT", "old");
    scratch.Write("work/plain.dat", "plain");
    // The operations' other file is on drive C, the work folder too.
    MapEnvironment env;
    env.Set("VESTRAN_DRIVE_C", scratch.Path("work"));
    PosixFileSystem fs(env);
    ASSERT_EQ(::chdir(scratch.Path("work").c_str()), 0);
    ASSERT_TRUE(fs.CanOpenForReading("C:\\plain.dat"));
    ASSERT_EQ(::rename(scratch.Path("work").c_str(), scratch.Path("moved").c_str()), 0);
    ASSERT_EQ(::mkdir(scratch.Path("work").c_str(), 0755), 0);
    scratch.Write("work/F.DAT", "other");

    const int code = OutcomeOf([&] { op.op(fs, "f.dat"); }).code;
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scratch.Read("moved/F.DAT"), op.followed);
    EXPECT_EQ(scratch.Entries("work"), std::set<std::string>{"F.DAT"});
    EXPECT_EQ(scratch.Read("work/F.DAT"), "other");
  }
}

// A Linux path's directory held from the start (the screen dump's) is
// where the file goes at the end, whatever stands at its path by then; one
// not held is looked for then.
TEST(HeldDriveTest, HostFileGoesIntoItsHeldDirectory) {
  ScratchDir scratch("held-host");
  MapEnvironment env;
  PosixFileSystem fs(env);
  for (const char* dir : {"held", "unheld"}) {
    ASSERT_EQ(::mkdir(scratch.Path(dir).c_str(), 0755), 0);
  }
  fs.HoldDirectoryOf(scratch.Path("held/screen.dump"));
  for (const char* dir : {"held", "unheld"}) {
    ASSERT_EQ(
        ::rename(scratch.Path(dir).c_str(), scratch.Path(std::string(dir) + "-moved").c_str()), 0);
    ASSERT_EQ(::mkdir(scratch.Path(dir).c_str(), 0755), 0);
    fs.ReplaceHostFile(scratch.Path(std::string(dir) + "/screen.dump"), "the dump");
  }
  EXPECT_EQ(scratch.Read("held-moved/screen.dump"), "the dump");
  EXPECT_EQ(scratch.Entries("held"), std::set<std::string>());
  EXPECT_EQ(scratch.Read("unheld/screen.dump"), "the dump");
  EXPECT_EQ(scratch.Entries("unheld-moved"), std::set<std::string>());
}

// Runs `op` in a child process that an alarm ends after `seconds`, and
// returns the error number it met (0 for none), or -1 when it hung.
int ErrorWithinSeconds(unsigned seconds, const std::function<void()>& op) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    int code = 0;
    try {
      op();
    } catch (const RunError& e) {
      code = e.code();
    } catch (...) {
      code = 251;
    }
    ::_exit(code);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status)) return -1;
  return WEXITSTATUS(status);
}

// A FIFO, a socket or a device where a file belongs is never opened as
// one: the operation ends at once with error 5 and the entry is left.
TEST_F(PosixFileSystemTest, OnlyRegularFilesAreOpened) {
  root_.Write("plain.dat", "plain");
  ASSERT_EQ(::mkfifo(root_.Path("Laston.dat").c_str(), 0666), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  const std::string socket_path = root_.Path("Color.dat");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(sock, 1), 0);
  // A terminal's device, through a link of the running user's: opening it
  // could make it the controlling terminal, reading it would wait for keys.
  ASSERT_EQ(::symlink("/dev/tty", root_.Path("Vestran.tpl").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", root_.Path("History.Dat").c_str()), 0);
  std::vector<std::string> names = {"C:\\LASTON.DAT", "C:\\COLOR.DAT", "C:\\VESTRAN.TPL",
                                    "C:\\HISTORY.DAT"};
  if (::geteuid() == 0 &&
      ::mknod(root_.Path("Users.dat").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    names.push_back("C:\\USERS.DAT");  // a device node of its own (/dev/null's)
  }
  const std::set<std::string> before = root_.Entries();
  for (const std::string& name : names) {
    for (const NamedOperation& op : OperationsOnAName()) {
      if (std::string(op.what) == "replace whole" || std::string(op.what) == "copy onto") {
        continue;  // these put a new file in the entry's place (see below)
      }
      SCOPED_TRACE(name + ", " + op.what);
      EXPECT_EQ(ErrorWithinSeconds(5, [&] { op.op(fs_, name); }), kAccessDenied);
      EXPECT_FALSE(fs_.CanOpenForReading(name));
    }
  }
  ::close(sock);
  EXPECT_EQ(root_.Entries(), before);
  struct stat st;
  ASSERT_EQ(::lstat(root_.Path("Laston.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // Replaced whole, the FIFO gives way to a file, and nothing waited for it.
  EXPECT_EQ(ErrorWithinSeconds(5, [&] { fs_.ReplaceWhole("C:\\LASTON.DAT", "settings"); }), 0);
  EXPECT_EQ(root_.Read("Laston.dat"), "settings");
}

// Users.Bak of a user file that a fault made long and mostly empty takes
// the space of its data, not of its length.
// The copy is exactly as readable as the user file it holds: an older copy
// of a wider mode (or one planted so) does not open it to others.
TEST_F(PosixFileSystemTest, CopyWholeTakesTheUserFilesMode) {
  struct Case {
    mode_t user_file;
    int older_copy;  // -1: none
  };
  const Case cases[] = {{0600, 0644}, {0600, 0666}, {0640, -1}, {0644, 0600}};
  for (const Case& c : cases) {
    root_.Write("USERS.DAT", "the users");
    ASSERT_EQ(::chmod(root_.Path("USERS.DAT").c_str(), c.user_file), 0);
    ::unlink(root_.Path("USERS.BAK").c_str());
    ::unlink(root_.Path("Users.Bak").c_str());
    if (c.older_copy >= 0) {
      root_.Write("USERS.BAK", "an older copy");
      ASSERT_EQ(::chmod(root_.Path("USERS.BAK").c_str(), static_cast<mode_t>(c.older_copy)), 0);
    }
    fs_.CopyWhole("C:\\Users.dat", "C:\\Users.Bak");
    // A new copy takes the spelling the program uses.
    const std::string copy = c.older_copy >= 0 ? "USERS.BAK" : "Users.Bak";
    struct stat st;
    ASSERT_EQ(::stat(root_.Path(copy).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.user_file) << std::oct << c.user_file << " " << c.older_copy;
    EXPECT_EQ(root_.Read(copy), "the users");
  }
}

TEST_F(PosixFileSystemTest, CopyWholeKeepsASparseFileSparse) {
  constexpr off_t kFar = 256 << 20;
  const std::string users = root_.Path("Users.dat");
  {
    int fd = ::open(users.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string head(3 * 1024, 'h');
    const std::string far(2 * 1024, 'f');
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::pwrite(fd, far.data(), far.size(), kFar), static_cast<ssize_t>(far.size()));
    // A hole at the end as well: the copy must still be as long.
    ASSERT_EQ(::ftruncate(fd, 2 * kFar), 0);
    ::close(fd);
  }
  fs_.CopyWhole("C:\\Users.dat", "C:\\Users.Bak");
  struct stat original, copy;
  ASSERT_EQ(::stat(users.c_str(), &original), 0);
  ASSERT_EQ(::stat(root_.Path("Users.Bak").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_size, original.st_size);
  // A copy of every byte would take 512 MiB, a million blocks of 512 bytes.
  EXPECT_LE(copy.st_blocks, original.st_blocks + 64);
  EXPECT_EQ(copy.st_mode & 07777, 0600u);
  // Byte for byte the same.
  std::ifstream a(users, std::ios::binary), b(root_.Path("Users.Bak"), std::ios::binary);
  std::vector<char> x(1 << 20), y(1 << 20);
  bool same = true;
  while (same && a && b) {
    a.read(x.data(), static_cast<std::streamsize>(x.size()));
    b.read(y.data(), static_cast<std::streamsize>(y.size()));
    same = a.gcount() == b.gcount() && std::equal(x.begin(), x.begin() + a.gcount(), y.begin());
  }
  EXPECT_TRUE(same);
}

TEST(ErrorCodeFromErrnoTest, MapsSystemErrorsToTheProgramsNumbers) {
  struct Case {
    int err;
    bool writing;
    int code;
  };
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
  EXPECT_EQ(e.Report(), "Runtime error 2 at open C:\\RG\\DATA\\History.Dat.");
}

// A look finds what a name is without opening it: a FIFO is told, never
// waited for, and a name that leads nowhere says why as an open would.
TEST_F(PosixFileSystemTest, LookTellsWhatANameIsWithoutOpeningIt) {
  MakeDir("RG");
  MakeDir("RG/DATA");
  root_.Write("RG/DATA/USERS.DAT", std::string(3134, 'u'));
  root_.Write("RG/FILE", "f");
  ASSERT_EQ(::mkfifo(root_.Path("RG/PIPE").c_str(), 0600), 0);
  struct Case {
    const char* name;
    FileLook::Kind kind;
    int error;
    uint64_t size;
  };
  const Case cases[] = {
      {"C:\\RG\\DATA\\Users.dat", FileLook::kFile, 0, 3134},
      {"C:\\RG\\data\\", FileLook::kDirectory, 0, 0},
      {"C:\\RG\\DATA\\History.Dat", FileLook::kMissing, 0, 0},
      {"C:\\RG\\pipe", FileLook::kOther, 0, 0},
      {"C:\\RG\\LOGS\\Sysop.log", FileLook::kUnreachable, kPathNotFound, 0},
      {"C:\\RG\\FILE\\Sysop.log", FileLook::kUnreachable, kPathNotFound, 0},
      {"D:\\RG\\Renegade.dat", FileLook::kUnreachable, kPathNotFound, 0},
      {"C:\\..\\Renegade.dat", FileLook::kUnreachable, kPathNotFound, 0},
  };
  for (const Case& c : cases) {
    const FileLook look = fs_.Look(c.name);
    EXPECT_EQ(look.kind, c.kind) << c.name;
    EXPECT_EQ(look.error, c.error) << c.name;
    EXPECT_EQ(look.size, c.size) << c.name;
    const bool there = c.kind == FileLook::kFile || c.kind == FileLook::kDirectory;
    EXPECT_EQ(look.readable, there) << c.name;
    EXPECT_EQ(look.writable, there) << c.name;
  }
  EXPECT_TRUE(fs_.Look("C:\\RG\\DATA\\History.Dat").directory_writable);
  EXPECT_EQ(root_.Entries("RG/DATA"), std::set<std::string>({"USERS.DAT"}));
}

}  // namespace
}  // namespace vestran
