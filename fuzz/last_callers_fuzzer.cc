// The last-callers bulletin on a fake BBS whose Vestran.tpl, Color.dat and
// Laston.dat are the input's three files (fuzz_support.h).
#include "bulletins/last_callers.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fake_bbs.h"

using vestran::testing::kDataDir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto files = vestran::fuzz::SplitFiles(data, size, 3);
  vestran::testing::FakeBbs bbs;
  bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.ASC", "");
  bbs.fs.RemoveFile("Vestran.tpl");
  const char* names[] = {"Vestran.tpl", "Color.dat", "C:\\RG\\DATA\\Laston.dat"};
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i]) bbs.fs.AddFile(names[i], *files[i]);
  }
  vestran::RunContext ctx = bbs.LoadedContext();
  vestran::fuzz::RunExpectingErrors([&] { vestran::RunLastCallersJob(ctx); });
  return 0;
}
