// Directory texts that try to climb out of drive C with "..": the files of
// another BBS beside the drive's folder stay byte for byte as they were, and
// the run ends with "path not found", as on DOS, where a drive's root has no
// parent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "fixtures/record_writers.h"
#include "settings/bonus_settings.h"
#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

namespace fs = std::filesystem;

// Ways of naming the folder OUTSIDE that lies beside drive C's folder.
const char* const kEscapes[] = {
    "C:\\..\\OUTSIDE\\",       "C:\\RG\\..\\..\\OUTSIDE\\",
    "C:RG\\..\\..\\OUTSIDE\\",  // from the drive's current directory
    "C:..\\OUTSIDE\\",         "C:\\.\\RG\\.\\..\\..\\OUTSIDE\\", "c:/rg/data/../../../OUTSIDE/",
};

// The directory text that escapes.
enum class Field { kDataPath, kLogsPath, kTextPath, kRankUserFile };

UserRecord User(const std::string& name, uint8_t sl, uint16_t messages) {
  UserRecord user;
  user.SetName(name);
  user.SetSecurityLevel(sl);
  user.SetMessageCount(messages);
  user.SetLevelName("New User");
  return user;
}

// A ranking table that ranks every user below 10 messages to "Validated".
std::string RankTable(const std::string& user_file) {
  std::string text;
  for (int row = 0; row < 6; ++row) text += "10\r\nValidated\r\n100\r\n";
  return text + user_file + "\r\n200\r\n20\r\n";
}

// A tree whose drive C holds a complete BBS for the last-callers bulletin,
// the bonus and the ranking (the ranking table naming `rank_user_file`),
// and whose folder OUTSIDE, beside drive C's, holds another BBS's data
// folders, in which every job would find what it looks for and change
// something.
struct EscapeTree : Tree {
  EscapeTree(const ConfigRecord& config, const std::string& rank_user_file) {
    WriteStandardBbs(*this, config);
    LastCallerRecord caller;
    caller.name = "John Doe";
    const std::string callers = EncodeLastCallerFile({caller});
    const std::string users = EncodeUserFile({User("", 0, 0), User("JOHN DOE", 50, 5)});
    Write("C:\\RG\\DATA\\Laston.dat", callers);
    Write("C:\\RG\\DATA\\Users.dat", users);
    Write("RandUset.dat", EncodeBonusSettings({10, 15}));
    Write("Plevorin.cfg", RankTable(rank_user_file));
    Write("Color.dat",
          "|01\r\n|02\r\n|03\r\n|04\r\n|05\r\n|06\r\n|07\r\n|08\r\n|09\r\n|10\r\n"
          "|11\r\n|12\r\n|13\r\n|14\r\n|15\r\n");

    WriteOutside("DATA/History.Dat", Read("C:\\RG\\DATA\\History.Dat"));
    WriteOutside("DATA/Laston.dat", callers);
    WriteOutside("DATA/Users.dat", users);
    WriteOutside("LOGS/Sysop.log", "the other BBS's log\r\n");
    WriteOutside("TEXT/BULL1.ASC", "the other BBS's bulletin\r\n");
  }

  std::string outside() const { return root() + "/OUTSIDE"; }

  void WriteOutside(const std::string& rel, const std::string& bytes) const {
    const fs::path path = outside() + "/" + rel;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Every file under OUTSIDE and its bytes.
  std::map<std::string, std::string> OutsideFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(outside())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files[fs::relative(entry.path(), outside()).string()] = bytes.str();
    }
    return files;
  }
};

