/*
 * Turns the size and opening bytes of Renegade.dat into a ReleaseFinding. The overload taking a
 * file system gathers both and passes them to the one taking bytes, which compares the size with
 * the tables and then looks at a path or a date through the record layouts. A readable finding
 * points at one of the three constants defined here, so callers can compare releases by address. A
 * null release comes with a refusal text, and a file that may be read but not rewritten comes with
 * its own reason.
 */
#include "bbsdata/bbs_release.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "filesystem/file_io.h"

namespace vestran {

const BbsRelease kMid1990sRelease{"the mid-1990s release", ConfigRecord::kLayout,
                                  UserRecord::kMid1990s, HistoryRecord::kLayout,
                                  LastCallerRecord::kMid1990s};
const BbsRelease kY2Ka2Release{"Y2Ka2", ConfigRecord::kY2Ka2Layout, UserRecord::kY2Ka2,
                               HistoryRecord::kY2Ka2Layout, LastCallerRecord::kY2Ka2};
const BbsRelease k1xRelease{"1.x", ConfigRecord::k1xLayout, UserRecord::k1x,
                            HistoryRecord::k1xLayout, LastCallerRecord::k1x};

namespace {

constexpr uint64_t kMid1990sSize = 9471;
constexpr uint64_t kY2Ka2Size = 9473;
// The smallest size must stay first: k1xSizes[0] is also the lowest size at which an unlisted file
// is tried as 1.x.
constexpr uint64_t k1xSizes[] = {11392, 11394, 11422, 11471, 11473};

// Sizes of layouts that are known and not read, with what they are.
struct Unsupported {
  // Both ends count, so a single size has `from` equal to `to`.
  uint64_t from, to;
  const char* what;
};
constexpr Unsupported kUnsupported[] = {
    {11323, 11323, "1.10, whose user file has another layout"},
    {11401, 11407,
     "a 2017 development layout, whose user record size cannot be told from Renegade.dat"},
    {12597, 12597, "the 2007/08 development layout"},
};

// The length byte and the characters of a text field, if the head holds it.
struct HeadText {
  bool present = false;
  // The length byte as stored: 200 in a field of 40 stays 200 here while `text` has 40 characters,
  // so a check can reject it.
  size_t length = 0;
  std::string text;  // within the capacity
};

HeadText TextAt(const uint8_t* head, size_t head_size, const FieldSpec& f) {
  HeadText t;
  // A field that the head holds only in part counts as absent, which keeps the reads below inside
  // head_size.
  if (f.end() > head_size) return t;
  t.present = true;
  t.length = head[f.offset];
  t.text = GetTextField(f, head);
  return t;
}

// The cast is needed because std::isdigit is undefined for negative values other than EOF, and a
// char above 0x7F may be negative.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Y2Ka2 writes its date at every day change: MM-DD-YYYY.
std::string Y2Ka2CheckFails(const uint8_t* head, size_t head_size) {
  const HeadText date = TextAt(head, head_size, ConfigRecord::kY2Ka2Layout["LastDate"]);
  // A length of exactly 10 makes the indexes 0 to 9 valid in the loop; "10-25-20X1" then fails at
  // i = 8.
  bool ok = date.present && date.length == 10;
  for (size_t i = 0; ok && i < 10; ++i) {
    ok = (i == 2 || i == 5) ? date.text[i] == '-' : IsDigit(date.text[i]);
  }
  if (ok) return "";
  return "lastdate at offset 5891 is no date of the form NN-NN-NNNN";
}

std::string OneXCheckFails(const uint8_t* head, size_t head_size) {
  const HeadText data = TextAt(head, head_size, ConfigRecord::k1xLayout["DataPath"]);
  // The length tests come first because back() on an empty text is undefined.
  if (!data.present || data.length < 1 || data.length > 40 || data.text.back() != '\\') {
    return "DataPath at offset 275 is no directory of 1 to 40 characters ending in a backslash";
  }
  const HeadText date = TextAt(head, head_size, ConfigRecord::k1xLayout["LastDate"]);
  // Only the length and the two dashes are tested here, not the digits.
  if (!date.present || date.length != 10 || date.text[2] != '-' || date.text[5] != '-') {
    return "LastDate at offset 914 is no date of the form MM-DD-YYYY";
  }
  return "";
}

std::string Bytes(uint64_t size) { return std::to_string(size) + " bytes"; }

}  // namespace

ReleaseFinding FindRelease(uint64_t size, const uint8_t* head, size_t head_size) {
  ReleaseFinding found;
  found.size = size;
  // This scan must precede the 1.x branch: 11401 to 11407 and 12597 lie above 11392 and would be
  // read as 1.x if their fields passed its check.
  for (const Unsupported& u : kUnsupported) {
    if (size >= u.from && size <= u.to) {
      found.release = nullptr;
      found.rewritable = false;
      found.refusal = "Renegade.dat is " + Bytes(size) + ", the size of " + u.what +
                      "; this program reads the mid-1990s release, Y2Ka2 and 1.x (1.20 to 1.40)";
      return found;
    }
  }
  auto refuse = [&](const char* release, const std::string& failed) {
    found.release = nullptr;
    found.rewritable = false;
    found.refusal = "Renegade.dat is " + Bytes(size) + ", the size of " + release + ", but " +
                    failed + ": not a file of that release";
    return found;
  };
  // The defaults of ReleaseFinding already say mid-1990s and rewritable; the content is not looked
  // at.
  if (size == kMid1990sSize) return found;
  if (size == kY2Ka2Size) {
    const std::string failed = Y2Ka2CheckFails(head, head_size);
    if (!failed.empty()) return refuse("Y2Ka2", failed);
    found.release = &kY2Ka2Release;
    return found;
  }
  const bool listed_1x =
      std::find(std::begin(k1xSizes), std::end(k1xSizes), size) != std::end(k1xSizes);
  // The "?" marks a check that was not run. It never reaches a message, since every listed size is
  // at least 11392.
  const std::string failed_1x = size >= k1xSizes[0] ? OneXCheckFails(head, head_size) : "?";
  if (listed_1x && !failed_1x.empty()) return refuse("1.x", failed_1x);
  if (size >= k1xSizes[0] && failed_1x.empty()) {
    found.release = &k1xRelease;
    // The check that passed needed LastDate, bytes 914 to 924, so the head surely holds Version,
    // bytes 880 to 900.
    found.version = GetTextField(ConfigRecord::k1xLayout["Version"], head);
    if (!listed_1x) {
      found.rewritable = false;
      found.not_rewritable = "Renegade.dat is " + Bytes(size) +
                             ", a 1.x layout of no known size; its user file is read, never "
                             "rewritten";
    }
    return found;
  }
  // A size of no release: read as the mid-1990s release, as far as it goes.
  found.rewritable = false;
  found.not_rewritable = "Renegade.dat is " + Bytes(size) +
                         ", the size of no BBS release this program knows (the mid-1990s "
                         "release writes 9471, Y2Ka2 9473, 1.x 11392 to 11473); its user file "
                         "is read, never rewritten";
  return found;
}

ReleaseFinding FindRelease(FileSystem& fs, const std::string& directory) {
  std::unique_ptr<File> file = fs.Open(directory + kConfigFileName, OpenMode::kRead);
  const uint64_t size = file->Size();
  // 11392 bytes cover the fields of both checks; `size` still comes from the whole file, which may
  // be longer.
  std::vector<uint8_t> head(ConfigRecord::k1xLayout.size, 0);
  const size_t got = file->ReadAt(0, head.data(), head.size());
  file->Close();
  // `got` rather than head.size() is passed, so that the zeros after a short read are not taken
  // for file content.
  return FindRelease(size, head.data(), got);
}

}  // namespace vestran
