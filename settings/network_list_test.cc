/*
 * Puts list files into a fake file system and checks what ReadNetworkList makes of them, either
 * the values or the error number. Most of the input comes from EncodeNetworkListFile, whose own
 * output the first test compares byte for byte; files that are short or damaged are spelled out as
 * raw bytes. The stored name and the requested one differ in case, so each successful read also
 * depends on a lookup that ignores case.
 */
#include "settings/network_list.h"

#include <gtest/gtest.h>

#include "system/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

NetworkListFields Fields(const std::string& path,
                         std::initializer_list<std::pair<const char*, const char*>> entries) {
  // Entries not given stay empty strings. At most 14 pairs fit, since k indexes the arrays without
  // a check.
  NetworkListFields fields;
  fields.front_door_path = path;
  size_t k = 0;
  for (const auto& [zone, name] : entries) {
    fields.zones[k] = zone;
    fields.descriptions[k] = name;
    ++k;
  }
  return fields;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(NetworkListTest, TheSetupProgramWritesTwentyNineLines) {
  // The path and two lines per entry make 1 + 2 * 14 = 29 lines; three are filled here, which
  // leaves 26 empty ones.
  EXPECT_EQ(EncodeNetworkListFile(Fields("C:\\FD", {{"1", "FidoNet"}})),
            "C:\\FD\r\n1\r\nFidoNet\r\n" + Repeat("\r\n", 26));
  // Fields are written as typed, numbers or not.
  EXPECT_EQ(EncodeNetworkListFile(Fields("", {{"", "Othernet"}})),
            "\r\n\r\nOthernet\r\n" + Repeat("\r\n", 26));
}

TEST(NetworkListTest, ReadsPathZonesAndNames) {
  struct Case {
    std::string bytes;
    std::string path;
    std::vector<std::pair<int16_t, std::string>> first_entries;  // the rest: zone 0, no name
  };
  // A zone ends at its first blank, so "1 FidoNet" gives 1 and the next text read skips the rest
  // of the line. "$10" is hexadecimal, 16. The words -1, 65535 and $FFFF give the same 16 bits,
  // which an int16_t shows as -1.
  const Case cases[] = {
      {EncodeNetworkListFile(Fields("C:\\FD", {{"1", "FidoNet"}, {"2", "Zone two"}})),
       "C:\\FD",
       {{1, "FidoNet"}, {2, "Zone two"}}},
      // The rest of a zone line is ignored.
      {EncodeNetworkListFile(Fields("C:\\FD", {{"1 FidoNet", "Fido"}, {"$10", "Hex"}})),
       "C:\\FD",
       {{1, "Fido"}, {16, "Hex"}}},
      // Zones are 16 bits: -1 is 65535, as the records' zones compare.
      {EncodeNetworkListFile(Fields("D:\\MAIL", {{"-1", "A"}, {"65535", "B"}, {"$FFFF", "C"}})),
       "D:\\MAIL",
       {{-1, "A"}, {-1, "B"}, {-1, "C"}}},
      // A short file: what it lacks reads as empty texts and zones 0.
      {"C:\\FD\r\n3\r\n", "C:\\FD", {{3, ""}}},
      {"", "", {}},
      // 0x1A ends the file.
      {"C:\\FD\r\n5\r\nNet\x1A"
       "\r\n6\r\nMore\r\n",
       "C:\\FD",
       {{5, "Net"}}},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    fs.AddFile("FDNET.dAT", c.bytes);
    NetworkList list = ReadNetworkList(fs, "FdNet.dat");
    EXPECT_EQ(list.front_door_path, c.path) << c.bytes;
    for (size_t k = 0; k < list.entries.size(); ++k) {
      // Going on past the listed entries shows that the end of the file leaves the others at zone
      // 0 with no name.
      std::pair<int16_t, std::string> want =
          k < c.first_entries.size() ? c.first_entries[k] : std::pair<int16_t, std::string>{0, ""};
      EXPECT_EQ(list.entries[k].zone, want.first) << c.bytes << " entry " << k + 1;
      EXPECT_EQ(list.entries[k].description, want.second) << c.bytes << " entry " << k + 1;
    }
  }
}

TEST(NetworkListTest, FailuresEndWithTheirErrorNumbers) {
  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    int code;
  };
  // An unsigned field takes -1 as its largest value but nothing lower, so -2 fails as 70000 does;
  // "1a" fails because letters count as digits only after "$".
  const Case cases[] = {
      {"missing", false, "", kFileNotFound},
      // Entry 4's zone left empty: the number read meets its name.
      {"name where a zone belongs", true,
       EncodeNetworkListFile(
           Fields("C:\\FD", {{"1", "A"}, {"2", "B"}, {"3", "C"}, {"", "Othernet"}})),
       kInvalidNumericFormat},
      {"zone with a letter", true, "C:\\FD\r\n1a\r\nFido\r\n", kInvalidNumericFormat},
      {"zone beyond 16 bits", true, "C:\\FD\r\n1\r\nA\r\n70000\r\nB\r\n", kInvalidNumericFormat},
      {"negative zone", true, "C:\\FD\r\n-2\r\nA\r\n", kInvalidNumericFormat},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    if (c.present) fs.AddFile("Fdnet.dat", c.bytes);
    try {
      ReadNetworkList(fs, "FdNet.dat");
      ADD_FAILURE() << c.what << ": no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
    }
  }
}

