/*
 * Serves fixed-size records out of a block buffer and refills it once the position leaves the
 * block. The constructor sets the record count and takes record 0 through the same ReadNext that
 * callers use, so FillBlock's checks cover opening as well as later reads.
 */
#include "bbsdata/user_file.h"

#include <algorithm>

#include "system/error.h"

namespace vestran {

UserFileReader::UserFileReader(FileSystem& fs, const std::string& file_name,
                               const UserLayout& layout, size_t records_per_block)
    : file_(fs.Open(file_name, OpenMode::kRead)),
      layout_(layout),
      record_size_(layout.record.size),
      records_per_block_(std::max<size_t>(records_per_block, 1)) {
  // Must be set before ReadNext below, because FillBlock tests it through AtEnd.
  count_ = file_->Size() / record_size_;
  UserRecord record_zero(layout_);
  ReadNext(record_zero);
}

void UserFileReader::ReadNext(UserRecord& record) {
  // Before the first read both block fields are 0, so 0 >= 0 + 0 forces a fill.
  if (next_ < block_first_ || next_ >= block_first_ + block_records_) FillBlock();
  size_t index = static_cast<size_t>(next_ - block_first_);
  // Layouts are compared by address. The same one lets the record's own bytes be overwritten;
  // another replaces the whole record, its layout included.
  if (&record.layout() == &layout_) {
    std::copy_n(&block_[index * record_size_], record_size_, record.mutable_bytes().begin());
  } else {
    record = UserRecord(&block_[index * record_size_], layout_);
  }
  ++next_;
}

void UserFileReader::FillBlock() {
  if (AtEnd()) throw RunError(kDiskReadError, Where("read", file_->name()));
  uint64_t wanted = std::min<uint64_t>(records_per_block_, count_ - next_);
  block_.resize(static_cast<size_t>(wanted) * record_size_);
  size_t got = file_->ReadAt(next_ * record_size_, block_.data(), block_.size());
  block_first_ = next_;
  block_records_ = got / record_size_;
  // The file shrank since it was opened: what is gone cannot be read.
  if (block_records_ == 0) throw RunError(kDiskReadError, Where("read", file_->name()));
}

void UserFileReader::Close() { file_->Close(); }

}  // namespace vestran
