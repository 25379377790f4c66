// The central directory of an older archive, read from its bytes: where
// each entry's local header lies, which libzip does not tell, so that the
// worker threads can read an entry's stored data themselves (pread on one
// shared descriptor) and check that it inflates to its CRC-32 and size.
//
// The archive may be damaged or made by anyone: every length and offset is
// checked before it is used, so that nothing is read outside the file and
// no sum overflows.  The end record is looked for in the last 64 KiB and 22
// bytes (its comment), the Zip64 end record through its locator (libzip
// writes one for more than 65535 entries), and an entry's Zip64 fields in
// its extra field.  Each entry's data must end before the central
// directory starts; where it starts is what its local header says.
#ifndef VESTRAN_ARCHIVE_ZIP_DIRECTORY_H_
#define VESTRAN_ARCHIVE_ZIP_DIRECTORY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vestran {

// The bytes of an archive, read at any offset.
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  virtual uint64_t size() const = 0;
  // Reads `length` bytes at `offset` into `into`; false when they are not
  // all there or the read failed (then error() is its errno, else 0).
  // Called on several threads at once.
  virtual bool ReadAt(uint64_t offset, void* into, size_t length) const = 0;
  virtual int error() const { return 0; }
};

// An archive open as a descriptor, read with pread.  The descriptor stays
// the caller's.
class DescriptorBytes : public ArchiveBytes {
 public:
  DescriptorBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* into, size_t length) const override;
  int error() const override;

 private:
  const int fd_;
  const uint64_t size_;
  mutable int error_ = 0;  // the first read error met; any thread's
};

// Bytes in memory.
class MemoryBytes : public ArchiveBytes {
 public:
  MemoryBytes(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  uint64_t size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* into, size_t length) const override;

 private:
  const uint8_t* data_;
  const size_t size_;
};

// One entry as the central directory holds it, Zip64 values applied.
struct CentralEntry {
  std::string name;      // its bytes as stored
  uint16_t made_by = 0;  // "version made by": the host system in the high byte
  uint16_t flags = 0;    // general-purpose bits
  uint16_t method = 0;
  uint32_t dos_time = 0;  // date << 16 | time
  uint32_t crc = 0;
  uint64_t compressed_size = 0;
  uint64_t size = 0;
  uint64_t header_offset = 0;  // of its local header
  uint32_t external_attributes = 0;
};

struct CentralDirectory {
  std::vector<CentralEntry> entries;
  uint64_t start = 0;  // where it starts: every entry's data ends before it
};

// Reads the archive's central directory into `directory`.  Returns "" or,
// in a few words for the sysop, what is wrong: "no end of central directory
// record", "an entry points outside the archive".  With kEntryOutside the
// directory is read all the same (LocateData finds no data for such an
// entry); with any other text it is left empty.  A read error also gives
// a text; `bytes.error()` tells it from damage.
std::string ReadCentralDirectory(const ArchiveBytes& bytes, CentralDirectory& directory);

// Where the stored data of `entry` starts, from its local header: false when
// there is no local header at its offset or its data would not end before
// the central directory.
bool LocateData(const ArchiveBytes& bytes, const CentralDirectory& directory,
                const CentralEntry& entry, uint64_t& data_offset);

// The cause of a damaged archive whose entries point outside it.
inline constexpr char kEntryOutside[] = "an entry points outside the archive";

// The DOS date and time of an entry as a time: local time, as libzip reads
// it (-1 for a date that does not exist).
int64_t TimeOfDosTime(uint32_t dos_time);

}  // namespace vestran

#endif  // VESTRAN_ARCHIVE_ZIP_DIRECTORY_H_
