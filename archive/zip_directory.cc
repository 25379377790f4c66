/*
 * Finds and decodes the index at the end of a zip archive, then resolves one entry's data offset
 * on request. ReadCentralDirectory scans the tail backwards for end records and hands each
 * candidate to ReadFrom, which settles the directory's bounds, walks the headers through a
 * DirectoryCursor and patches large values in with ApplyZip64. LocateData needs the directory
 * start found by that pass, so it comes second. Both take their bytes through ArchiveBytes, whose
 * descriptor version remembers its first read error; that is how a failing disk is told from a
 * damaged archive.
 */
#include "archive/zip_directory.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace vestran {
namespace {

// The records' layouts: signature and size, then each field's offset.
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kEndSize = 22;
constexpr size_t kEndDisk = 4, kEndDirectoryDisk = 6, kEndEntriesOnDisk = 8, kEndEntries = 10,
                 kEndDirectorySize = 12, kEndDirectoryOffset = 16, kEndCommentLength = 20;
// The comment length is a 16-bit field, so no comment can push the end record further from the end
// than this.
constexpr size_t kMaxComment = 0xFFFF;

constexpr uint32_t kLocatorSignature = 0x07064b50;
constexpr size_t kLocatorSize = 20;
constexpr size_t kLocatorDisk = 4, kLocatorOffset = 8, kLocatorDisks = 16;

constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr size_t kEnd64Size = 56;
constexpr size_t kEnd64Disk = 16, kEnd64DirectoryDisk = 20, kEnd64EntriesOnDisk = 24,
                 kEnd64Entries = 32, kEnd64DirectorySize = 40, kEnd64DirectoryOffset = 48;

constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kCentralSize = 46;
constexpr size_t kCentralMadeBy = 4, kCentralFlags = 8, kCentralMethod = 10, kCentralTime = 12,
                 kCentralDate = 14, kCentralCrc = 16, kCentralCompressed = 20, kCentralSize32 = 24,
                 kCentralNameLength = 28, kCentralExtraLength = 30, kCentralCommentLength = 32,
                 kCentralDisk = 34, kCentralExternal = 38, kCentralOffset = 42;

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kLocalNameLength = 26, kLocalExtraLength = 28;

constexpr uint16_t kZip64Extra = 0x0001;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t U64(const uint8_t* p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

// Whether [offset, offset + length) lies within [0, limit), without overflow.
bool Within(uint64_t offset, uint64_t length, uint64_t limit) {
  // The first test keeps the subtraction from wrapping. With offset 90, length 20 and limit 100,
  // 20 is compared with 10 and refused; offset + length is never formed.
  return offset <= limit && length <= limit - offset;
}

// The central directory read front to back through a buffer of its own:
// one read a block, whatever the number of entries.
class DirectoryCursor {
 public:
  // Keeps a reference to `bytes`, which must outlive the cursor.
  DirectoryCursor(const ArchiveBytes& bytes, uint64_t start, uint64_t end)
      : bytes_(bytes), position_(start), end_(end) {}

  // The next `length` bytes (at most kBuffer), or null when the directory
  // holds fewer or the read failed.
  const uint8_t* Take(size_t length) {
    if (length > kBuffer || !Within(position_, length, end_)) return nullptr;
    // Refills when the unread rest is too short. The rest moves to the front, so pointers returned
    // by earlier calls no longer hold their bytes: a caller copies what it needs before the next
    // Take.
    if (length > filled_ - used_) {
      if (buffer_.empty()) buffer_.resize(kBuffer);
      std::memmove(buffer_.data(), buffer_.data() + used_, filled_ - used_);
      filled_ -= used_;
      used_ = 0;
      // position_ is the archive offset of the byte at used_, now 0, so the first byte not yet
      // buffered lies filled_ further on. The range check above means `want` covers at least what
      // this call lacks.
      const uint64_t read_from = position_ + filled_;
      const size_t want =
          static_cast<size_t>(std::min<uint64_t>(kBuffer - filled_, end_ - read_from));
      if (!bytes_.ReadAt(read_from, buffer_.data() + filled_, want)) return nullptr;
      filled_ += want;
    }
    // A length of 0 also ends here. ReadFrom takes a header first, which allocates the buffer, so
    // an empty name, extra field or comment still gives a non-null pointer.
    const uint8_t* at = buffer_.data() + used_;
    used_ += length;
    position_ += length;
    return at;
  }

 private:
  // A header with the longest name, extra field and comment is 46 + 3 * 65535 = 196651 bytes,
  // under the 262144 held here.
  static constexpr size_t kBuffer = 256 * 1024;  // more than the largest entry
  const ArchiveBytes& bytes_;
  uint64_t position_;
  const uint64_t end_;
  std::vector<uint8_t> buffer_;
  // used_ <= filled_ <= kBuffer; the bytes between the two are read but not yet taken.
  size_t filled_ = 0, used_ = 0;
};

// Applies an entry's Zip64 extra field: each value its 32-bit field marks
// as 0xFFFFFFFF (the disk 0xFFFF) follows in the field, in this order.
bool ApplyZip64(const uint8_t* extra, size_t length, CentralEntry& entry, bool& disk_in_extra) {
  const bool want_size = entry.size == 0xFFFFFFFF;
  const bool want_compressed = entry.compressed_size == 0xFFFFFFFF;
  const bool want_offset = entry.header_offset == 0xFFFFFFFF;
  // With nothing marked the extra field is not parsed at all, so malformed extra data does no harm
  // to an entry that does not depend on it.
  if (!want_size && !want_compressed && !want_offset && !disk_in_extra) return true;
  for (size_t at = 0; at + 4 <= length;) {
    const uint16_t id = U16(extra + at);
    const size_t field = U16(extra + at + 2);
    // The loop condition guarantees at + 4 <= length, so this subtraction cannot wrap.
    if (field > length - at - 4) return false;
    const uint8_t* value = extra + at + 4;
    if (id == kZip64Extra) {
      size_t used = 0;
      // Values are packed without gaps for unmarked fields: if just the offset is marked, it sits
      // at byte 0. With all three marked and a 16-byte field, the third call sees 16 + 8 > 16 and
      // fails.
      auto next = [&](uint64_t& into) {
        if (used + 8 > field) return false;
        into = U64(value + used);
        used += 8;
        return true;
      };
      if (want_size && !next(entry.size)) return false;
      if (want_compressed && !next(entry.compressed_size)) return false;
      if (want_offset && !next(entry.header_offset)) return false;
      if (disk_in_extra) {
        if (used + 4 > field) return false;
        // The flag changes meaning here: on entry it says that the disk number is in the extra
        // field, on return that this number is not 0. ReadFrom relies on the second meaning.
        disk_in_extra = U32(value + used) != 0;
      }
      return true;
    }
    at += 4 + field;
  }
  return false;  // a value is marked as in the Zip64 field, and there is none
}

// Reads the directory that the end record at `end_at` describes.
std::string ReadFrom(const ArchiveBytes& bytes, uint64_t end_at, const uint8_t* end,
                     CentralDirectory& directory) {
  uint64_t count = U16(end + kEndEntries);
  uint64_t count_on_disk = U16(end + kEndEntriesOnDisk);
  uint64_t directory_size = U32(end + kEndDirectorySize);
  uint64_t start = U32(end + kEndDirectoryOffset);
  uint32_t disk = U16(end + kEndDisk), directory_disk = U16(end + kEndDirectoryDisk);
  // The directory ends where the end records begin.
  uint64_t directory_end = end_at;
  // The locator is looked for directly before the end record whether or not the 16- and 32-bit
  // fields hold markers. Once found, its record replaces all of the values above, not just the
  // marked ones.
  uint8_t locator[kLocatorSize];
  if (end_at >= kLocatorSize && bytes.ReadAt(end_at - kLocatorSize, locator, kLocatorSize) &&
      U32(locator) == kLocatorSignature) {
    const uint64_t record_at = U64(locator + kLocatorOffset);
    if (U32(locator + kLocatorDisk) != 0 || U32(locator + kLocatorDisks) > 1) {
      return "it spans several disks";
    }
    uint8_t record[kEnd64Size];
    // The record must end before the locator. The test on end_at above already ensures that this
    // subtraction does not wrap.
    if (!Within(record_at, kEnd64Size, end_at - kLocatorSize) ||
        !bytes.ReadAt(record_at, record, kEnd64Size) || U32(record) != kEnd64Signature) {
      return "its Zip64 end record is missing";
    }
    count = U64(record + kEnd64Entries);
    count_on_disk = U64(record + kEnd64EntriesOnDisk);
    directory_size = U64(record + kEnd64DirectorySize);
    start = U64(record + kEnd64DirectoryOffset);
    disk = U32(record + kEnd64Disk);
    directory_disk = U32(record + kEnd64DirectoryDisk);
    directory_end = record_at;
  }
  if (disk != 0 || directory_disk != 0 || count != count_on_disk) return "it spans several disks";
  if (!Within(start, directory_size, directory_end)) {
    return "its central directory lies outside the archive";
  }
  // Every entry takes at least 46 bytes, so this bounds the count by the directory's real size
  // before reserve() allocates for it. A directory of 112 bytes can hold 2 entries at most.
  if (count > directory_size / kCentralSize) return "its central directory is cut short";
  directory.entries.clear();
  directory.entries.reserve(static_cast<size_t>(count));
  directory.start = start;
  // The sum cannot overflow, since the range was checked against directory_end above.
  DirectoryCursor cursor(bytes, start, start + directory_size);
  bool outside = false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* header = cursor.Take(kCentralSize);
    if (header == nullptr) return "its central directory is cut short";
    if (U32(header) != kCentralSignature) return "its central directory is damaged";
    CentralEntry entry;
    entry.made_by = U16(header + kCentralMadeBy);
    entry.flags = U16(header + kCentralFlags);
    entry.method = U16(header + kCentralMethod);
    entry.dos_time =
        (static_cast<uint32_t>(U16(header + kCentralDate)) << 16) | U16(header + kCentralTime);
    entry.crc = U32(header + kCentralCrc);
    entry.compressed_size = U32(header + kCentralCompressed);
    entry.size = U32(header + kCentralSize32);
    entry.external_attributes = U32(header + kCentralExternal);
    entry.header_offset = U32(header + kCentralOffset);
    // Disk 0 is this file, 0xFFFF defers to the Zip64 field, and any other number means another
    // disk.
    bool disk_in_extra = U16(header + kCentralDisk) == 0xFFFF;
    const bool other_disk = !disk_in_extra && U16(header + kCentralDisk) != 0;
    const size_t name_length = U16(header + kCentralNameLength);
    const size_t extra_length = U16(header + kCentralExtraLength);
    const size_t comment_length = U16(header + kCentralCommentLength);
    // This may overwrite the bytes `header` points to; all its fields have been copied by now.
    const uint8_t* name = cursor.Take(name_length);
    if (name == nullptr) return "its central directory is cut short";
    entry.name.assign(reinterpret_cast<const char*>(name), name_length);
    const uint8_t* extra = cursor.Take(extra_length);
    if (extra == nullptr) return "its central directory is cut short";
    if (!ApplyZip64(extra, extra_length, entry, disk_in_extra)) {
      return "its central directory is damaged";
    }
    if (other_disk || disk_in_extra) return "it spans several disks";
    // The comment is not kept, but taking it moves the cursor to the next header.
    if (cursor.Take(comment_length) == nullptr) return "its central directory is cut short";
    // The smallest local header with the data after it must end before the
    // directory; the others are still read, and LocateData finds no data
    // for such an entry.
    if (!Within(entry.header_offset, kLocalSize, start) ||
        !Within(entry.header_offset + kLocalSize, entry.compressed_size, start)) {
      outside = true;
    }
    directory.entries.push_back(std::move(entry));
  }
  return outside ? kEntryOutside : "";
}

}  // namespace

