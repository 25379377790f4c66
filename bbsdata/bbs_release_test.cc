/*
 * Checks how a release is told from Renegade.dat, mostly on files built in memory. AConfig
 * supplies the field values, the fixture encoders turn them into file bytes, With damages single
 * fields without changing the size, and Find passes the result to FindRelease. The last test goes
 * through a fake file system instead and reads the configuration with the layout that was found.
 */
#include "bbsdata/bbs_release.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/later_release_files.h"
#include "fixtures/record_writers.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

// These values pass both content checks: the data path has 11 characters and ends in a backslash,
// and the date has 10 with dashes at indexes 2 and 5. The cases that should fail start from here
// and break one field.
LaterConfig AConfig() {
  LaterConfig c;
  c.data_path = "C:\\RG\\DATA\\";
  c.misc_path = "C:\\RG\\MISC\\";
  c.logs_path = "C:\\RG\\LOGS\\";
  c.version = "1.25/DOS";
  c.last_date = "10-25-2021";
  return c;
}

// Caps the head at 11392 bytes but passes the full size, as the overload that reads a file does; a
// file of 11473 bytes therefore shows only its first 11392.
ReleaseFinding Find(const std::string& bytes) {
  return FindRelease(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                     std::min<size_t>(bytes.size(), ConfigRecord::k1xLayout.size));
}

// Overwrites as many bytes as the patch has, so a patch that lies inside the file keeps its size
// and the same size rule still applies. A patch for a text field must bring its own length byte.
std::string With(std::string bytes, size_t at, const std::string& patch) {
  return bytes.replace(at, patch.size(), patch);
}

