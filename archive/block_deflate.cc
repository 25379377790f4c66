/*
 * Turns listed files into raw deflate data in a temporary scratch file, or finds that an older
 * archive entry can stay as it is. Every read of a file starts with Open, which checks that the
 * name still holds the listed file; Deflate then compresses one block through Read, Feed and Write
 * and returns where its bytes lie in the scratch file. The two buffers, the zlib streams and the
 * scratch file are reused from call to call, so one deflater cannot serve two threads at once. A
 * changed file is thrown as FileChanged, which concerns that file alone, while other read, write
 * and zlib failures throw RunError.
 */
#include "archive/block_deflate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <utility>

#include "filesystem/file_system.h"
#include "system/error.h"

namespace vestran {

// The text is copied into a string before zip_error_fini, which may free the memory behind it.
std::string ZipErrorText(int zip_code, int system_code) {
  zip_error_t error;
  zip_error_init(&error);
  zip_error_set(&error, zip_code, system_code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

Scratch::~Scratch() {
  if (read_fd >= 0) ::close(read_fd);
}

// Returns 0 or an errno value. Reading gets a descriptor of its own, opened read-only: a file
// without a name can be reached only through /proc, a named one by its name in its directory.
int Scratch::Create(int dir, const std::string& prefix) {
  if (int err = file.Create(dir, prefix, 0600); err != 0) return err;
  if (file.unnamed()) {
    read_fd = ::open(("/proc/self/fd/" + std::to_string(file.fd())).c_str(), O_RDONLY | O_CLOEXEC);
  } else {
    read_fd = ::openat(file.dir(), file.name().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  return read_fd < 0 ? errno : 0;
}

BlockDeflater::~BlockDeflater() {
  if (stream_ready_) deflateEnd(&stream_);
  if (inflater_ready_) inflateEnd(&inflater_);
}

// Reads the file once for its CRC and packs it only when size or CRC differs, or when the matching
// entry's stored data is damaged. Packing starts again at offset 0 on the same descriptor, so it
// reads the file that was compared.
bool BlockDeflater::KeepOrPack(const PatternDirectory& dir, const ListedFile& file,
                               const KeepCandidate& older, PackedFile& packed) {
  Descriptor fd(Open(dir, file, 0));
  // Done before the outcome is known, so a kept file narrows the permissions too: mode 0640 leaves
  // at most 040.
  packed.group_and_others &= fd.mode & 0077;
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t total = 0;
  while (size_t got = Read(fd, total, kChunk)) {
    crc = static_cast<uint32_t>(crc32(crc, in_.data(), static_cast<uInt>(got)));
    total += got;
    // One byte beyond the older size already proves a difference, so the rest of a grown file is
    // not read here.
    if (total > older.size) break;
  }
  if (total == older.size && crc == older.crc) {
    // Without an entry to check, equal size and CRC are enough to keep it.
    if (older.entry != nullptr && !HoldsItsData(*older.archive, *older.directory, *older.entry)) {
      packed.damaged_entry = true;
      PackWhole(fd, packed);
      return false;
    }
    packed.kept = true;
    packed.size = total;
    packed.crc = crc;
    return true;
  }
  PackWhole(fd, packed);
  return false;
}

// Decompresses the entry's data without storing it and compares size and CRC. Encrypted entries
// and methods other than store and deflate count as not holding their data, as they cannot be
// checked here.
bool BlockDeflater::HoldsItsData(const ArchiveBytes& archive, const CentralDirectory& directory,
                                 const CentralEntry& entry) {
  constexpr uint16_t kEncrypted = 1;
  if ((entry.flags & kEncrypted) != 0) return false;
  if (entry.method != ZIP_CM_STORE && entry.method != ZIP_CM_DEFLATE) return false;
  uint64_t at = 0;
  if (!LocateData(archive, directory, entry, at)) return false;
  // Open has not necessarily run before this, so the buffers may still be empty.
  if (in_.empty()) in_.resize(kChunk);
  if (out_.empty()) out_.resize(kChunk);
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t left = entry.compressed_size;
  if (entry.method == ZIP_CM_STORE) {
    if (entry.compressed_size != entry.size) return false;
    while (left > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, left));
      if (!archive.ReadAt(at, in_.data(), n)) return false;
      crc = static_cast<uint32_t>(crc32(crc, in_.data(), static_cast<uInt>(n)));
      at += n;
      left -= n;
    }
    return crc == entry.crc;
  }
  if (!inflater_ready_) {
    // Negative window bits mean raw deflate, without zlib header or trailer, as ZIP entries hold
    // it.
    const int status = inflateInit2(&inflater_, -MAX_WBITS);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK) Fail(ZIP_ER_ZLIB, 0);
    inflater_ready_ = true;
  } else if (inflateReset(&inflater_) != Z_OK) {
    Fail(ZIP_ER_ZLIB, 0);
  }
  inflater_.avail_in = 0;
  uint64_t total = 0;
  for (int status = Z_OK; status != Z_STREAM_END;) {
    if (inflater_.avail_in == 0) {
      if (left == 0) return false;  // the data ends before its stream does
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, left));
      if (!archive.ReadAt(at, in_.data(), n)) return false;
      inflater_.next_in = in_.data();
      inflater_.avail_in = static_cast<uInt>(n);
      at += n;
      left -= n;
    }
    inflater_.next_out = out_.data();
    inflater_.avail_out = static_cast<uInt>(out_.size());
    status = inflate(&inflater_, Z_NO_FLUSH);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK && status != Z_STREAM_END) return false;
    const size_t produced = out_.size() - inflater_.avail_out;
    total += produced;
    // Stops data that inflates to more than its entry declares, however far it would expand.
    if (total > entry.size) return false;
    crc = static_cast<uint32_t>(crc32(crc, out_.data(), static_cast<uInt>(produced)));
  }
  return total == entry.size && crc == entry.crc;
}

