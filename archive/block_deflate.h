// The parallel deflate of the built-in archiver: each file is cut into
// blocks of kBlock bytes, and each block is deflated on its own, by
// whichever worker thread is free, into that worker's scratch file.  The
// blocks of a file, one after another, are one valid deflate stream, which
// the archive then takes as it is.  A file that the older archive holds as
// it is, is only read for its CRC-32.
#ifndef VESTRAN_ARCHIVE_BLOCK_DEFLATE_H_
#define VESTRAN_ARCHIVE_BLOCK_DEFLATE_H_

#include <sys/types.h>
#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_listing.h"
#include "archive/zip_directory.h"
#include "filesystem/temporary_file.h"

namespace vestran {

// "Read error: Input/output error": the text libzip gives its own errors,
// for the failures of the files read around it.
std::string ZipErrorText(int zip_code, int system_code);

// Where the deflated files of one worker go: a temporary file of its own,
// unnamed where the file system allows it, appended to file after file and
// read back while the archive is written.  A killed run leaves nothing of it.
// The temporary file is open for writing only: the data is read back
// through a second descriptor, opened through /proc for an unnamed file.
struct Scratch {
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();
  // Made in the directory open as `dir`.  Returns 0, or the errno of the
  // failure.
  int Create(int dir, const std::string& prefix);
  TemporaryFile file;
  int read_fd = -1;
  uint64_t size = 0;
};

// A piece of a file's deflated data, in a worker's scratch file, or of an
// entry's stored data in the older archive: read at `offset` of `fd`, which
// `owner` keeps open.
struct Segment {
  std::shared_ptr<const void> owner;
  int fd = -1;
  uint64_t offset = 0;
  uint64_t length = 0;
};

// zlib's default level, 6 (a 32 KiB window, the most memory, as libzip
// sets it), the normal compression of the DOS archiver started without
// options: level 9 buys a few per cent for half again the time, which a
// board of two cores pays every night.  The general-purpose bits record
// "normal compression".
constexpr int kDeflateLevel = 6;
constexpr int kDeflateMemoryLevel = 9;
constexpr zip_uint16_t kDeflateLevelBits = 0;
// What one read takes, and so the input buffer of each thread.
constexpr size_t kChunk = 256 * 1024;
// A file is deflated in blocks of this many bytes, each a deflate stream of
// its own that ends on a byte boundary (a sync flush) and refers to nothing
// before it, so that the threads can take the blocks of one file at once
// and their data, one after another, is one valid deflate stream: the
// entry's.  The blocks lie where they lie whatever the number of threads,
// so the entries are too.  A file of one block comes out as libzip itself
// deflates it at that level.
constexpr uint64_t kBlock = 1024 * 1024;

// How far a block reads: a block that others follow reads its kBlock
// bytes; the last one of a file reads to its end, however far that is now;
// when it is not known which is the last, a block of kBlock bytes is the
// last when nothing follows it.
enum class BlockEnd { kFollowed, kLast, kFind };

// One deflated block.
struct Block {
  Segment segment;
  uint64_t bytes = 0;  // read and deflated
  uint32_t crc = 0;    // of those bytes
  bool last = false;   // the deflate stream ends here
  mode_t mode = 0;     // the file's, as it was opened for the block
};

// What became of one file: kept as the older archive holds it, or read and
// deflated, its data in segments of the scratch files.
struct PackedFile {
  bool kept = false;
  uint64_t size = 0;  // the bytes read, which may differ from the listing's size
  uint32_t crc = 0;
  uint16_t method = ZIP_CM_STORE;  // deflate, or store for an empty file
  std::vector<Segment> segments;
  uint64_t compressed_size = 0;
  time_t mtime = 0;  // the file's when it was listed
  mode_t mode = 0;   // the file's when it was listed, for the entry
  // The permissions the file granted its group and others each time it was
  // opened.
  mode_t group_and_others = 0077;
  // The older entry held the file's size, time and CRC-32, but its stored
  // data did not inflate to them: the file was deflated afresh.
  bool damaged_entry = false;
  // For an entry copied from the older archive as it was: its host system
  // and external attributes, for the new entry, in place of `mode`.
  bool copied = false;
  uint8_t host_system = 0;
  uint32_t external_attributes = 0;

