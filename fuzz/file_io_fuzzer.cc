// ByteReader (blocks of 1 to 16 bytes, from a position the input picks),
// LineReader (lines cut to a capacity the input picks) and ReadWholeFile on
// any file, each against a plain reading of the same bytes.
#include <algorithm>
#include <vector>

#include "filesystem/file_io.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::fuzz::Check;

namespace {

// The lines of `b` as the BBS's tools split them, cut to `capacity`.
std::vector<std::string> PlainLines(const std::string& b, size_t capacity) {
  std::vector<std::string> lines;
  size_t end = std::min(b.find('\x1A'), b.size());
  for (size_t i = 0; i < end;) {
    size_t stop = std::min(b.find_first_of("\r\n", i), end);
    lines.push_back(b.substr(i, std::min(stop - i, capacity)));
    i = stop + (b.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("Fuzz.txt", bytes);
  std::unique_ptr<vestran::File> file = fs.Open("Fuzz.txt", vestran::OpenMode::kRead);
  Check(vestran::ReadWholeFile(*file) == bytes, "whole file differs");

  size_t start = data[1] % (bytes.size() + 2);  // may lie past the end
  vestran::ByteReader reader(*file, start, data[0] % 16 + 1);
  std::string got;
  for (uint8_t b; reader.Next(b);) got += static_cast<char>(b);
  Check(got == (start < bytes.size() ? bytes.substr(start) : ""), "bytes differ");
  bool failed = false;
  try {
    reader.NextOrFail();
  } catch (const vestran::RunError& e) {
    failed = e.code() == vestran::kDiskReadError;
  }
  Check(failed, "a read at the end did not fail with 100");

  // Byte 0 picks the capacity too: the default, or 0 to 14.
  const size_t capacity = data[0] / 16 == 15 ? vestran::LineReader::kDefaultCapacity : data[0] / 16;
  vestran::LineReader lines(*file, capacity);
  std::vector<std::string> read;
  for (std::string line; lines.Next(line);) read.push_back(line);
  Check(read == PlainLines(bytes, capacity), "lines differ");
  std::string after;
  Check(!lines.Next(after) && after.empty(), "a line after the end");
  return 0;
}
