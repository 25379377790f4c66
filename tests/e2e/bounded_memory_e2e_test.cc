// Files far larger than what they hold: settings files followed by a
// gigabyte of anything, colour files with lines of many megabytes.  Each run
// must give what the file cut to its useful part gives, in a memory that
// does not grow with the file.  The gigabytes are holes of sparse files (no
// data on disk); the long lines of real bytes are 64 MB.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "fixtures/record_writers.h"
#include "settings/bonus_settings.h"
#include "settings/network_list.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/same_bytes.h"

namespace vestran::e2e {
namespace {

using vestran::testing::SameBytes;

// The address sanitizer reserves terabytes and keeps shadow memory: the
// peak resident size means nothing there (kSanitized), the results still do.

constexpr uint64_t kGigabyte = uint64_t{1} << 30;
constexpr uint64_t kLongLine = uint64_t{64} << 20;
constexpr long kPeakLimitKbytes = 256 * 1024;

const std::string kUsers = "C:\\RG\\DATA\\Users.dat";
const std::string kBulletin = "C:\\RG\\TEXT\\BULL1.ASC";

// A piece of a file: bytes, `run` copies of one byte, or a hole of `hole`
// NUL bytes that takes no room on disk.
struct Piece {
  std::string bytes;
  uint64_t run = 0;
  char run_byte = 0;
  uint64_t hole = 0;
};
Piece Text(std::string bytes) { return {std::move(bytes)}; }
Piece Repeat(uint64_t n, char byte) { return {"", n, byte}; }
Piece Hole(uint64_t n) { return {"", 0, 0, n}; }

void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd, data, n);
    if (done <= 0) throw std::runtime_error("write failed");
    data += done;
    n -= static_cast<size_t>(done);
  }
}

// Writes the pieces without ever holding more than a megabyte of them, so
// that the test process stays small too (its children start as its copies).
void WritePieces(const std::string& path, const std::vector<Piece>& pieces) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  uint64_t size = 0;
  for (const Piece& piece : pieces) {
    WriteAll(fd, piece.bytes.data(), piece.bytes.size());
    const std::string chunk(1 << 20, piece.run_byte);
    for (uint64_t left = piece.run; left > 0;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
      WriteAll(fd, chunk.data(), n);
      left -= n;
    }
    if (piece.hole > 0 && ::lseek(fd, static_cast<off_t>(piece.hole), SEEK_CUR) < 0) {
      throw std::runtime_error("cannot seek in " + path);
    }
    size += piece.bytes.size() + piece.run + piece.hole;
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) throw std::runtime_error("ftruncate");
  ::close(fd);
}

UserRecord User(const std::string& name, uint8_t sl, uint16_t messages) {
  UserRecord user;
  user.SetName(name);
  user.SetCredits(100);
  user.SetExtraMinutes(30);
  user.SetSecurityLevel(sl);
  user.SetMessageCount(messages);
  user.SetLevelName("New User");
  return user;
}

const std::string kBonus = EncodeBonusSettings({25, -3});

std::string RankTable(const std::string& first_level) {
  return "10\r\n" + first_level +
         "\r\n100\r\n50\r\nMember\r\n120\r\n100\r\nRegular\r\n140\r\n"
         "200\r\nVeteran\r\n160\r\n400\r\nElite\r\n180\r\n800\r\nLegend\r\n200\r\n" +
         kUsers + "\r\n200\r\n20\r\n";
}
const std::string kRankTable = RankTable("Validated");

// Every entry filled: nothing after the last name is needed.
std::string FullNetworkList(const std::string& second_name) {
  NetworkListFields fields;
  fields.front_door_path = "C:\\FD";
  for (size_t k = 0; k < fields.zones.size(); ++k) {
    fields.zones[k] = std::to_string(k + 1);
    fields.descriptions[k] = k == 1 ? second_name : "Net " + std::to_string(k + 1);
  }
  return EncodeNetworkListFile(fields);
}
const std::string kFullNetworks = FullNetworkList("ZoneTwo");

// As the setup program leaves it with two networks: the empty zones at the
// end are read as far as the file goes.
std::string TwoNetworks() {
  NetworkListFields fields;
  fields.front_door_path = "C:\\FD";
  fields.zones[0] = "1";
  fields.descriptions[0] = "FidoNet";
  fields.zones[1] = "2";
  fields.descriptions[1] = "ZoneTwo";
  return EncodeNetworkListFile(fields);
}

