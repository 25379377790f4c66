// What the fuzz targets share: cutting one input into the files of a tree,
// the outcomes a run may end with, and checks of decoded fields.
#ifndef VESTRAN_FUZZ_FUZZ_SUPPORT_H_
#define VESTRAN_FUZZ_FUZZ_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace vestran::fuzz {

// A broken expectation: the input is a fault, and libFuzzer keeps it.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Separates the files of one input (see SplitFiles).
inline constexpr std::string_view kFileSeparator = "\n#FILE#\n";

// The input as up to `count` files: the bytes before the first separator,
// between the first and the second, ...; the last file takes the rest.  A
// file the input does not reach is absent (nullopt); an empty one exists.
inline std::vector<std::optional<std::string>> SplitFiles(const uint8_t* data, size_t size,
                                                          size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::optional<std::string>> files(count);
  for (size_t i = 0; i < count; ++i) {
    size_t cut = i + 1 < count ? rest.find(kFileSeparator) : std::string_view::npos;
    files[i] = std::string(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + kFileSeparator.size());
  }
  return files;
}

// Runs `step`; a run-time error with one of the documented numbers and a
// deliberate end of the program are the expected outcomes of bad input.
template <typename Step>
void RunExpectingErrors(Step&& step) {
  try {
    step();
  } catch (const RunError& e) {
    int c = e.code();
    Check(c == kFileNotFound || c == kPathNotFound || c == kAccessDenied || c == kDiskReadError ||
              c == kDiskWriteError || c == kInvalidNumericFormat,
          "run-time error with an undocumented number");
  } catch (const ProgramExit&) {
  }
}

// A text decoded from a field of `capacity` characters at `field` (its
// length byte first) is exactly the characters the field holds: no byte
// from beyond the field, none left out.
inline void CheckText(const std::string& text, const uint8_t* field, size_t capacity) {
  size_t n = field[0] < capacity ? field[0] : capacity;
  Check(text.size() == n && std::memcmp(text.data(), field + 1, n) == 0,
        "text not read within its field");
}

}  // namespace vestran::fuzz

#endif  // VESTRAN_FUZZ_FUZZ_SUPPORT_H_
