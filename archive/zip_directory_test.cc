/*
 * Checks the directory reader against archives built byte by byte and against one written by
 * libzip. BuildZip lays out a sound archive, each case then overwrites a few bytes at a known
 * offset, and the result is read through MemoryBytes. The expected outcome is either the exact
 * error text or entries whose data LocateData finds again. The hand-built archives cover the
 * damage; the libzip one covers a real Zip64 archive with a large directory.
 */
#include "archive/zip_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

// Lowest byte first, as the format stores numbers: Le(0x1234, 2) gives the bytes 34 12. Bytes of
// `value` above the requested width are dropped.
std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// Overwrites in place, so the archive keeps its length and the other offsets in it stay valid. The
// range must already lie within `bytes`.
void Put(std::string& bytes, size_t at, uint64_t value, int length) {
  bytes.replace(at, static_cast<size_t>(length), Le(value, length));
}

// An archive of stored entries laid out field by field as the format has
// it, with every size and offset in Zip64 fields and a Zip64 end record
// where `zip64` asks, and where its central directory starts.
struct Built {
  std::string bytes;
  size_t central = 0;
};

// Local headers and data go straight into built.bytes while the central headers collect in a
// string of their own, appended once the last entry's data is in.
Built BuildZip(const std::vector<std::pair<std::string, std::string>>& entries, bool zip64) {
  Built built;
  std::string central;
  for (const auto& [name, data] : entries) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // Taken before the local header is appended, so it is where that header starts.
    const size_t offset = built.bytes.size();
    built.bytes += Le(0x04034b50, 4) + Le(20, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) + Le(crc, 4) +
                   Le(data.size(), 4) + Le(data.size(), 4) + Le(name.size(), 2) + Le(0, 2) + name +
                   data;
    // The order is size, compressed size, offset, as ApplyZip64 expects. Stored data has the same
    // size twice, and 3 * 8 bytes make the 24.
    const std::string extra =
        zip64 ? Le(1, 2) + Le(24, 2) + Le(data.size(), 8) + Le(data.size(), 8) + Le(offset, 8) : "";
    const uint64_t small = zip64 ? 0xFFFFFFFF : 0;
    central += Le(0x02014b50, 4) + Le(0x031E, 2) + Le(45, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) +
               Le(crc, 4) + Le(zip64 ? small : data.size(), 4) +
               Le(zip64 ? small : data.size(), 4) + Le(name.size(), 2) + Le(extra.size(), 2) +
               Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0100644u << 16, 4) +
               Le(zip64 ? small : offset, 4) + name + extra;
  }
  built.central = built.bytes.size();
  built.bytes += central;
  const size_t count = entries.size();
  if (zip64) {
    // The locator written below has to point at this offset.
    const size_t record = built.bytes.size();
    // The 44 is the record's length without its first 12 bytes, the signature and this length
    // itself: 56 - 12.
    built.bytes += Le(0x06064b50, 4) + Le(44, 8) + Le(45, 2) + Le(45, 2) + Le(0, 4) + Le(0, 4) +
                   Le(count, 8) + Le(count, 8) + Le(central.size(), 8) + Le(built.central, 8);
    built.bytes += Le(0x07064b50, 4) + Le(0, 4) + Le(record, 8) + Le(1, 4);
  }
  // With `zip64` these fields hold nothing but markers, so a reader that ignored the Zip64 record
  // would find no usable directory here.
  built.bytes += Le(0x06054b50, 4) + Le(0, 2) + Le(0, 2) + Le(zip64 ? 0xFFFF : count, 2) +
                 Le(zip64 ? 0xFFFF : count, 2) + Le(zip64 ? 0xFFFFFFFF : central.size(), 4) +
                 Le(zip64 ? 0xFFFFFFFF : built.central, 4) + Le(0, 2);
  return built;
}