void BlockDeflater::PackWhole(const PatternDirectory& dir, const ListedFile& file,
                              PackedFile& packed) {
  Descriptor fd(Open(dir, file, 0));
  PackWhole(fd, packed);
}

Block BlockDeflater::PackBlock(const PatternDirectory& dir, const ListedFile& file, uint64_t offset,
                               BlockEnd end) {
  Descriptor fd(Open(dir, file, offset));
  return Deflate(fd, offset, end);
}

// Never returns. Failed reads and opens carry kDiskWriteError as well; the libzip text tells them
// apart.
void BlockDeflater::Fail(int zip_code, int system_code) const {
  throw RunError(kDiskWriteError,
                 Where("write", archive_) + ": " + ZipErrorText(zip_code, system_code));
}

BlockDeflater::Descriptor BlockDeflater::Open(const PatternDirectory& dir, const ListedFile& file,
                                              uint64_t offset) {
  if (in_.empty()) in_.resize(kChunk);
  // Runs before the check, so that OpenChecked sees whatever the hook changed.
  if (before_open_) before_open_(file.name, offset);
  std::optional<LeftOutEntry> changed;
  const int fd = OpenChecked(dir, file, changed);
  if (changed) throw FileChanged{std::move(*changed)};
  if (fd < 0) Fail(ZIP_ER_OPEN, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // No Descriptor owns fd yet, so it is closed by hand, and errno is saved first because close
    // may change it.
    const int err = errno;
    ::close(fd);
    Fail(ZIP_ER_READ, err);
  }
  return Descriptor(fd, st.st_mode, file);
}

// A file of kBlock + 10 bytes gives a block of kBlock bytes, then a last one of 10. If the file
// shrinks in between, the next block comes out short or empty and ends the loop.
void BlockDeflater::PackWhole(const Descriptor& fd, PackedFile& packed) {
  uint64_t offset = 0;
  for (;;) {
    const Block block = Deflate(fd, offset, BlockEnd::kFind);
    packed.Add(block);
    if (block.last) return;
    offset += block.bytes;
  }
}

