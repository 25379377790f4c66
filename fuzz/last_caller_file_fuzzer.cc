// Laston.dat of any length: the first 0 to 15 records (the input's first
// byte picks how many) through ReadLeadingLastCallers, and
// LastCallerRecord::Decode on exactly one record's bytes.
#include <vector>

#include "bbsdata/last_caller_file.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::LastCallerRecord;
using vestran::fuzz::Check;
using vestran::fuzz::CheckText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t count = data[0] % 16;
  const uint8_t* file = data + 1;
  size_t length = size - 1;
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("Laston.dat", std::string(reinterpret_cast<const char*>(file), length));
  std::vector<LastCallerRecord> records = vestran::ReadLeadingLastCallers(fs, "Laston.dat", count);
  Check(records.size() == std::min(count, length / LastCallerRecord::kSize), "wrong record count");
  for (size_t i = 0; i < records.size(); ++i) {
    const uint8_t* at = file + i * LastCallerRecord::kSize;
    CheckText(records[i].name, at + 4, 36);
    CheckText(records[i].location, at + 43, 30);
    CheckText(records[i].speed, at + 74, 5);
    CheckText(records[i].call_time, at + 80, 8);
  }
  if (length >= LastCallerRecord::kSize) {
    // Exactly one record on the heap: a read past it is an ASan report.
    std::vector<uint8_t> one(file, file + LastCallerRecord::kSize);
    LastCallerRecord::Decode(one.data());
  }
  return 0;
}
