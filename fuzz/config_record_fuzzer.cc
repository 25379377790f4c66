// Renegade.dat of any length, through ReadConfigRecord and every accessor.
#include "bbsdata/config_record.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::ConfigRecord;
using vestran::fuzz::Check;
using vestran::fuzz::CheckText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("C:\\RG\\Renegade.dat", std::string(reinterpret_cast<const char*>(data), size));
  try {
    ConfigRecord c = vestran::ReadConfigRecord(fs, "C:\\RG\\");
    // Success is allowed only for inputs of at least kSize bytes; longer ones may pass too.
    Check(size >= ConfigRecord::kSize, "a short file read as a record");
    // Each text is compared with the raw input at its own offset, so a field read from the wrong
    // place shows up.
    CheckText(c.DataPath(), data + 0, 40);
    CheckText(c.TextPath(), data + 41, 40);
    CheckText(c.LogsPath(), data + 123, 40);
    CheckText(c.MsgPath(), data + 164, 40);
    CheckText(c.BbsName(), data + 369, 255);
    (void)c.TotalDaysActive();
    (void)c.TotalCalls();
    (void)c.TotalPosts();
    (void)c.TotalDownloads();
    (void)c.TotalUploads();
  } catch (const vestran::RunError& e) {
    // A RunError is accepted only as a disk read error on a short input. Another code, or a
    // failure on a full record, counts as a finding.
    Check(e.code() == vestran::kDiskReadError && size < ConfigRecord::kSize,
          "a whole record not read");
  }
  return 0;
}