// Overwrites in_ and may return less than `want`; only 0 means the end of the file.
size_t BlockDeflater::Read(const Descriptor& fd, uint64_t offset, size_t want) {
  for (;;) {
    ssize_t got = ::pread(fd.fd, in_.data(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // A file removed on the server of a network file system is no longer
    // there for a descriptor open on it either.
    if (got < 0 && errno == ESTALE) {
      throw FileChanged{ChangedWhileRead(fd.file, LeftOutEntry::Reason::kGoneWhileRead)};
    }
    if (got < 0) Fail(ZIP_ER_READ, errno);
    return static_cast<size_t>(got);
  }
}

void BlockDeflater::Write(const unsigned char* data, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t put = ::pwrite(scratch_->file.fd(), data + done, len - done,
                           static_cast<off_t>(scratch_->size + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail(ZIP_ER_WRITE, errno);
    // Taken as a full disk, since retrying a write that makes no progress could loop forever.
    if (put == 0) Fail(ZIP_ER_WRITE, ENOSPC);
    done += static_cast<size_t>(put);
  }
  // Advanced only once everything is written, so a failed write leaves the size as it was.
  scratch_->size += len;
}

int BlockDeflater::Feed(size_t len, int flush) {
  stream_.next_in = in_.data();
  stream_.avail_in = static_cast<uInt>(len);
  int status = Z_OK;
  // Spare room in out_ after a call shows that deflate has taken all input and has no output
  // waiting. Z_BUF_ERROR only means that no progress was possible, so it is not a failure here.
  do {
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    status = deflate(&stream_, flush);
    if (status == Z_STREAM_ERROR) Fail(ZIP_ER_ZLIB, 0);
    Write(out_.data(), out_.size() - stream_.avail_out);
  } while (stream_.avail_out == 0);
  return status;
}

Block BlockDeflater::Deflate(const Descriptor& fd, uint64_t offset, BlockEnd end) {
  Block block;
  block.mode = fd.mode;
  block.crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  const uint64_t limit = end == BlockEnd::kLast ? UINT64_MAX : kBlock;
  size_t got = Read(fd, offset, static_cast<size_t>(std::min<uint64_t>(kChunk, limit)));
  // An empty file needs no compressed data: its block has no segment, and no scratch file is made
  // for it.
  if (got == 0 && offset == 0 && end != BlockEnd::kFollowed) {
    block.last = true;
    return block;
  }
  if (!scratch_) {
    auto scratch = std::make_shared<Scratch>();
    if (int err = scratch->Create(scratch_dir_, prefix_); err != 0) Fail(ZIP_ER_TMPOPEN, err);
    scratch_ = std::move(scratch);
  }
  if (out_.empty()) out_.resize(kChunk);
  if (!stream_ready_) {
    const int status = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS,
                                    kDeflateMemoryLevel, Z_DEFAULT_STRATEGY);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK) Fail(ZIP_ER_ZLIB, 0);
    stream_ready_ = true;
  } else if (deflateReset(&stream_) != Z_OK) {
    Fail(ZIP_ER_ZLIB, 0);
  }
  // Sharing ownership keeps the scratch file and its read descriptor open for as long as a block
  // refers to them. If the scratch size is 500 here and 300 bytes follow, the segment is offset
  // 500, length 300.
  block.segment.owner = scratch_;
  block.segment.fd = scratch_->read_fd;
  block.segment.offset = scratch_->size;
  while (got > 0) {
    block.crc = static_cast<uint32_t>(crc32(block.crc, in_.data(), static_cast<uInt>(got)));
    block.bytes += got;
    Feed(got, Z_NO_FLUSH);
    const uint64_t left = limit - block.bytes;
    got = left == 0 ? 0
                    : Read(fd, offset + block.bytes,
                           static_cast<size_t>(std::min<uint64_t>(kChunk, left)));
  }
  // For kFind, reading one byte further tells whether the file goes on, so a file of exactly
  // kBlock bytes ends with this block. That read may overwrite in_, whose contents Feed has
  // already consumed.
  block.last = end == BlockEnd::kLast || block.bytes < kBlock ||
               (end == BlockEnd::kFind && Read(fd, offset + block.bytes, 1) == 0);
  // Z_FINISH marks the end of the deflate stream. Z_SYNC_FLUSH ends on a byte boundary without
  // that mark, so the next block's data, compressed from a reset stream, can be appended directly.
  if (Feed(0, block.last ? Z_FINISH : Z_SYNC_FLUSH) != (block.last ? Z_STREAM_END : Z_OK)) {
    Fail(ZIP_ER_ZLIB, 0);
  }
  block.segment.length = scratch_->size - block.segment.offset;
  return block;
}

}  // namespace vestran
