/*
 * Turns the bytes of a daily record into a HistoryRecord and back, fetches the newest one from
 * disk and derives the two activity figures. Decode and EncodeTo walk the same table of counters,
 * so a counter added there is both read and written. Decode follows the layout it is given, while
 * EncodeTo is bound to kLayout.
 */
#include "bbsdata/history_record.h"

#include <algorithm>
#include <vector>

#include "bbsdata/stored_forms.h"
#include "filesystem/file_io.h"
#include "system/cp437.h"

namespace vestran {

namespace {

// The counters, each bound to its member once.
struct Counter {
  const char* field;
  int32_t HistoryRecord::*member;
};
constexpr Counter kCounters[] = {
    {"ActiveMinutes", &HistoryRecord::active_minutes},
    {"Calls", &HistoryRecord::calls},
    {"NewUsers", &HistoryRecord::new_users},
    {"PublicPosts", &HistoryRecord::public_posts},
    {"PrivateMail", &HistoryRecord::private_mail},
    {"Feedback", &HistoryRecord::feedback},
    {"Errors", &HistoryRecord::errors},
    {"Uploads", &HistoryRecord::uploads},
    {"Downloads", &HistoryRecord::downloads},
    {"UploadKBytes", &HistoryRecord::upload_kbytes},
    {"DownloadKBytes", &HistoryRecord::download_kbytes},
};

}  // namespace

HistoryRecord HistoryRecord::Decode(const uint8_t* bytes, const RecordLayout& layout) {
  HistoryRecord r;
  const FieldSpec& date = layout["Date"];
  r.date = DateText(date, bytes);
  r.stored_month = MonthText(date, bytes);
  for (const Counter& c : kCounters) {
    // GetNumber widens by the field's own kind, so this narrowing loses nothing: FF FF in a kU16
    // field gives 65535, FE FF FF FF in a kI32 field gives -2.
    r.*c.member = static_cast<int32_t>(GetNumber(layout[c.field], bytes));
  }
  return r;
}

void HistoryRecord::EncodeTo(uint8_t* bytes) const {
  SetTextField(kLayout["Date"], bytes, date);
  for (const Counter& c : kCounters) SetNumber(kLayout[c.field], bytes, this->*c.member);
}

HistoryRecord LoadLatestHistory(FileSystem& fs, const std::string& data_path,
                                const RecordLayout& layout) {
  std::unique_ptr<File> file = fs.Open(data_path + kHistoryFileName, OpenMode::kRead);
  std::vector<uint8_t> bytes(layout.size);
  ReadLastRecord(*file, bytes.size(), bytes.data());
  file->Close();
  return HistoryRecord::Decode(bytes.data(), layout);
}

double ActivityPercent(int32_t active_minutes) {
  return static_cast<double>(active_minutes) / 1440.0 * 100.0;
}

std::string ActivityBar(int32_t active_minutes) {
  // C++'s division truncates toward zero, as Pascal's div does.
  const int64_t length = std::min<int64_t>(active_minutes / 50 + 1, 255);
  // 360 minutes give 360 / 50 + 1 = 8 blocks. -100 gives -1, raised to 0 before the cast, since a
  // negative length would become a huge size_t.
  return std::string(static_cast<size_t>(std::max<int64_t>(length, 0)), cp437::kBlock);
}

}  // namespace vestran
