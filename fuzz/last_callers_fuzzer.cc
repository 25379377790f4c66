// The last-callers bulletin on a fake BBS of the release the input's first
// byte picks (fuzz_support.h), whose Vestran.tpl, Color.dat and Laston.dat
// are the three files of the rest of the input.
#include "bulletins/last_callers.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fake_bbs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pick = vestran::fuzz::ReleasePick(data[0]);
  auto files = vestran::fuzz::SplitFiles(data + 1, size - 1, 3);
  vestran::testing::FakeBbs bbs;
  bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.ASC", "");
  bbs.fs.RemoveFile("Vestran.tpl");
  const char* names[] = {"Vestran.tpl", "Color.dat", "C:\\RG\\DATA\\Laston.dat"};
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i]) bbs.fs.AddFile(names[i], *files[i]);
  }
  vestran::RunContext ctx = bbs.LoadedContext();
  ctx.release.release = &vestran::fuzz::PickedRelease(pick);
  vestran::fuzz::RunExpectingErrors([&] { vestran::RunLastCallersJob(ctx); });
  return 0;
}
