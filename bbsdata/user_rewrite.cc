#include "bbsdata/user_rewrite.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "filesystem/file_io.h"
#include "system/error.h"

namespace vestran {
namespace {

// Writes records [first, end) of the block, all of them changed, whose first
// record is record `block_first` of the file: one write from `changed`.
//
// When that write fails, the part of it that reached the file lies before
// the point of failure, which is unknown.  The run is then written again
// record by record from its start: the records before that point take their
// new bytes again (they hold them already), and the first record whose write
// fails is the one that was being written.  It gets the bytes it held before
// (`original`) written back, which again reaches the file up to the point of
// failure, and so it is whole as it was; the error goes on.  If every
// record's write succeeds the second time, the run is as the job made it and
// the first error still ends the pass.
void WriteRun(File& file, size_t record_size, uint64_t block_first, size_t first, size_t end,
              const uint8_t* changed, const uint8_t* original) {
  auto pos = [&](size_t i) { return (block_first + i) * record_size; };
  std::optional<RunError> failure;
  try {
    file.WriteAt(pos(first), changed + first * record_size, (end - first) * record_size);
    return;
  } catch (const RunError& e) {
    failure = e;
  }
  for (size_t i = first; i < end; ++i) {
    try {
      file.WriteAt(pos(i), changed + i * record_size, record_size);
    } catch (const RunError&) {
      try {
        file.WriteAt(pos(i), original + i * record_size, record_size);
      } catch (const RunError&) {
        // Fails again where the write of the new bytes stopped; everything
        // of the record before that point now holds its old bytes.
      }
      throw;
    }
  }
  throw *failure;
}

}  // namespace

uint64_t RewriteUsers(FileSystem& fs, const std::string& dos_name, const UserLayout& layout,
                      UserLoop loop, const std::function<void(UserRecord&)>& change,
                      size_t block_records) {
  const size_t record_size = layout.record.size;
  std::unique_ptr<File> file = fs.Open(dos_name, OpenMode::kReadWrite);
  const uint64_t count = file->Size() / record_size;

  // `original` holds the block as read, `changed` the block as the job
  // leaves it.
  std::vector<uint8_t> original(block_records * record_size);
  std::vector<uint8_t> changed(block_records * record_size);
  ReadRecord(*file, 0, record_size, original.data());  // record 0: no user
  if (loop == UserLoop::kReadThenTest && count < 2) {
    ReadRecord(*file, 1, record_size, original.data());  // the first user: a read past the end
  }

  UserRecord user(layout);
  for (uint64_t first = 1; first < count;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block_records, count - first));
    if (file->ReadAt(first * record_size, original.data(), n * record_size) != n * record_size) {
      throw RunError(kDiskReadError, Where("read", dos_name));
    }
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(user.mutable_bytes().data(), original.data() + i * record_size, record_size);
      change(user);
      std::memcpy(changed.data() + i * record_size, user.bytes().data(), record_size);
    }
    // Each run of consecutive changed records is one write; a record that
    // did not change is never written, even between two that did.
    auto differs = [&](size_t i) {
      return std::memcmp(changed.data() + i * record_size, original.data() + i * record_size,
                         record_size) != 0;
    };
    for (size_t i = 0; i < n;) {
      if (!differs(i)) {
        ++i;
        continue;
      }
      size_t run_end = i + 1;
      while (run_end < n && differs(run_end)) ++run_end;
      WriteRun(*file, record_size, first, i, run_end, changed.data(), original.data());
      i = run_end;
    }
    first += n;
  }
  file->Close();
  return count > 0 ? count - 1 : 0;
}

}  // namespace vestran
