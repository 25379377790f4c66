// What the fuzz targets share: cutting one input into the files of a tree,
// the outcomes a run may end with, checks of decoded fields, and the BBS
// release whose layouts an input picks.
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

#include "bbsdata/bbs_release.h"
#include "bbsdata/codec.h"
#include "system/error.h"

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

// The releases an input may pick, by a number the target takes from it:
// 0 the mid-1990s release, 1 Y2Ka2, 2 1.x (any other number modulo 3).
inline constexpr size_t kReleaseCount = 3;
inline size_t ReleasePick(unsigned number) { return number % kReleaseCount; }
inline const BbsRelease& PickedRelease(size_t pick) {
  const BbsRelease* const releases[kReleaseCount] = {&kMid1990sRelease, &kY2Ka2Release,
                                                     &k1xRelease};
  return *releases[pick];
}

// A number at `offset` of a record: 1 or 2 bytes unsigned, 4 signed.
struct NumberAt {
  size_t offset;
  size_t width;  // 0: no such field
  size_t end() const { return offset + width; }
};

inline int64_t NumberIn(const uint8_t* record, NumberAt f) {
  switch (f.width) {
    case 1:
      return record[f.offset];
    case 2:
      return GetU16(record + f.offset);
    default:
      return GetI32(record + f.offset);
  }
}

// The fields of a user record that the jobs touch, at their offsets in
// each release, written out apart from the readers' layout tables so that a
// slip in either shows up.  The name (36 characters) is at 0 in every
// release.
struct UserFields {
  size_t size;
  size_t level_name;    // 30 characters
  NumberAt birth_date;  // packed; the mid-1990s release's MM/DD/YY text has width 0
  NumberAt message_count;
  NumberAt security_level;
  NumberAt credits;
  NumberAt bonus_minutes;  // where the bonus adds its minutes
  NumberAt status_flags;   // bit 1 deleted; width 0 where the release has none
  bool additions_saturate;
};

inline constexpr UserFields kUserFields[kReleaseCount] = {
    {1567, 166, {108, 0}, {429, 2}, {451, 1}, {1551, 4}, {417, 2}, {0, 0}, false},
    {512, 105, {293, 4}, {437, 2}, {464, 1}, {411, 4}, {443, 2}, {362, 2}, true},
    {562, 105, {418, 4}, {502, 4}, {406, 1}, {470, 4}, {514, 4}, {560, 2}, true},
};

inline bool DeletedIn(const uint8_t* record, const UserFields& fields) {
  return fields.status_flags.width != 0 && (NumberIn(record, fields.status_flags) & 2) != 0;
}

}  // namespace vestran::fuzz

#endif  // VESTRAN_FUZZ_FUZZ_SUPPORT_H_
