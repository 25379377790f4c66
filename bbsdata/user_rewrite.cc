#include "bbsdata/user_rewrite.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/error.h"
#include "platform/file_io.h"

namespace vestran {
namespace {

constexpr size_t kSize = UserRecord::kSize;

// Writes records [first, end) of the block, whose first record is record
// `block_first` of the file, from `changed`.  When the write fails, the bytes
// the records held before (`original`) are written over the same range,
// which undoes whatever part of the failed write reached the file (that part
// lies before the point of failure, so writing it again succeeds); then the
// error goes on.
void WriteSpan(File& file, uint64_t block_first, size_t first, size_t end, const uint8_t* changed,
               const uint8_t* original) {
  const uint64_t pos = (block_first + first) * kSize;
  const size_t bytes = (end - first) * kSize;
  try {
    file.WriteAt(pos, changed + first * kSize, bytes);
  } catch (const RunError&) {
    try {
      file.WriteAt(pos, original + first * kSize, bytes);
    } catch (const RunError&) {
      // Fails again where the first write stopped; everything before that
      // point now holds its old bytes.
    }
    throw;
  }
}

}  // namespace

uint64_t RewriteUsers(FileSystem& fs, const std::string& dos_name, UserLoop loop,
                      const std::function<void(UserRecord&)>& change, size_t block_records) {
  std::unique_ptr<File> file = fs.Open(dos_name, OpenMode::kReadWrite);
  const uint64_t count = file->Size() / kSize;

  // `original` holds the block as read, `changed` the block as the job
  // leaves it.
  std::vector<uint8_t> original(block_records * kSize);
  std::vector<uint8_t> changed(block_records * kSize);
  ReadRecord(*file, 0, kSize, original.data());  // record 0: no user
  if (loop == UserLoop::kReadThenTest && count < 2) {
    ReadRecord(*file, 1, kSize, original.data());  // the first user: a read past the end
  }

  UserRecord user;
  for (uint64_t first = 1; first < count;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block_records, count - first));
    if (file->ReadAt(first * kSize, original.data(), n * kSize) != n * kSize) {
      throw RunError(kDiskReadError, Where("read", dos_name));
    }
    // The block's one write runs from its first changed record to its last;
    // the unchanged records between them are written with the bytes they have.
    size_t span_first = n;
    size_t span_end = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* bytes = original.data() + i * kSize;
      std::memcpy(user.mutable_bytes().data(), bytes, kSize);
      change(user);
      std::memcpy(changed.data() + i * kSize, user.bytes().data(), kSize);
      if (std::memcmp(user.bytes().data(), bytes, kSize) != 0) {
        span_first = std::min(span_first, i);
        span_end = i + 1;
      }
    }
    if (span_first < span_end) {
      WriteSpan(*file, first, span_first, span_end, changed.data(), original.data());
    }
    first += n;
  }
  file->Close();
  return count > 0 ? count - 1 : 0;
}

}  // namespace vestran