// Entry 1's name ends in two blanks in each file, so that a single read shows the path trimmed and
// the name left whole.
TEST(NetworkListTest, TheDirectoryLosesItsTrailingBlanksNetworkNamesKeepTheirs) {
  struct Case {
    std::string path_line;
    std::string path;
  };
  const Case cases[] = {
      {"C:\\FD  ", "C:\\FD"},
      {"C:\\FD", "C:\\FD"},
      {" C:\\FRONT DOOR ", " C:\\FRONT DOOR"},
      {"C:\\FD\t", "C:\\FD\t"},  // only blanks go
      {"   ", ""},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    fs.AddFile("Fdnet.dat", EncodeNetworkListFile(Fields(c.path_line, {{"1", "FidoNet  "}})));
    NetworkList list = ReadNetworkList(fs, "FdNet.dat");
    EXPECT_EQ(list.front_door_path, c.path) << c.path_line;
    EXPECT_EQ(list.entries[0].zone, 1);
    EXPECT_EQ(list.entries[0].description, "FidoNet  ");
  }
}

TEST(NetworkListTest, ReadsOnlyAsFarAsTheValuesGoAndCutsHugeLines) {
  // This name fills 3 MiB, or 48 blocks of 64 KiB, so the check below allows 50 reads; going on
  // through the 8 MiB of NULs would take 128 more.
  const std::string huge(3 << 20, 'n');
  const std::string cut(kNetworkTextCapacity, 'n');
  const std::string nuls(8 << 20, '\0');
  NetworkListFields full = Fields("C:\\FD", {{"1", "FidoNet"}, {"2", huge.c_str()}});
  for (int k = 2; k < kNetworkEntryCount; ++k) {
    full.zones[static_cast<size_t>(k)] = std::to_string(k + 1);
    full.descriptions[static_cast<size_t>(k)] = "Net";
  }
  testing::FakeFileSystem fs;
  fs.AddFile("Fdnet.dat", EncodeNetworkListFile(full) + nuls);
  int reads = fs.read_calls();
  NetworkList list = ReadNetworkList(fs, "FdNet.dat");
  EXPECT_EQ(list.front_door_path, "C:\\FD");
  EXPECT_EQ(list.entries[1].zone, 2);
  EXPECT_EQ(list.entries[1].description, cut);
  EXPECT_EQ(list.entries[13].zone, 14);
  EXPECT_EQ(list.entries[13].description, "Net");
  // The huge name is read past block by block, the NULs after the list never.
  EXPECT_LE(fs.read_calls() - reads, static_cast<int>(huge.size() / (64 * 1024)) + 2);

  // Empty entries at the end: their zones are read up to the end of the
  // file, through the NULs, which are no value.
  fs.AddFile(
      "Fdnet.dat",
      EncodeNetworkListFile(Fields("C:\\FD", {{"1", "FidoNet"}, {"2", huge.c_str()}})) + nuls);
  // The zone read of entry 3 passes over line ends and NULs alike as blanks and so reaches the end
  // of the file; the values after it find nothing left.
  list = ReadNetworkList(fs, "FdNet.dat");
  EXPECT_EQ(list.entries[1].description, cut);
  for (size_t k = 2; k < list.entries.size(); ++k) {
    EXPECT_EQ(list.entries[k].zone, 0) << k;
    EXPECT_EQ(list.entries[k].description, "") << k;
  }
}

}  // namespace
}  // namespace vestran
