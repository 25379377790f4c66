// The central directory reader of the backup (archive/zip_directory.h) on
// any bytes taken for an older archive: it never reads outside them, and
// what it finds keeps its promises: every entry's local header and data,
// where LocateData finds them, end before the central directory, which
// lies within the archive.
#include "archive/zip_directory.h"
#include "fuzz/fuzz_support.h"

using vestran::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader gets exactly the input: a read past it would be a fault the
  // sanitizers report.
  const vestran::MemoryBytes bytes(data, size);
  vestran::CentralDirectory directory;
  const std::string error = vestran::ReadCentralDirectory(bytes, directory);
  if (!error.empty() && error != vestran::kEntryOutside) {
    Check(directory.entries.empty(), "entries beside an error");
    return 0;
  }
  Check(directory.start <= size, "the central directory starts past the end");
  bool outside = false;
  for (const vestran::CentralEntry& entry : directory.entries) {
    uint64_t at = 0;
    if (!vestran::LocateData(bytes, directory, entry, at)) {
      outside = true;
      continue;
    }
    Check(at > entry.header_offset, "data before its local header");
    Check(at <= directory.start && entry.compressed_size <= directory.start - at,
          "data past the central directory");
  }
  Check(error.empty() || outside, "an entry outside, and every entry found");
  return 0;
}
