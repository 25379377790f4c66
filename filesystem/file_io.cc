/*
 * Reads files by record, byte or line and gathers output for appending, going to File in blocks.
 * LineReader draws on ByteReader, which refills its buffer once it is used up, and skips the rest
 * of a cut line only on the following Next call. ReadRecord, ReadLastRecord and NextOrFail throw
 * at a premature end, while LineReader returns false.
 */
#include "filesystem/file_io.h"

#include <cstring>

#include "system/error.h"

namespace vestran {

void ReadRecord(File& file, uint64_t index, size_t size, uint8_t* out) {
  if (file.ReadAt(index * size, out, size) != size) {
    throw RunError(kDiskReadError, Where("read", file.name()));
  }
}

void ReadLastRecord(File& file, size_t size, uint8_t* out) {
  // The division drops a partial record: 250 bytes of 100-byte records give count 2, so record 1
  // is read.
  uint64_t count = file.Size() / size;
  if (count == 0) throw RunError(kDiskReadError, Where("read", file.name()));
  ReadRecord(file, count - 1, size, out);
}

std::string ReadWholeFile(File& file) {
  std::string bytes;
  char block[64 * 1024];
  uint64_t pos = 0;
  for (;;) {
    size_t got = file.ReadAt(pos, block, sizeof block);
    bytes.append(block, got);
    pos += got;
    if (got < sizeof block) return bytes;
  }
}

bool ByteReader::Fill() {
  // buffer_ still has the size the last read gave, so this moves past just those bytes; the first
  // call adds 0.
  pos_ += buffer_.size();
  buffer_.resize(block_size_);
  buffer_.resize(file_.ReadAt(pos_, buffer_.data(), block_size_));
  used_ = 0;
  return !buffer_.empty();
}

uint8_t ByteReader::NextOrFail() {
  uint8_t byte;
  if (!Next(byte)) throw RunError(kDiskReadError, Where("read", file_.name()));
  return byte;
}

int LineReader::ReadByte() {
  if (ended_) return -1;
  int byte = pending_;
  pending_ = -1;
  if (byte < 0) {
    uint8_t next;
    if (!bytes_.Next(next)) {
      ended_ = true;
      return -1;
    }
    byte = next;
  }
  if (byte == 0x1A) {
    ended_ = true;
    return -1;
  }
  return byte;
}

void LineReader::TakeLineFeed() {
  int next = ReadByte();
  if (next >= 0 && next != '\n') pending_ = next;
}

size_t FindLineEnd(std::span<const uint8_t> bytes) {
  size_t end = bytes.size();
  for (int stop : {0x0D, 0x0A, 0x1A}) {
    // Each search covers only the bytes before the nearest end so far: in a, b, LF, c, CR the CR
    // sets end to 4, then the LF to 2.
    const void* found = std::memchr(bytes.data(), stop, end);
    if (found != nullptr)
      end = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes.data());
  }
  return end;
}

bool LineReader::SkipRestOfLine() {
  // Only a line cut to its capacity has a rest, and the byte after a CR is
  // never held back then.
  for (;;) {
    std::span<const uint8_t> rest = bytes_.Buffered();
    if (rest.empty()) break;
    size_t end = FindLineEnd(rest);
    bytes_.Skip(end);
    if (end < rest.size()) break;
  }
  int byte = ReadByte();  // the line end, or -1 at the end of the file
  if (byte < 0) return false;
  if (byte == '\r') TakeLineFeed();
  return true;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  if (cut_) {
    cut_ = false;
    if (!SkipRestOfLine()) return false;
  }
  int byte = ReadByte();
  if (byte < 0) return false;
  for (;; byte = ReadByte()) {
    if (byte < 0 || byte == '\n') return true;
    if (byte == '\r') {
      TakeLineFeed();
      return true;
    }
    // Tested only when another character arrives, so a line of exactly capacity_ characters is not
    // cut.
    if (line.size() == capacity_) {
      cut_ = true;
      return true;
    }
    line += static_cast<char>(byte);
  }
}

AppendBuffer::~AppendBuffer() {
  if (!file_) return;
  try {
    Flush();
  } catch (const RunError&) {
    // The step is already leaving through an earlier error.
  }
}

void AppendBuffer::Write(const std::string& bytes) {
  pending_ += bytes;
  if (pending_.size() >= kFlushSize) Flush();
}

void AppendBuffer::Flush() {
  if (pending_.empty()) return;
  // Emptied before the append, so that the destructor does not write the same bytes again after a
  // failure.
  std::string out;
  out.swap(pending_);
  file_->Append(out.data(), out.size());
}

void AppendBuffer::Close() {
  Flush();
  file_->Close();
  file_.reset();
}

}  // namespace vestran
