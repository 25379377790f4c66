#include "bbsdata/last_caller_file.h"

#include <algorithm>
#include <memory>

#include "system/error.h"

namespace vestran {
namespace {

// 64 records a read.
constexpr size_t kBlockRecords = 64;

// Records [first, first + n) of the file, which holds them whole.
std::vector<uint8_t> ReadBlock(File& file, size_t record_size, uint64_t first, size_t n) {
  std::vector<uint8_t> bytes(n * record_size);
  if (file.ReadAt(first * record_size, bytes.data(), bytes.size()) != bytes.size()) {
    // The file shrank while it was read: what is gone cannot be read.
    throw RunError(kDiskReadError, Where("read", file.name()));
  }
  return bytes;
}

// The file opened for reading; null when it is missing and the layout's
// BBS removes it daily.
std::unique_ptr<File> OpenCallers(FileSystem& fs, const std::string& file_name,
                                  const LastCallerLayout& layout) {
  try {
    return fs.Open(file_name, OpenMode::kRead);
  } catch (const RunError& e) {
    if (e.code() == kFileNotFound && layout.missing_is_empty) return nullptr;
    throw;
  }
}

}  // namespace

std::vector<LastCallerRecord> ReadLeadingLastCallers(FileSystem& fs, const std::string& file_name,
                                                     size_t count) {
  return ReadNewestCallers(fs, file_name, LastCallerRecord::kMid1990s, count);
}

std::vector<LastCallerRecord> ReadNewestCallers(FileSystem& fs, const std::string& file_name,
                                                const LastCallerLayout& layout, size_t count) {
  if (layout.order == CallOrder::kNewestFirst) {
    // One read of the records wanted; a short file gives what it holds.
    std::vector<LastCallerRecord> records;
    std::unique_ptr<File> file = OpenCallers(fs, file_name, layout);
    if (!file) return records;
    const size_t size = layout.record.size;
    std::vector<uint8_t> bytes(count * size);
    const size_t got = file->ReadAt(0, bytes.data(), bytes.size());
    file->Close();
    for (size_t i = 0; i < got / size; ++i) {
      records.push_back(LastCallerRecord::Decode(&bytes[i * size], layout));
    }
    return records;
  }
  std::vector<LastCallerRecord> newest;
  std::unique_ptr<File> file = OpenCallers(fs, file_name, layout);
  if (!file) return newest;
  const size_t size = layout.record.size;
  // From the end backward, a block at a time, until enough are found.
  for (uint64_t end = file->Size() / size; end > 0 && newest.size() < count;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlockRecords, end));
    const std::vector<uint8_t> bytes = ReadBlock(*file, size, end - n, n);
    for (size_t i = n; i-- > 0 && newest.size() < count;) {
      LastCallerRecord r = LastCallerRecord::Decode(&bytes[i * size], layout);
      if (!r.invisible) newest.push_back(std::move(r));
    }
    end -= n;
  }
  file->Close();
  return newest;
}

void ForEachLastCaller(FileSystem& fs, const std::string& file_name, const LastCallerLayout& layout,
                       const std::function<void(const LastCallerRecord&)>& visit) {
  std::unique_ptr<File> file = OpenCallers(fs, file_name, layout);
  if (!file) return;
  const size_t size = layout.record.size;
  const uint64_t count = file->Size() / size;
  for (uint64_t first = 0; first < count;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlockRecords, count - first));
    const std::vector<uint8_t> bytes = ReadBlock(*file, size, first, n);
    for (size_t i = 0; i < n; ++i) visit(LastCallerRecord::Decode(&bytes[i * size], layout));
    first += n;
  }
  file->Close();
}

}  // namespace vestran
