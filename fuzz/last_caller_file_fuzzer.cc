// Laston.dat of any length in the layout of a release, through
// ReadNewestCallers or ReadLeadingLastCallers (0 to 15 callers), ForEachLastCaller and
// LastCallerRecord::Decode on exactly one record's bytes.  The input's first
// byte picks how many callers (bits 0-3), the release (bits 4-5, as
// fuzz_support.h numbers them) and whether the file is missing (bit 6); the
// rest is the file.
#include <string>
#include <vector>

#include "bbsdata/codec.h"
#include "bbsdata/last_caller_file.h"
#include "bbsdata/stored_forms.h"
#include "fuzz/fuzz_support.h"
#include "tests/testing/fakes.h"

using vestran::LastCallerRecord;
using vestran::fuzz::Check;
using vestran::fuzz::CheckText;

namespace {

constexpr char kFile[] = "Laston.dat";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// H:MMa or HH:MMp, the hour 1 to 12.
void CheckClockTime(const std::string& t) {
  Check(t.size() == 5 || t.size() == 6, "a clock time not 5 or 6 characters");
  Check(t.back() == 'a' || t.back() == 'p', "a clock time not ending in a or p");
  const size_t colon = t.size() - 4;
  Check(t[colon] == ':' && IsDigit(t[colon + 1]) && t[colon + 1] < '6' && IsDigit(t[colon + 2]),
        "a clock time without its minutes");
  const int hour = t.size() == 5 ? t[0] - '0' : (t[0] - '0') * 10 + (t[1] - '0');
  Check(IsDigit(t[0]) && IsDigit(t[colon - 1]) && hour >= 1 && hour <= 12,
        "a clock time of no hour");
}

// `r` is the record at `at` as `pick`'s release stores it.
void CheckCaller(const LastCallerRecord& r, const uint8_t* at, size_t pick) {
  if (pick == 0) {
    Check(r.caller_number == vestran::GetI32(at), "caller number read from another place");
    CheckText(r.name, at + 4, 36);
    CheckText(r.location, at + 43, 30);
    CheckText(r.speed, at + 74, 5);
    CheckText(r.call_time, at + 80, 8);
    Check(r.highlight_flag == at[91], "highlight flag read from another place");
    Check(!r.invisible && !r.on_line, "a mid-1990s call marked invisible or on line");
    return;
  }
  CheckText(r.name, at + 1, 36);
  CheckText(r.location, at + 38, 30);
  Check(r.caller_number == vestran::GetI32(at + 69), "caller number read from another place");
  const int32_t speed = vestran::GetI32(at + 77);
  Check(r.speed == (speed == 0 ? "Local" : std::to_string(speed)), "speed not the connect rate");
  CheckClockTime(r.call_time);
  Check(r.call_time == vestran::ClockTime(vestran::GetI32(at + 81)), "not the logon's time");
  Check(r.highlight_flag == at[89], "highlight flag read from another place");
  Check(r.invisible == (at[90] != 0), "invisible mark read from another place");
  const int32_t logoff = vestran::GetI32(at + 85);
  // Y2Ka2 writes the logon time as the logoff time at logon, 1.x zero.
  Check(r.on_line == (pick == 1 ? logoff == vestran::GetI32(at + 81) : logoff == 0),
        "a call's end misread");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t count = data[0] % 16;
  const size_t pick = vestran::fuzz::ReleasePick((data[0] >> 4) & 3);
  const bool missing = data[0] & 0x40;
  const vestran::LastCallerLayout& layout = vestran::fuzz::PickedRelease(pick).last_callers;
  const size_t record_size = layout.record.size;
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  vestran::testing::FakeFileSystem fs;
  if (missing) {
    // Only 1.x removes the file, at its day change: no caller.
    try {
      Check(vestran::ReadNewestCallers(fs, kFile, layout, count).empty(), "callers of no file");
      vestran::ForEachLastCaller(
          fs, kFile, layout, [](const LastCallerRecord&) { Check(false, "a caller of no file"); });
      Check(layout.missing_is_empty, "a missing file read as empty");
    } catch (const vestran::RunError& e) {
      Check(e.code() == vestran::kFileNotFound && !layout.missing_is_empty,
            "a missing file failed otherwise");
    }
    return 0;
  }
  fs.AddFile(kFile, std::string(reinterpret_cast<const char*>(file), length));
  const size_t whole = length / record_size;

  // Newest first: the leading records in file order.  Newest last: from the
  // end backward, passing over the callers who chose to be unseen.
  std::vector<size_t> expected;
  if (layout.order == vestran::CallOrder::kNewestFirst) {
    for (size_t i = 0; i < whole && expected.size() < count; ++i) expected.push_back(i);
  } else {
    for (size_t i = whole; i-- > 0 && expected.size() < count;) {
      if (file[i * record_size + 90] == 0) expected.push_back(i);
    }
  }
  // The mid-1990s release's through the reader of its own.
  std::vector<LastCallerRecord> newest = pick == 0
                                             ? vestran::ReadLeadingLastCallers(fs, kFile, count)
                                             : vestran::ReadNewestCallers(fs, kFile, layout, count);
  Check(newest.size() == expected.size(), "wrong record count");
  for (size_t i = 0; i < newest.size(); ++i) {
    CheckCaller(newest[i], file + expected[i] * record_size, pick);
  }

  size_t visited = 0;
  vestran::ForEachLastCaller(fs, kFile, layout, [&](const LastCallerRecord& r) {
    Check(visited < whole, "a caller past the last whole record");
    CheckCaller(r, file + visited * record_size, pick);
    ++visited;
  });
  Check(visited == whole, "not every caller visited");

  if (whole > 0) {
    // Exactly one record on the heap: a read past it is an ASan report.
    std::vector<uint8_t> one(file, file + record_size);
    CheckCaller(LastCallerRecord::Decode(one.data(), layout), one.data(), pick);
  }
  return 0;
}