TEST(DriveEscapeE2eTest, NoJobReachesTheFilesBesideTheDrive) {
  struct Case {
    Field field;
    const char* job;
    const char* failed;  // the operation and the file name after the escape
  };
  const Case cases[] = {
      // History.Dat is read at start-up, before any job.
      {Field::kDataPath, "-R", "open DATA\\History.Dat"},
      {Field::kDataPath, "-M", "open DATA\\History.Dat"},
      {Field::kDataPath, "-L", "open DATA\\History.Dat"},
      // The start line goes to the log next.
      {Field::kLogsPath, "-R", "append LOGS\\Sysop.log"},
      {Field::kLogsPath, "-M", "append LOGS\\Sysop.log"},
      {Field::kLogsPath, "-L", "append LOGS\\Sysop.log"},
      // Then tonight's bulletin file is begun, in a run with a bulletin job.
      {Field::kTextPath, "-R", "create TEXT\\BULL1.ASC"},
      {Field::kTextPath, "-B", "create TEXT\\BULL1.ASC"},
      {Field::kTextPath, "-L", "create TEXT\\BULL1.ASC"},
      // The ranking copies the user file of its table before it ranks.
      {Field::kRankUserFile, "-M", "open DATA\\Users.dat"},
  };
  for (const char* escape : kEscapes) {
    for (const Case& c : cases) {
      const std::string outside = escape;
      ConfigRecord config = StandardConfig();
      std::string rank_user_file = "C:\\RG\\DATA\\Users.dat";
      switch (c.field) {
        case Field::kDataPath:
          config.SetDataPath(outside + "DATA\\");
          break;
        case Field::kLogsPath:
          config.SetLogsPath(outside + "LOGS\\");
          break;
        case Field::kTextPath:
          config.SetTextPath(outside + "TEXT\\");
          break;
        case Field::kRankUserFile:
          rank_user_file = outside + "DATA\\Users.dat";
          break;
      }
      EscapeTree tree(config, rank_user_file);
      const std::map<std::string, std::string> before = tree.OutsideFiles();
      ASSERT_EQ(before.size(), 5u);
      const std::string users = tree.Read("C:\\RG\\DATA\\Users.dat");

      RunResult run = tree.RunVestran({c.job, "BULL1", "C:\\RG\\"});

      SCOPED_TRACE(outside + " " + c.job + " " + c.failed);
      EXPECT_EQ(run.status, 3);
      const std::string failed = c.failed;
      const size_t space = failed.find(' ');
      const std::string name = outside + failed.substr(space + 1);
      EXPECT_EQ(run.err, "Runtime error 3 at " + failed.substr(0, space + 1) + name +
                             ".\nvestran: cannot " + failed.substr(0, space + 1) + name + ": " +
                             name + ": \"..\" goes above the root of drive C:\n");
      EXPECT_EQ(tree.OutsideFiles(), before);
      // Nothing was copied from outside, and the drive's own users were
      // not reached either.
      EXPECT_FALSE(tree.Exists("Users.Bak"));
      EXPECT_EQ(tree.Read("C:\\RG\\DATA\\Users.dat"), users);
    }
  }
}

// The same names that keep inside the drive are followed: a ".." that
// comes back, "." and the drive-relative form.
TEST(DriveEscapeE2eTest, DotsThatStayOnTheDriveAreFollowed) {
  for (const char* data_path :
       {"C:\\RG\\..\\RG\\DATA\\", "C:RG\\.\\DATA\\", "C:\\RG\\NONE\\..\\DATA\\"}) {
    ConfigRecord config = StandardConfig();
    config.SetDataPath(data_path);
    EscapeTree tree(config, std::string(data_path) + "Users.dat");
    const std::map<std::string, std::string> before = tree.OutsideFiles();

    RunResult run = tree.RunVestran({"-M", "-R", "BULL1", "C:\\RG\\"});

    SCOPED_TRACE(data_path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The bonus and the ranking both changed the one user of the drive.
    const std::string users = tree.Read("C:\\RG\\DATA\\Users.dat");
    ASSERT_EQ(users.size(), 2 * UserRecord::kSize);
    const UserRecord john(reinterpret_cast<const uint8_t*>(users.data()) + UserRecord::kSize);
    EXPECT_EQ(john.Credits(), 10);
    EXPECT_EQ(john.SecurityLevel(), 100);
    EXPECT_TRUE(tree.Exists("Users.Bak"));
    EXPECT_EQ(tree.OutsideFiles(), before);
  }
}

}  // namespace
}  // namespace vestran::e2e