// pread takes its own offset and leaves the descriptor's position alone, which lets threads share
// it. It may return less than asked, so the loop goes on from `done` until the whole range is in.
bool DescriptorBytes::ReadAt(uint64_t offset, void* into, size_t length) const {
  if (!Within(offset, length, size_)) return false;
  size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd_, static_cast<char*>(into) + done, length - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A read error is kept for error(); a file that shrank meanwhile is
      // only short.
      if (got < 0) {
        // The exchange stores errno only while error_ is still 0, so a later failure, on whichever
        // thread, does not replace the first.
        std::atomic_ref<int> error(error_);
        int none = 0;
        error.compare_exchange_strong(none, errno);
      }
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

int DescriptorBytes::error() const { return std::atomic_ref<int>(error_).load(); }

bool MemoryBytes::ReadAt(uint64_t offset, void* into, size_t length) const {
  if (!Within(offset, length, size_)) return false;
  // memcpy must not be given a null pointer even for 0 bytes, and empty data may have one.
  if (length > 0) std::memcpy(into, data_ + offset, length);
  return true;
}

std::string ReadCentralDirectory(const ArchiveBytes& bytes, CentralDirectory& directory) {
  directory = {};
  const uint64_t size = bytes.size();
  if (size < kEndSize) return "no end of central directory record";
  // The end record lies in the last 22 bytes and the comment after it;
  // bytes of a comment may look like one, so each candidate from the end
  // backwards is tried, and the first whose directory reads wins.
  const uint64_t tail_length = std::min<uint64_t>(size, kEndSize + kMaxComment);
  const uint64_t tail_at = size - tail_length;
  std::vector<uint8_t> tail(static_cast<size_t>(tail_length));
  if (!bytes.ReadAt(tail_at, tail.data(), tail.size())) return "its end cannot be read";
  std::string first_error;
  // Counts down from the last position where 22 bytes fit and includes 0: a 100-byte tail gives 78
  // to 0. The size check above keeps the start from wrapping.
  for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    const uint8_t* end = tail.data() + at;
    if (U32(end) != kEndSignature) continue;
    // A comment that would run past the end rules the candidate out; bytes left after the comment
    // do not.
    if (at + kEndSize + U16(end + kEndCommentLength) > tail.size()) continue;
    // Each attempt fills its own directory, so entries read before a failure never reach the
    // caller.
    CentralDirectory candidate;
    std::string error = ReadFrom(bytes, tail_at + at, end, candidate);
    if (error.empty() || error == kEntryOutside) {
      directory = std::move(candidate);
      return error;
    }
    // A failed read says nothing about the candidate, so the search stops instead of reporting
    // damage.
    if (bytes.error() != 0) return "a read failed";
    // The error kept is that of the candidate nearest the end.
    if (first_error.empty()) first_error = error;
  }
  return first_error.empty() ? "no end of central directory record" : first_error;
}

