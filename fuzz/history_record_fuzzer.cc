// History.Dat of any length: the latest whole day through LoadLatestHistory,
// and HistoryRecord::Decode on exactly one record's bytes.
#include <vector>

#include "bbsdata/history_record.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::HistoryRecord;
using vestran::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("C:\\RG\\DATA\\History.Dat", std::string(reinterpret_cast<const char*>(data), size));
  size_t records = size / HistoryRecord::kSize;
  try {
    HistoryRecord latest = vestran::LoadLatestHistory(fs, "C:\\RG\\DATA\\");
    Check(records > 0, "a file without a whole record read");
    const uint8_t* last = data + (records - 1) * HistoryRecord::kSize;
    vestran::fuzz::CheckText(latest.date, last, HistoryRecord::kLayout["Date"].capacity());
    Check(latest.stored_month == std::string(reinterpret_cast<const char*>(last + 1), 2),
          "month not the date field's first two characters");
    Check(vestran::ActivityBar(latest.active_minutes).size() <= 255, "bar too long");
  } catch (const vestran::RunError& e) {
    Check(e.code() == vestran::kDiskReadError && records == 0, "a whole record not read");
  }
  if (records > 0) {
    // Exactly one record on the heap: a read past it is an ASan report.
    std::vector<uint8_t> one(data, data + HistoryRecord::kSize);
    HistoryRecord::Decode(one.data());
  }
  return 0;
}
