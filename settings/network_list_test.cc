#include "settings/network_list.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

NetworkListFields Fields(const std::string& path,
                         std::initializer_list<std::pair<const char*, const char*>> entries) {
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
  const Case cases[] = {
      {EncodeNetworkListFile(Fields("C:\\FD", {{"1", "FidoNet"}, {"2", "Zone two"}})),
       "C:\\FD",
       {{1, "FidoNet"}, {2, "Zone two"}}},
      // The rest of a zone line is ignored.
      {EncodeNetworkListFile(Fields("C:\\FD", {{"1 FidoNet", "Fido"}, {"$10", "Hex"}})),
       "C:\\FD",
       {{1, "Fido"}, {16, "Hex"}}},
      // Zones are 16 bits, read as signed.
      {EncodeNetworkListFile(Fields("D:\\MAIL", {{"-1", "A"}, {"65535", "B"}, {"70000", "C"}})),
       "D:\\MAIL",
       {{-1, "A"}, {-1, "B"}, {4464, "C"}}},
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
  const Case cases[] = {
      {"missing", false, "", kFileNotFound},
      // Entry 4's zone left empty: the number read meets its name.
      {"name where a zone belongs", true,
       EncodeNetworkListFile(
           Fields("C:\\FD", {{"1", "A"}, {"2", "B"}, {"3", "C"}, {"", "Othernet"}})),
       kInvalidNumericFormat},
      {"zone with a letter", true, "C:\\FD\r\n1a\r\nFido\r\n", kInvalidNumericFormat},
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

}  // namespace
}  // namespace vestran
