// Buffered access on top of File, shared by every reader and writer.
//
// The BBS's own tools read their files a record or a byte at a time; these
// helpers give the same results while they talk to the system in blocks.
#ifndef VESTRAN_PLATFORM_FILE_IO_H_
#define VESTRAN_PLATFORM_FILE_IO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vestran {

// Reads record `index` of `size` bytes into `out`.  A record that the file
// does not hold whole is a read past the end: error 100.
void ReadRecord(File& file, uint64_t index, size_t size, uint8_t* out);

// Reads the last whole record of `size` bytes into `out`, found from the
// file's size: the record that reading every record to the end would leave
// last, at the cost of one read.  A trailing partial record is ignored; a
// file without a whole record is a read past the end: error 100.
void ReadLastRecord(File& file, size_t size, uint8_t* out);

// The whole file as bytes.  For the small text files the tool owns.
std::string ReadWholeFile(File& file);

// Reads a file byte by byte from a position, fetching blocks.
class ByteReader {
 public:
  static constexpr size_t kBlockSize = 64 * 1024;

  explicit ByteReader(File& file, uint64_t pos = 0, size_t block_size = kBlockSize)
      : file_(file), pos_(pos), block_size_(block_size) {}

  // The next byte, or false at the end of the file.
  bool Next(uint8_t& byte);

  // The next byte; at the end of the file a read past the end: error 100.
  uint8_t NextOrFail();

 private:
  File& file_;
  uint64_t pos_;  // file position of buffer_[0]
  size_t block_size_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
};

// Splits a text file into lines as the BBS's tools read them: a line ends at
// CR LF (or a lone LF or CR), and a byte 0x1A ends the file.
class LineReader {
 public:
  explicit LineReader(File& file) : bytes_(file) {}

  // The next line without its end, or false at the end of the file.
  bool Next(std::string& line);

 private:
  ByteReader bytes_;
  bool ended_ = false;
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

#endif  // VESTRAN_PLATFORM_FILE_IO_H_