  // Appends a block of the file, in order.
  void Add(const Block& block) {
    crc = static_cast<uint32_t>(crc32_combine(crc, block.crc, static_cast<z_off_t>(block.bytes)));
    size += block.bytes;
    group_and_others &= block.mode & 0077;
    if (block.segment.length > 0) {
      compressed_size += block.segment.length;
      segments.push_back(block.segment);
      method = ZIP_CM_DEFLATE;
    }
  }
};

// An entry of the older archive that a file may leave as it is: its size,
// DOS time and CRC-32, to compare with the file's, and where its stored
// data lies, to check that it holds them.
struct KeepCandidate {
  bool possible = false;
  uint64_t size = 0;
  uint32_t dos_time = 0;
  uint32_t crc = 0;
  const ArchiveBytes* archive = nullptr;
  const CentralDirectory* directory = nullptr;
  const CentralEntry* entry = nullptr;
};

// What BlockDeflater throws for a file that was no longer the one listed
// when it was opened or read (OpenChecked), or that vanished under an open
// descriptor (ESTALE of a network file system): the archive leaves it out
// and is written without it.
struct FileChanged {
  LeftOutEntry left_out;
};

// One thread's reader and compressor: fixed buffers, whatever the size of
// the files, and its scratch file, made when it first deflates.  A file
// that changed throws FileChanged; any other failure throws RunError as the
// archive's write would have (kDiskWriteError, "write ARCHIVE: ..."), a
// zlib that runs short of memory std::bad_alloc.
class BlockDeflater {
 public:
  // The scratch file is made in the directory open as `scratch_dir`, which
  // stays open while the deflater is used.
  BlockDeflater(const std::string& archive, int scratch_dir, const std::string& prefix,
                BeforeOpen before_open = {})
      : archive_(archive),
        scratch_dir_(scratch_dir),
        prefix_(prefix),
        before_open_(std::move(before_open)) {}
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;
  ~BlockDeflater();

  // Whether the file holds what the older entry holds (its size and time
  // were compared already): reads it once for its CRC-32, and when that
  // matches, inflates the entry's stored data to check that it holds that
  // CRC and size.  When either does not, deflates the file whole into
  // `packed` while it is still open (`damaged_entry` set when only the
  // entry's data was at fault).
  bool KeepOrPack(const PatternDirectory& dir, const ListedFile& file, const KeepCandidate& older,
                  PackedFile& packed);

  // Deflates the whole file into `packed`, block after block, as far as it
  // reaches when it is read.
  void PackWhole(const PatternDirectory& dir, const ListedFile& file, PackedFile& packed);

  // Deflates the block of the file at `offset`.
  Block PackBlock(const PatternDirectory& dir, const ListedFile& file, uint64_t offset,
                  BlockEnd end);

  // Whether the stored data of the older archive's entry, stored or
  // deflated, is there and comes out as its size and CRC-32 say.  Any other
  // method, an encrypted entry, data that does not inflate or cannot be read
  // give false.
  bool HoldsItsData(const ArchiveBytes& archive, const CentralDirectory& directory,
                    const CentralEntry& entry);

 private:
  struct Descriptor {
    Descriptor(int f, mode_t m, const ListedFile& listed) : fd(f), mode(m), file(listed) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
    int fd;
    mode_t mode;
    const ListedFile& file;
  };

  [[noreturn]] void Fail(int zip_code, int system_code) const;

  // Opens the file to read it from `offset` on.
  Descriptor Open(const PatternDirectory& dir, const ListedFile& file, uint64_t offset);

  void PackWhole(const Descriptor& fd, PackedFile& packed);

  // Up to `want` bytes of the file from `offset` on into in_; 0 at its end.
  size_t Read(const Descriptor& fd, uint64_t offset, size_t want);

  void Write(const unsigned char* data, size_t len);

  // Feeds `len` bytes of in_ (none at the end) to the stream and writes
  // what comes out.
  int Feed(size_t len, int flush);

  // Deflates one block of the file from `offset` on, as `end` says how far,
  // to the end of the scratch file.  Its CRC and size are those of the bytes
  // read, so that a file that changes meanwhile is stored as it was read.
  // The first block of an empty file gives no data: an empty file is
  // stored, as libzip stores it.
  Block Deflate(const Descriptor& fd, uint64_t offset, BlockEnd end);

  const std::string archive_;
  const int scratch_dir_;
  const std::string prefix_;
  const BeforeOpen before_open_;
  std::vector<unsigned char> in_, out_;
  z_stream stream_ = {};
  bool stream_ready_ = false;
  z_stream inflater_ = {};
  bool inflater_ready_ = false;
  std::shared_ptr<Scratch> scratch_;
};

}  // namespace vestran

#endif  // VESTRAN_ARCHIVE_BLOCK_DEFLATE_H_
