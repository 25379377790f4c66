// Buffered access on top of File, shared by every reader and writer.
//
// The BBS's own tools read their files a record or a byte at a time; these
// helpers give the same results while they talk to the system in blocks.
#ifndef VESTRAN_FILESYSTEM_FILE_IO_H_
#define VESTRAN_FILESYSTEM_FILE_IO_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "filesystem/file_system.h"

namespace vestran {

// Reads record `index` of `size` bytes into `out`.  A record that the file
// does not hold whole is a read past the end: error 100.
void ReadRecord(File& file, uint64_t index, size_t size, uint8_t* out);

// Reads the last whole record of `size` bytes into `out`, found from the
// file's size: the record that reading every record to the end would leave
// last, at the cost of one read.  A trailing partial record is ignored; a
// file without a whole record is a read past the end: error 100.
void ReadLastRecord(File& file, size_t size, uint8_t* out);

// The whole file as bytes, however large: only for files whose size the
// caller bounds.  The readers of the BBS's and the sysop's files read with
// ByteReader and LineReader instead, whose memory does not grow with a file.
std::string ReadWholeFile(File& file);

// Reads a file byte by byte from a position, fetching blocks.
class ByteReader {
 public:
  static constexpr size_t kBlockSize = 64 * 1024;

  explicit ByteReader(File& file, uint64_t pos = 0, size_t block_size = kBlockSize)
      : file_(file), pos_(pos), block_size_(block_size) {}

  // The next byte, or false at the end of the file.
  bool Next(uint8_t& byte) {
    if (used_ == buffer_.size() && !Fill()) return false;
    byte = buffer_[used_++];
    return true;
  }

  // The next byte; at the end of the file a read past the end: error 100.
  uint8_t NextOrFail();

  // The bytes fetched and not yet read, fetching the next block when none
  // are left; empty at the end of the file.  With Skip, for readers that
  // scan a block for a byte rather than take each byte in turn, so that
  // they read past a line of a gigabyte at the speed of the disk.
  std::span<const uint8_t> Buffered() {
    if (used_ == buffer_.size()) Fill();
    return {buffer_.data() + used_, buffer_.size() - used_};
  }
  // Moves past `n` of the Buffered bytes.
  void Skip(size_t n) { used_ += n; }

 private:
  // Reads the block after the buffer's; false at the end of the file.
  bool Fill();

  File& file_;
  uint64_t pos_;  // file position of buffer_[0]
  size_t block_size_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
};

// Where the line in `bytes` ends: the index of its first CR, LF or 0x1A,
// or the size when it holds none.
size_t FindLineEnd(std::span<const uint8_t> bytes);

// Splits a text file into lines as the BBS's tools read them: a line ends at
// CR LF (or a lone LF or CR), and a byte 0x1A ends the file.
//
// A line keeps at most `capacity` characters, its first ones: by default
// 255, the longest text the programs hold.  The rest of a longer line is
// read past without being stored, and only when the next line is asked
// for, so that memory stays the same whatever the file holds and nothing is
// read beyond the last line its user wants.
class LineReader {
 public:
  static constexpr size_t kDefaultCapacity = 255;

  explicit LineReader(File& file, size_t capacity = kDefaultCapacity)
      : bytes_(file), capacity_(capacity) {}

  // The next line without its end, cut to the capacity, or false at the end
  // of the file.
  bool Next(std::string& line);

 private:
  // The next byte, or -1 at the end of the file (its end or a 0x1A).
  int ReadByte();
  // After a CR: takes the LF of a CR LF, keeps any other byte for later.
  void TakeLineFeed();
  // Reads past the rest of the current line and its end; false when the
  // file ends first.
  bool SkipRestOfLine();

  ByteReader bytes_;
  size_t capacity_;
  bool ended_ = false;
  bool cut_ = false;  // the last line was cut: its rest is still unread
  int pending_ = -1;  // a byte read ahead after a CR
};

// Collects the output of one step (a bulletin, a group of log lines) and
// writes it to the end of a file in large pieces.  Whatever was written
// before a failure reaches the file, as byte-by-byte writes would have left
// it: a destructor that runs while an error leaves the step flushes what it
// holds, ignoring a second failure.
class AppendBuffer {
 public:
  static constexpr size_t kFlushSize = 64 * 1024;

  explicit AppendBuffer(std::unique_ptr<File> file) : file_(std::move(file)) {}
  ~AppendBuffer();

  AppendBuffer(const AppendBuffer&) = delete;
  AppendBuffer& operator=(const AppendBuffer&) = delete;

  void Write(const std::string& bytes);
  void WriteLine(const std::string& bytes) { Write(bytes + "\r\n"); }

  // Writes out what is held and closes the file; failures throw.
  void Close();

 private:
  void Flush();

  std::unique_ptr<File> file_;
  std::string pending_;
};

}  // namespace vestran

#endif  // VESTRAN_FILESYSTEM_FILE_IO_H_
