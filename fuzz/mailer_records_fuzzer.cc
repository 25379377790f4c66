// The mailer's files of any length, read as the FrontDoor bulletin reads
// them: the last whole record of a history file and record 6 of
// Lastcall.FD, each decoded from a buffer of exactly one record.
#include <vector>

#include "bbsdata/front_door_records.h"
#include "filesystem/file_io.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::MailerStatsRecord;
using vestran::MailHistoryRecord;
using vestran::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("C:\\FD\\Outbound.his", std::string(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<vestran::File> file = fs.Open("C:\\FD\\Outbound.his", vestran::OpenMode::kRead);
  size_t records = size / MailHistoryRecord::kSize;
  try {
    std::vector<uint8_t> one(MailHistoryRecord::kSize);
    vestran::ReadLastRecord(*file, one.size(), one.data());
    MailHistoryRecord r = MailHistoryRecord::Decode(one.data());
    Check(records > 0, "a file without a whole record read");
    vestran::fuzz::CheckText(r.system_name, one.data() + 20, 81);
  } catch (const vestran::RunError& e) {
    Check(e.code() == vestran::kDiskReadError && records == 0, "a whole record not read");
  }
  try {
    std::vector<uint8_t> one(MailerStatsRecord::kSize);
    vestran::ReadRecord(*file, MailerStatsRecord::kRecordUsed, one.size(), one.data());
    MailerStatsRecord::Decode(one.data());
    Check(size >= 7 * MailerStatsRecord::kSize, "a missing record read");
  } catch (const vestran::RunError& e) {
    Check(e.code() == vestran::kDiskReadError && size < 7 * MailerStatsRecord::kSize,
          "a whole record not read");
  }
  return 0;
}
