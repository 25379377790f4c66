// Renegade.dat of any length, through ReadConfigRecord and every accessor
// in the layout of the release the input's first byte picks
// (fuzz_support.h), the rest being the file; and through FindRelease, whose
// finding of a later release must hold that release's whole record.
#include "bbsdata/bbs_release.h"
#include "bbsdata/config_record.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::ConfigRecord;
using vestran::fuzz::Check;
using vestran::fuzz::CheckText;

namespace {

// The offsets of the directory texts (40 characters each) and of the BBS's
// name in each release.
struct ConfigTexts {
  size_t data_path, text_path, logs_path, msg_path, bbs_name, bbs_name_capacity;
};
constexpr ConfigTexts kTexts[vestran::fuzz::kReleaseCount] = {
    {0, 41, 123, 164, 369, 255},
    {0, 41, 123, 164, 369, 40},
    {275, 316, 357, 398, 808, 40},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pick = vestran::fuzz::ReleasePick(data[0]);
  const vestran::RecordLayout& layout = vestran::fuzz::PickedRelease(pick).config;
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("C:\\RG\\Renegade.dat", std::string(reinterpret_cast<const char*>(file), length));
  try {
    ConfigRecord c = vestran::ReadConfigRecord(fs, "C:\\RG\\", layout);
    Check(length >= layout.size, "a short file read as a record");
    const ConfigTexts& at = kTexts[pick];
    CheckText(c.DataPath(), file + at.data_path, 40);
    CheckText(c.TextPath(), file + at.text_path, 40);
    CheckText(c.LogsPath(), file + at.logs_path, 40);
    CheckText(c.MsgPath(), file + at.msg_path, 40);
    CheckText(c.BbsName(), file + at.bbs_name, at.bbs_name_capacity);
    (void)c.TotalDaysActive();
    (void)c.TotalCalls();
    (void)c.TotalPosts();
    (void)c.TotalDownloads();
    (void)c.TotalUploads();
  } catch (const vestran::RunError& e) {
    Check(e.code() == vestran::kDiskReadError && length < layout.size, "a whole record not read");
  }
  const vestran::ReleaseFinding found = vestran::FindRelease(fs, "C:\\RG\\");
  if (found.release != nullptr && found.release != &vestran::kMid1990sRelease) {
    Check(length >= found.release->config.size, "a later release found in a short file");
  }
  return 0;
}
