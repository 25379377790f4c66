// History.Dat of any length in the layout of the release the input's first
// byte picks (fuzz_support.h), the rest being the file: the latest whole day
// through LoadLatestHistory, against HistoryRecord::Decode on exactly that
// record's bytes.
#include <string>
#include <vector>

#include "bbsdata/codec.h"
#include "bbsdata/history_record.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::HistoryRecord;
using vestran::fuzz::Check;

namespace {

// Characters [first, first + count) of `text`, as far as it has them.
std::string Chars(const std::string& text, size_t first, size_t count) {
  // substr throws std::out_of_range when first lies beyond the end, so a date text too short to
  // reach this part gives an empty string instead.
  return first < text.size() ? text.substr(first, count) : "";
}

// Takes any char value, negative ones included, which std::isdigit does not allow.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// MM/DD/YY of a real day: what every packed date becomes.
void CheckSlashedDate(const std::string& date) {
  // The length is tested first, so the indexing here and below stays within eight characters;
  // Check aborts on failure and never returns.
  Check(date.size() == 8 && date[2] == '/' && date[5] == '/', "a packed date not MM/DD/YY");
  for (size_t i : {0, 1, 3, 4, 6, 7}) Check(IsDigit(date[i]), "a packed date not MM/DD/YY");
  const int month = (date[0] - '0') * 10 + (date[1] - '0');
  const int day = (date[3] - '0') * 10 + (date[4] - '0');
  // The day is not weighed against the month: 02/31/94 passes, 13/01/94 does not.
  Check(month >= 1 && month <= 12 && day >= 1 && day <= 31, "a packed date of no day");
}

// Compares field by field, so a field added to HistoryRecord goes unchecked until it is listed
// here.
void CheckSame(const HistoryRecord& a, const HistoryRecord& b) {
  Check(a.date == b.date && a.stored_month == b.stored_month &&
            a.active_minutes == b.active_minutes && a.calls == b.calls &&
            a.new_users == b.new_users && a.public_posts == b.public_posts &&
            a.private_mail == b.private_mail && a.feedback == b.feedback && a.errors == b.errors &&
            a.uploads == b.uploads && a.downloads == b.downloads &&
            a.upload_kbytes == b.upload_kbytes && a.download_kbytes == b.download_kbytes,
        "the latest day differs from its record decoded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pick = vestran::fuzz::ReleasePick(data[0]);
  const vestran::RecordLayout& layout = vestran::fuzz::PickedRelease(pick).history;
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("C:\\RG\\DATA\\History.Dat", std::string(reinterpret_cast<const char*>(file), length));
  // Whole records only: a file of two and a half records counts as 2, and the tail is ignored.
  const size_t records = length / layout.size;
  try {
    HistoryRecord latest = vestran::LoadLatestHistory(fs, "C:\\RG\\DATA\\", layout);
    // Must come before the record is copied: with records at 0, records - 1 would wrap around to a
    // huge offset.
    Check(records > 0, "a file without a whole record read");
    // Exactly one record on the heap: a read past it is an ASan report.
    const std::vector<uint8_t> last(file + (records - 1) * layout.size,
                                    file + records * layout.size);
    CheckSame(latest, HistoryRecord::Decode(last.data(), layout));
    const uint8_t* at = last.data();
    // The offsets below are literal numbers rather than taken from layout, so a wrong entry in the
    // layout table shows up as a mismatch.
    switch (pick) {
      case 0:  // MM/DD/YY as stored, 16-bit counters
        vestran::fuzz::CheckText(latest.date, at, 8);
        // Skips the length byte and takes two raw bytes whatever that length says, so the month is
        // expected even from a date marked empty.
        Check(latest.stored_month == std::string(reinterpret_cast<const char*>(at + 1), 2),
              "month not the date field's first two characters");
        Check(latest.active_minutes == vestran::GetU16(at + 19) &&
                  latest.calls == vestran::GetU16(at + 21),
              "a counter read from another place");
        break;
      case 1: {  // MM-DD-YYYY
        const std::string dashed = vestran::GetText(at, 10);
        // "10-25-2021" becomes "10/25/21"; a text of only "10-2" would become "10/2/".
        Check(latest.date ==
                  Chars(dashed, 0, 2) + "/" + Chars(dashed, 3, 2) + "/" + Chars(dashed, 8, 2),
              "a dashed date not cut to MM/DD/YY");
        Check(latest.stored_month == std::string(reinterpret_cast<const char*>(at + 1), 2),
              "month not the date field's first two characters");
        Check(latest.active_minutes == vestran::GetI32(at + 21) &&
                  latest.calls == vestran::GetI32(at + 25),
              "a counter read from another place");
        break;
      }
      default:  // packed
        CheckSlashedDate(latest.date);
        // A packed date holds no characters to copy, so the month must come from the converted
        // text, "08" from "08/14/94".
        Check(latest.stored_month == latest.date.substr(0, 2), "month not the packed date's");
        Check(latest.active_minutes == vestran::GetI32(at + 4) &&
                  latest.calls == vestran::GetI32(at + 8),
              "a counter read from another place");
        break;
    }
    // The minutes are whatever the file holds, negative or huge in the 32-bit layouts, and the
    // bar's length must stay bounded for them all.
    Check(vestran::ActivityBar(latest.active_minutes).size() <= 255, "bar too long");
  } catch (const vestran::RunError& e) {
    // Together with the check after loading, this demands an error exactly when no whole record
    // exists. Failed checks abort rather than throw, so none is caught here.
    Check(e.code() == vestran::kDiskReadError && records == 0, "a whole record not read");
  }
  return 0;
}