// Every size of Renegade.dat the BBS's releases write, and the refused ones:
// what each is read as, and whether the user file may be rewritten.
TEST(FindReleaseTest, TellsTheReleaseFromTheSizeAndALookInside) {
  const std::string mid1990s = EncodeConfigFile(ConfigRecord());
  const std::string y2ka2 = EncodeY2Ka2Config(AConfig());
  struct Case {
    const char* what;
    std::string bytes;
    const BbsRelease* release;  // null: refused
    bool rewritable;
    const char* why;  // the start of the refusal or of the not-rewritable reason
  };
  // The length byte is a literal of its own because a hex escape takes every hex digit that
  // follows: "\x0A10" would be read as one escape. The 12000-byte rows differ only in content: the
  // encoded one passes the 1.x check, while the zeros give DataPath a length of 0 and fall back to
  // the mid-1990s release. The 2017 rows try both ends of the refused range and a size within it.
  const Case cases[] = {
      {"9471, whatever it holds", std::string(9471, '\xFF'), &kMid1990sRelease, true, ""},
      {"the mid-1990s record", mid1990s, &kMid1990sRelease, true, ""},
      {"Y2Ka2", y2ka2, &kY2Ka2Release, true, ""},
      {"Y2Ka2 with a letter in its date",
       With(y2ka2, 5891,
            "\x0A"
            "10-25-20X1"),
       nullptr, false,
       "Renegade.dat is 9473 bytes, the size of Y2Ka2, but lastdate at offset 5891"},
      {"Y2Ka2 with a short date",
       With(y2ka2, 5891,
            "\x08"
            "10-25-21"),
       nullptr, false, "Renegade.dat is 9473 bytes, the size of Y2Ka2"},
      {"1.x 11392", Encode1xConfig(AConfig()), &k1xRelease, true, ""},
      {"1.x 11394", Encode1xConfig(AConfig(), 11394), &k1xRelease, true, ""},
      {"1.x 11422", Encode1xConfig(AConfig(), 11422), &k1xRelease, true, ""},
      {"1.x 11471", Encode1xConfig(AConfig(), 11471), &k1xRelease, true, ""},
      {"1.x 11473", Encode1xConfig(AConfig(), 11473), &k1xRelease, true, ""},
      {"1.x of no known size", Encode1xConfig(AConfig(), 12000), &k1xRelease, false,
       "Renegade.dat is 12000 bytes, a 1.x layout of no known size"},
      {"1.x without the backslash",
       With(Encode1xConfig(AConfig()), 275,
            "\x01"
            "C"),
       nullptr, false, "Renegade.dat is 11392 bytes, the size of 1.x, but DataPath at offset 275"},
      {"1.x with an empty DataPath", With(Encode1xConfig(AConfig()), 275, std::string(1, '\0')),
       nullptr, false, "Renegade.dat is 11392 bytes, the size of 1.x, but DataPath"},
      {"1.x with slashes in its date",
       With(Encode1xConfig(AConfig()), 914,
            "\x0A"
            "10/25/2021"),
       nullptr, false, "Renegade.dat is 11392 bytes, the size of 1.x, but LastDate at offset 914"},
      {"no known size, failing the 1.x look", std::string(12000, '\0'), &kMid1990sRelease, false,
       "Renegade.dat is 12000 bytes, the size of no BBS release"},
      {"shorter than a record", mid1990s.substr(0, 100), &kMid1990sRelease, false,
       "Renegade.dat is 100 bytes, the size of no BBS release"},
      {"9472", mid1990s + "x", &kMid1990sRelease, false, "Renegade.dat is 9472 bytes"},
      {"1.10", Encode1xConfig(AConfig()).substr(0, 11323), nullptr, false,
       "Renegade.dat is 11323 bytes, the size of 1.10"},
      {"a 2017 layout", Encode1xConfig(AConfig(), 11401), nullptr, false,
       "Renegade.dat is 11401 bytes, the size of a 2017 development layout"},
      {"another 2017 layout", Encode1xConfig(AConfig(), 11404), nullptr, false,
       "Renegade.dat is 11404 bytes, the size of a 2017 development layout"},
      {"the last 2017 layout", Encode1xConfig(AConfig(), 11407), nullptr, false,
       "Renegade.dat is 11407 bytes, the size of a 2017 development layout"},
      {"the 2007/08 layout", Encode1xConfig(AConfig(), 12597), nullptr, false,
       "Renegade.dat is 12597 bytes, the size of the 2007/08 development layout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReleaseFinding found = Find(c.bytes);
    EXPECT_EQ(found.release, c.release);
    EXPECT_EQ(found.rewritable, c.rewritable);
    EXPECT_EQ(found.size, c.bytes.size());
    // A refused file explains itself in `refusal`, one that is only read in `not_rewritable`.
    const std::string& why = c.release == nullptr ? found.refusal : found.not_rewritable;
    // Only the opening words are compared, so the rest of a message can be reworded without
    // touching the table; the full text is printed on failure.
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << why;
  }
}

TEST(FindReleaseTest, ShowsTheVersionTextOnlyAsAHint) {
  LaterConfig stale = AConfig();
  stale.version = "1.10";  // what an upgraded 1.20 install keeps
  // The text comes back as stored and does not turn the finding into a refusal, although 1.10 is a
  // release that is refused by its size.
  EXPECT_EQ(Find(Encode1xConfig(stale)).version, "1.10");
  EXPECT_EQ(Find(Encode1xConfig(stale)).release, &k1xRelease);
  stale.version = "";
  EXPECT_EQ(Find(Encode1xConfig(stale)).release, &k1xRelease);
}

TEST(FindReleaseTest, ReadsTheFileOfTheDirectory) {
  testing::FakeFileSystem fs;
  // The name is stored in capitals but opened as "Renegade.dat", so the fake has to match names
  // without regard to case.
  fs.AddFile("C:\\RG\\RENEGADE.DAT", Encode1xConfig(AConfig(), 11473));
  const ReleaseFinding found = FindRelease(fs, "C:\\RG\\");
  EXPECT_EQ(found.release, &k1xRelease);
  EXPECT_EQ(found.size, 11473u);
  // The misc path is expected because the 1.x layout places the field named TextPath at 316; the
  // default mid-1990s layout would look at 41.
  EXPECT_EQ(ReadConfigRecord(fs, "C:\\RG\\", found.release->config).TextPath(), "C:\\RG\\MISC\\");
}

}  // namespace
}  // namespace vestran
