// DOS names in the settings files with blanks after them, as an editor
// leaves them: DOS ignores the blanks, and so do the jobs.
#include <gtest/gtest.h>

#include "fixtures/record_writers.h"
#include "settings/network_list.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/same_bytes.h"

namespace vestran::e2e {
namespace {

using vestran::testing::SameBytes;

const std::string kUsers = "C:\\RG\\DATA\\Users.dat";
const std::string kBulletin = "C:\\RG\\TEXT\\BULL1.ASC";

// Each user starts with the level name "New User", so a rank given by the ranking job shows in the
// name as well as in the security level.
UserRecord User(const std::string& name, uint8_t sl, uint16_t messages) {
  UserRecord user;
  user.SetName(name);
  user.SetSecurityLevel(sl);
  user.SetMessageCount(messages);
  user.SetLevelName("New User");
  return user;
}

// The ranking is expected to change A alone: its 5 messages match the row for 10, so level 50
// becomes 100. SYSOP and B must come out as they went in.
const std::vector<UserRecord> kUserRecords = {User("SYSOP", 255, 0), User("A", 50, 5),
                                              User("B", 150, 900)};

// Row 1 (10 messages, "Validated  " with its blanks, level 100) and five
// rows that match no one.
std::string RankTable(const std::string& user_file_line) {
  std::string text = "10\r\nValidated  \r\n100\r\n";
  for (int row = 2; row <= 6; ++row) text += "0\r\nNone\r\n0\r\n";
  return text + user_file_line + "\r\n200\r\n20\r\n";
}

// Only the directory line varies. The description's two blanks are data and must reach the
// bulletin, unlike blanks after the directory.
std::string NetworkList(const std::string& directory_line) {
  NetworkListFields fields;
  fields.front_door_path = directory_line;
  fields.zones[0] = "2";
  fields.descriptions[0] = "ZoneTwo  ";
  return EncodeNetworkListFile(fields);
}

void WriteTree(Tree& tree) {
  WriteStandardBbs(tree);
  tree.Write(kUsers, EncodeUserFile(kUserRecords));
  std::string colours;
  for (int k = 1; k <= 12; ++k) colours += "|" + std::to_string(k + 10) + "\r\n";
  tree.Write("Color.dat", colours);
  MailHistoryRecord outbound;
  // Matches zone "2" of NetworkList, which is how the bulletin comes to name "ZoneTwo  ".
  outbound.zone = 2;
  outbound.system_name = "Remote BBS";
  tree.Write("C:\\FD\\Outbound.his", EncodeMailHistoryFile({outbound}));
  tree.Write("C:\\FD\\inbound.his", EncodeMailHistoryFile({outbound}));
  tree.Write("C:\\FD\\Lastcall.FD", EncodeMailerStatsFile(std::vector<MailerStatsRecord>(7)));
}

struct Outcome {
  RunResult run;
  std::string bulletin;
  std::string users;
  std::string backup;
};

// Builds a new tree for each call, because the ranking rewrites the user file and a second run on
// the same tree would start from ranked users.
Outcome RunWith(const std::string& job, const std::string& file, const std::string& bytes) {
  Tree tree;
  WriteTree(tree);
  tree.Write(file, bytes);
  Outcome outcome;
  outcome.run = tree.RunVestran({job, "BULL1", "C:\\RG\\"});
  outcome.bulletin = tree.Read(kBulletin);
  outcome.users = tree.Read(kUsers);
  outcome.backup = tree.Read("Users.Bak");
  return outcome;
}

TEST(SettingsNamesE2eTest, BlanksAfterADosNameAreIgnored) {
  UserRecord ranked = kUserRecords[1];
  ranked.SetLevelName("Validated  ");  // a level name keeps its blanks
  ranked.SetSecurityLevel(100);
  const std::string ranked_users = EncodeUserFile({kUserRecords[0], ranked, kUserRecords[2]});
  struct Case {
    const char* what;
    const char* job;
    const char* file;
    std::string with_blanks;
    std::string without;
    std::string shown;  // in the bulletin and the user file: the named file was found
  };
  const Case cases[] = {
      {"user file of the ranking table", "-M", "Plevorin.cfg", RankTable(kUsers + "   "),
       RankTable(kUsers), ranked_users},
      {"user file of the ranking table, one blank", "-M", "Plevorin.cfg", RankTable(kUsers + " "),
       RankTable(kUsers), ranked_users},
      {"FrontDoor directory of the network list", "-F", "FDNET.dAT", NetworkList("C:\\FD  "),
       NetworkList("C:\\FD"), "|20O|21u|22tbound from      : ZoneTwo  \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome blanks = RunWith(c.job, c.file, c.with_blanks);
    Outcome plain = RunWith(c.job, c.file, c.without);
    ASSERT_EQ(plain.run.status, 0) << plain.run.err;
    // Two runs that both missed the named file could still compare equal, so the plain run must
    // first prove that it found it. Joining the two texts lets one check serve both jobs: -M shows
    // its result in the user file, -F in the bulletin.
    EXPECT_NE((plain.bulletin + plain.users).find(c.shown), std::string::npos);
    EXPECT_EQ(blanks.run.status, 0);
    EXPECT_EQ(blanks.run.err, "");
    EXPECT_TRUE(SameBytes(blanks.bulletin, plain.bulletin));
    EXPECT_TRUE(SameBytes(blanks.users, plain.users, UserRecord::kSize));
    EXPECT_TRUE(SameBytes(blanks.backup, plain.backup, UserRecord::kSize));
  }
}

}  // namespace
}  // namespace vestran::e2e