// Fifteen colour lines, "|01" to "|15", from line `first` on.
std::string ColourLines(int first) {
  std::string lines;
  for (int k = first; k <= 15; ++k) {
    lines += "|" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\r\n";
  }
  return lines;
}

// A BBS on which -R, -M, -F, -L and -S all run, each to a result that
// shows every value of its settings or colour file.
void WriteJobTree(Tree& tree) {
  WriteStandardBbs(tree);
  LastCallerRecord caller;
  caller.name = "John Doe";
  caller.location = "Somewhere Else";
  caller.speed = "14400";
  caller.call_time = "10:00";
  tree.Write("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile({caller}));
  tree.Write(kUsers, EncodeUserFile({User("SYSOP", 255, 0), User("JOHN DOE", 50, 5),
                                     User("B", 100, 75), User("C", 150, 900)}));
  tree.Write("Vestran.tpl", "@C @N @L @B @T\r\n@C @N @L @B @T\r\n");
  tree.Write("RandUset.dat", kBonus);
  tree.Write("Plevorin.cfg", kRankTable);
  tree.Write("FDNET.dAT", kFullNetworks);
  tree.Write("Color.dat", ColourLines(1));
  tree.Write("system.dat", ColourLines(1));
  MailHistoryRecord outbound;
  outbound.zone = 2;
  outbound.system_name = "Remote BBS";
  MailHistoryRecord inbound;
  inbound.zone = 14;
  inbound.system_name = "Far Away";
  tree.Write("C:\\FD\\Outbound.his", EncodeMailHistoryFile({outbound}));
  tree.Write("C:\\FD\\inbound.his", EncodeMailHistoryFile({inbound}));
  tree.Write("C:\\FD\\Lastcall.FD", EncodeMailerStatsFile(std::vector<MailerStatsRecord>(7)));
}

struct Outcome {
  RunResult run;
  std::string bulletin;
  std::string users;
};

// Runs `args` on a fresh tree whose file `name` is written by `write`.
template <typename WriteFile>
Outcome RunOn(const std::vector<std::string>& args, const std::string& name, WriteFile&& write) {
  Tree tree;
  WriteJobTree(tree);
  write(tree, name);
  Outcome outcome;
  std::vector<std::string> argv = args;
  argv.insert(argv.end(), {"BULL1", "C:\\RG\\"});
  outcome.run = tree.RunVestran(argv);
  outcome.bulletin = tree.Read(kBulletin);
  outcome.users = tree.Read(kUsers);
  return outcome;
}

struct Case {
  const char* name;  // the test's name
  const char* what;
  const char* file;
  std::vector<std::string> jobs;
  std::vector<Piece> big;
  std::string same_as;  // the file that gives the same run
  std::string shown;    // what that run's bulletin or user file shows of its values
};

// The name of a case in the test's report.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

const Case kCases[] = {
    {"BonusNulTail",
     "bonus amounts, a gigabyte of NULs after them",
     "RandUset.dat",
     {"-R"},
     {Text(kBonus), Hole(kGigabyte)},
     kBonus,
     "awarded 25 |04c|12r|15edits & -3 "},
    {"BonusLongLineAfter",
     "bonus amounts, a long line after them",
     "RandUset.dat",
     {"-R"},
     {Text(kBonus), Repeat(kLongLine, 'x'), Text("\r\n")},
     kBonus,
     "awarded 25 |04c|12r|15edits & -3 "},
    {"BonusLongLineRest",
     "bonus amount followed by a long line",
     "RandUset.dat",
     {"-R"},
     {Text("25 "), Repeat(kLongLine, 'x'), Text("\r\n-3\r\n")},
     kBonus,
     "awarded 25 |04c|12r|15edits & -3 "},
    {"BonusLeadingZeros",
     "bonus amount of 64 MB of leading zeros",
     "RandUset.dat",
     {"-R"},
     {Repeat(kLongLine, '0'), Text(kBonus)},
     kBonus,
     "awarded 25 |04c|12r|15edits & -3 "},
    {"RankNulTail",
     "ranking table, a gigabyte of NULs after it",
     "Plevorin.cfg",
     {"-M"},
     {Text(kRankTable), Hole(kGigabyte)},
     kRankTable,
     "Validated"},
    {"RankLongLineAfter",
     "ranking table, a long line after it",
     "Plevorin.cfg",
     {"-M"},
     {Text(kRankTable), Repeat(kLongLine, 'x')},
     kRankTable,
     "Validated"},
    {"RankLongLevel",
     "ranking table with a long level name",
     "Plevorin.cfg",
     {"-M"},
     {Text(RankTable("Validated").substr(0, 13)), Repeat(kLongLine, 'x'),
      Text(RankTable("Validated").substr(13))},
     RankTable("Validated" + std::string(21, 'x')),
     "Validated" + std::string(21, 'x')},
    {"NetworksNulTail",
     "network list, a gigabyte of NULs after it",
     "FDNET.dAT",
     {"-F"},
     {Text(kFullNetworks), Hole(kGigabyte)},
     kFullNetworks,
     "|10O|11u|12tbound from      : Zone"},
    {"NetworksLongLineAfter",
     "network list, a long line after it",
     "FDNET.dAT",
     {"-F"},
     {Text(kFullNetworks), Repeat(kLongLine, 'n'), Text("\r\n")},
     kFullNetworks,
     "|10O|11u|12tbound from      : Zone"},
    {"NetworksLongName",
     "network list with a long network name",
     "FDNET.dAT",
     {"-F"},
     {Text(FullNetworkList("Zone").substr(0, 24)), Repeat(kLongLine, 'n'),
      Text(FullNetworkList("Zone").substr(24))},
     FullNetworkList("Zone" + std::string(251, 'n')),
     ": Zone" + std::string(251, 'n') + "\r\n"},
    // The empty zones at its end are read through the gigabyte: no value.
    {"NetworksEmptyEntriesNulTail",
     "network list with empty entries, a gigabyte of NULs after it",
     "FDNET.dAT",
     {"-F"},
     {Text(TwoNetworks()), Hole(kGigabyte)},
     TwoNetworks(),
     "|10O|11u|12tbound from      : Zone"},
    {"ColoursNulTail",
     "colours, a gigabyte of NULs after them",
     "Color.dat",
     {"-L", "-F"},
     {Text(ColourLines(1)), Hole(kGigabyte)},
     ColourLines(1),
     "|13N|14e|15ver!   "},
    {"ColoursLongFirstLine",
     "colours with a long first line",
     "Color.dat",
     {"-L", "-F"},
     {Text("|01"), Repeat(kLongLine, 'x'), Text("\r\n" + ColourLines(2))},
     "|01" + std::string(252, 'x') + "\r\n" + ColourLines(2),
     "|01" + std::string(252, 'x') + "0|02 |03  "},
    {"ColoursLastLineGigabyte",
     "colours whose last line runs on for a gigabyte",
     "Color.dat",
     {"-L"},
     {Text(ColourLines(1).substr(0, 14 * 5) + "|15"), Hole(kGigabyte)},
     ColourLines(1).substr(0, 14 * 5) + "|15" + std::string(252, '\0'),
     "|14e|15" + std::string(252, '\0') + "ver!   "},
    {"SystemColoursFirstLineGigabyte",
     "system colours with a first line of a gigabyte",
     "system.dat",
     {"-S"},
     {Text("|01"), Hole(kGigabyte), Text("\r\n" + ColourLines(2))},
     "|01" + std::string(252, '\0') + "\r\n" + ColourLines(2),
     "|02Y|03STEM CALLS: "},
};

class HugeFileE2eTest : public ::testing::TestWithParam<Case> {};

TEST_P(HugeFileE2eTest, RunsAsItsUsefulPartInSmallMemory) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.what);
  Outcome plain = RunOn(c.jobs, c.file,
                        [&](Tree& tree, const std::string& name) { tree.Write(name, c.same_as); });
  Outcome big = RunOn(c.jobs, c.file, [&](Tree& tree, const std::string& name) {
    WritePieces(tree.Path(name), c.big);
  });
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  EXPECT_NE((plain.bulletin + plain.users).find(c.shown), std::string::npos);
  EXPECT_EQ(big.run.status, 0);
  EXPECT_EQ(big.run.err, plain.run.err);
  EXPECT_TRUE(SameBytes(big.bulletin, plain.bulletin));
  EXPECT_TRUE(SameBytes(big.users, plain.users, UserRecord::kSize));
  if (!kSanitized) {
    EXPECT_LT(big.run.peak_kbytes, kPeakLimitKbytes);
    // A peak below the size of a line of real bytes shows it was never held.
    const bool long_line =
        std::any_of(c.big.begin(), c.big.end(), [](const Piece& p) { return p.run > 0; });
    if (long_line) {
      EXPECT_LT(big.run.peak_kbytes, static_cast<long>(kLongLine / 1024));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BoundedMemory, HugeFileE2eTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vestran::e2e