bool LocateData(const ArchiveBytes& bytes, const CentralDirectory& directory,
                const CentralEntry& entry, uint64_t& data_offset) {
  uint8_t header[kLocalSize];
  // The offset is checked again because entries are kept even when the directory was read with
  // kEntryOutside.
  if (!Within(entry.header_offset, kLocalSize, directory.start) ||
      !bytes.ReadAt(entry.header_offset, header, kLocalSize) || U32(header) != kLocalSignature) {
    return false;
  }
  // The local name and extra lengths may differ from the central ones, so they are taken from
  // here; the compressed size comes from the central entry. An offset of 0 with a 5-byte name and
  // no extra field gives 35.
  const uint64_t data = entry.header_offset + kLocalSize + U16(header + kLocalNameLength) +
                        U16(header + kLocalExtraLength);
  if (!Within(data, entry.compressed_size, directory.start)) return false;
  data_offset = data;
  return true;
}

int64_t TimeOfDosTime(uint32_t dos_time) {
  struct tm local = {};
  // DOS years count from 1980 and tm_year from 1900: year bits of 20 give 100, the year 2000.
  // Months go from 1-based to 0-based.
  local.tm_year = static_cast<int>(((dos_time >> 25) & 0x7F) + 80);
  local.tm_mon = static_cast<int>(((dos_time >> 21) & 0x0F)) - 1;
  local.tm_mday = static_cast<int>((dos_time >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((dos_time >> 11) & 0x1F);
  local.tm_min = static_cast<int>((dos_time >> 5) & 0x3F);
  // Seconds are stored in units of two, so a stored 29 means 58.
  local.tm_sec = static_cast<int>((dos_time & 0x1F) * 2);
  // A negative value leaves it to mktime to decide whether daylight saving time applies.
  local.tm_isdst = -1;
  return static_cast<int64_t>(::mktime(&local));
}

}  // namespace vestran