// Each entry found where the archive put it, or the damage named, with no
// read outside the bytes (the reader is given exactly them; the sanitizers
// watch the rest).
TEST(CentralDirectoryTest, ReadsWhatIsThereAndNamesWhatIsNot) {
  // Without Zip64 the local parts take 30 + 9 + 9 = 48 and 30 + 11 + 20 = 61 bytes, so the
  // directory starts at 109. It is 46 + 9 + 46 + 11 = 112 bytes long.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"USERS.DAT", "the users"}, {"HISTORY.DAT", "history of the board"}};
  // The first central header's fields.
  constexpr size_t kCompressed = 20, kNameLength = 28, kOffset = 42;
  struct Case {
    const char* what;
    bool zip64;
    std::function<void(Built&)> damage;
    std::string error;
  };
  // Offsets counted from the end rely on the 22-byte end record being last: its directory offset
  // is at size - 6, and the locator's record offset at size - 22 - 20 + 8 = size - 34. Cutting 10
  // bytes leaves too few for an end record at its signature. A compressed size of 200 fails
  // because 0 + 30 + 200 is past 109.
  const Case cases[] = {
      {"good", false, [](Built&) {}, ""},
      {"Zip64", true, [](Built&) {}, ""},
      {"a comment after the end record", false,
       [](Built& b) {
         // The comment length is the record's last field; 7 is the length of the text appended
         // next.
         Put(b.bytes, b.bytes.size() - 2, 7, 2);
         b.bytes += "comment";
       },
       ""},
      {"truncated", false, [](Built& b) { b.bytes.resize(b.bytes.size() - 10); },
       "no end of central directory record"},
      {"Zip64 end record not where its locator says", true,
       [](Built& b) { Put(b.bytes, b.bytes.size() - 34, 0, 8); },
       "its Zip64 end record is missing"},
      {"offset past the end", false,
       [&](Built& b) { Put(b.bytes, b.central + kOffset, 0xFFFFFF00, 4); }, kEntryOutside},
      {"Zip64 offset past the end", true,
       [&](Built& b) {
         // Skips the header, the name, the extra field's id and length, and the two sizes, to
         // reach the 64-bit offset.
         Put(b.bytes, b.central + 46 + entries[0].first.size() + 4 + 16, 0xFFFFFFFFFFFFFF00, 8);
       },
       kEntryOutside},
      {"compressed size past the central directory", false,
       [&](Built& b) { Put(b.bytes, b.central + kCompressed, 200, 4); }, kEntryOutside},
      {"name length past the end", false,
       [&](Built& b) { Put(b.bytes, b.central + kNameLength, 0xFFFF, 2); },
       "its central directory is cut short"},
      {"Zip64 field missing", true,
       [&](Built& b) {
         // A length of 16 leaves room for the two sizes but not for the offset, which is still
         // marked as being there.
         Put(b.bytes, b.central + 46 + entries[0].first.size() + 2, 16, 2);  // its length
       },
       "its central directory is damaged"},
      {"central directory past the end", false,
       [](Built& b) { Put(b.bytes, b.bytes.size() - 6, 0x7FFFFFFF, 4); },
       "its central directory lies outside the archive"},
      {"more entries than the directory holds", false,
       [](Built& b) {
         // Both counts change together; a mismatch would be reported as several disks instead. 500
         // is more than 112 / 46 = 2, so the archive is refused before a header is read.
         Put(b.bytes, b.bytes.size() - 14, 500, 2);
         Put(b.bytes, b.bytes.size() - 12, 500, 2);
       },
       "its central directory is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built built = BuildZip(entries, c.zip64);
    c.damage(built);
    // Made after the damage, which may resize the string and move its bytes; the reader keeps a
    // pointer to them.
    const MemoryBytes bytes(built.bytes.data(), built.bytes.size());
    CentralDirectory directory;
    EXPECT_EQ(ReadCentralDirectory(bytes, directory), c.error);
    if (c.error == kEntryOutside) {
      // Read all the same; the entry leads nowhere, the other is there.
      ASSERT_EQ(directory.entries.size(), entries.size());
      uint64_t data = 0;
      // The damage in these cases is in the first central header or its extra field, so the second
      // entry must still resolve.
      EXPECT_FALSE(LocateData(bytes, directory, directory.entries[0], data));
      EXPECT_TRUE(LocateData(bytes, directory, directory.entries[1], data));
      continue;
    }
    if (!c.error.empty()) {
      EXPECT_TRUE(directory.entries.empty());
      continue;
    }
    ASSERT_EQ(directory.entries.size(), entries.size());
    EXPECT_EQ(directory.start, built.central);
    for (size_t i = 0; i < entries.size(); ++i) {
      const CentralEntry& entry = directory.entries[i];
      EXPECT_EQ(entry.name, entries[i].first);
      // In the Zip64 case this also shows that the markers were replaced by the 64-bit values.
      EXPECT_EQ(entry.size, entries[i].second.size());
      EXPECT_EQ(entry.compressed_size, entries[i].second.size());
      EXPECT_EQ(entry.external_attributes, 0100644u << 16);
      uint64_t data = 0;
      ASSERT_TRUE(LocateData(bytes, directory, entry, data));
      EXPECT_EQ(built.bytes.substr(data, entry.size), entries[i].second);
    }
  }
}

// Where the data starts is what the local header says; a header that is
// not there, or that would put the data past the central directory, leads
// nowhere.
TEST(CentralDirectoryTest, LocalHeaderDecidesWhereTheDataStarts) {
  // The first local header is at offset 0, so field offsets within it are also offsets in the
  // string. The directory starts at 40 + 39 = 79.
  Built built = BuildZip({{"A.TXT", "alpha"}, {"B.TXT", "beta"}}, false);
  constexpr size_t kExtraLength = 28;
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    bool found;
    size_t data;  // of the first entry
  };
  // An extra length of 4 moves the data to 39, and 39 + 5 still ends before 79; 0xFFFF gives
  // 65570, which does not. No bytes are inserted, so the offset is compared and not the data.
  const Case cases[] = {
      {"as written", [](std::string&) {}, true, 30 + 5},
      {"an extra field in the local header", [](std::string& b) { Put(b, kExtraLength, 4, 2); },
       true, 30 + 5 + 4},
      {"an extra field that runs past the directory",
       [](std::string& b) { Put(b, kExtraLength, 0xFFFF, 2); }, false, 0},
      {"no local header", [](std::string& b) { b[0] = 'X'; }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = built.bytes;
    c.change(bytes);
    const MemoryBytes memory(bytes.data(), bytes.size());
    CentralDirectory directory;
    // The changes touch the local header alone, which this call does not read, so it succeeds in
    // every case and the difference shows in LocateData.
    ASSERT_EQ(ReadCentralDirectory(memory, directory), "");
    uint64_t data = 0;
    EXPECT_EQ(LocateData(memory, directory, directory.entries[0], data), c.found);
    if (c.found) {
      EXPECT_EQ(data, c.data);
    }
  }
}

// libzip writes Zip64 end records for more than 65535 entries: the reader
// finds every one of them, where libzip says they are.
TEST(CentralDirectoryTest, ReadsLibzipsZip64Archive) {
  ScratchDir scratch("zip64");
  const std::string path = scratch.Path("MANY.ZIP");
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  // Past 65535, the largest count the end record's 16-bit field can hold. At 46 bytes or more an
  // entry, the directory also exceeds 3 MB, so the cursor has to refill its 256 KiB buffer many
  // times.
  constexpr int kCount = 65536 + 3;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "F" + std::to_string(i);
    // The last argument tells libzip not to free the buffer. The literal stays valid until
    // zip_close, which is when the data is read.
    zip_source_t* source = zip_source_buffer(zip, "x", 1, 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, 0);
    ASSERT_GE(index, 0);
    // Stored without compression, the data in the archive is the letter itself, which the last
    // check looks for.
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // The archive is written here, so it can be read back only after this succeeds.
  ASSERT_EQ(zip_close(zip), 0);
  const std::string bytes = scratch.Read("MANY.ZIP");
  ASSERT_GT(bytes.size(), 22u);
  const MemoryBytes memory(bytes.data(), bytes.size());
  CentralDirectory directory;
  ASSERT_EQ(ReadCentralDirectory(memory, directory), "");
  ASSERT_EQ(directory.entries.size(), static_cast<size_t>(kCount));
  // The first entry, the first one whose index a 16-bit count of 65535 would not reach, and the
  // last.
  for (size_t i : {size_t{0}, size_t{65535}, size_t{kCount - 1}}) {
    const CentralEntry& entry = directory.entries[i];
    EXPECT_EQ(entry.name, "F" + std::to_string(i));
    uint64_t data = 0;
    ASSERT_TRUE(LocateData(memory, directory, entry, data));
    EXPECT_EQ(bytes.substr(data, 1), "x");
  }
}

}  // namespace
}  // namespace vestran
