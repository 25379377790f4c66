// FindRelease on any size of Renegade.dat and any head of it: the input's
// first 8 bytes are the size (little-endian), the rest the head, on the heap
// alone, so that a read past it is an ASan report.  What a finding says is
// checked against the fields at their offsets in the head.
#include <algorithm>
#include <vector>

#include "bbsdata/bbs_release.h"
#include "fuzz/fuzz_support.h"

using vestran::fuzz::Check;

namespace {

constexpr size_t kSizeBytes = 8;

// A text whose length byte at `at` is 10 and whose 3rd and 6th characters
// are '-', as the later releases write the date of their last day.
bool DashedDateAt(const std::vector<uint8_t>& head, size_t at) {
  return at + 11 <= head.size() && head[at] == 10 && head[at + 3] == '-' && head[at + 6] == '-';
}

bool Digits(const std::vector<uint8_t>& head, size_t first, size_t count) {
  return std::all_of(head.begin() + static_cast<ptrdiff_t>(first),
                     head.begin() + static_cast<ptrdiff_t>(first + count),
                     [](uint8_t c) { return c >= '0' && c <= '9'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSizeBytes) return 0;
  uint64_t file_size = 0;
  for (size_t i = 0; i < kSizeBytes; ++i) file_size |= uint64_t{data[i]} << (8 * i);
  const std::vector<uint8_t> head(data + kSizeBytes, data + size);
  const vestran::ReleaseFinding found = vestran::FindRelease(file_size, head.data(), head.size());

  Check(found.size == file_size, "the finding holds another size");
  if (found.release == nullptr) {
    Check(!found.refusal.empty() && !found.rewritable, "a refusal without its reason");
    Check(file_size != 9471, "the mid-1990s release's size refused");
    return 0;
  }
  Check(found.refusal.empty(), "a release found with a refusal");
  Check(found.rewritable == found.not_rewritable.empty(), "rewritable and its reason disagree");
  const bool listed_1x = file_size == 11392 || file_size == 11394 || file_size == 11422 ||
                         file_size == 11471 || file_size == 11473;
  const bool unsupported =
      file_size == 11323 || (file_size >= 11401 && file_size <= 11407) || file_size == 12597;
  Check(!unsupported, "a layout that is not read taken for a release");
  if (found.release == &vestran::kMid1990sRelease) {
    Check(file_size != 9473 && !listed_1x, "a later release's size read as the mid-1990s one");
    Check(found.rewritable == (file_size == 9471), "a mid-1990s file of another size rewritable");
  } else if (found.release == &vestran::kY2Ka2Release) {
    Check(file_size == 9473 && found.rewritable, "Y2Ka2 found by another size");
    Check(DashedDateAt(head, 5891) && Digits(head, 5892, 2) && Digits(head, 5895, 2) &&
              Digits(head, 5898, 4),
          "Y2Ka2 found without its NN-NN-NNNN date");
  } else {
    Check(found.release == &vestran::k1xRelease, "a finding names no release");
    Check(file_size >= 11392 && found.rewritable == listed_1x, "1.x found by another size");
    Check(DashedDateAt(head, 914), "1.x found without its MM-DD-YYYY date");
    const size_t data_path = head[275];
    Check(data_path >= 1 && data_path <= 40 && head[275 + data_path] == '\\',
          "1.x found without its DataPath");
    vestran::fuzz::CheckText(found.version, head.data() + 880, 20);
  }
  return 0;
}
