// The quote bulletin on a fake BBS whose Vestran.Dat and Vestran.qts are the
// input's first two files; the third gives the random draws, four bytes
// each.
#include "bulletins/quote.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fake_bbs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto files = vestran::fuzz::SplitFiles(data, size, 3);
  vestran::testing::FakeBbs bbs;
  bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.ASC", "");
  if (files[0]) bbs.fs.AddFile("Vestran.Dat", *files[0]);
  if (files[1]) bbs.fs.AddFile("Vestran.qts", *files[1]);
  if (files[2]) {
    const std::string& draws = *files[2];
    for (size_t i = 0; i + 4 <= draws.size() && i < 16; i += 4) {
      uint64_t value = 0;
      for (size_t k = 0; k < 4; ++k)
        value |= uint64_t{static_cast<uint8_t>(draws[i + k])} << (8 * k);
      bbs.random.next.push_back(value);
    }
  }
  vestran::RunContext ctx = bbs.LoadedContext();
  vestran::fuzz::RunExpectingErrors([&] { vestran::RunQuoteJob(ctx); });
  return 0;
}
