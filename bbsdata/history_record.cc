/*
 * Finds the latest day in the history file, decodes it through one binding table, and turns its
 * active minutes into a percentage and a bar.
 */
#include "bbsdata/history_record.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/file_io.h"

namespace vestran {

namespace {

constexpr auto kMembers = std::tuple{
    Member<"Date">(&HistoryRecord::date),
    Member<"ActiveMinutes">(&HistoryRecord::active_minutes),
    Member<"Calls">(&HistoryRecord::calls),
    Member<"NewUsers">(&HistoryRecord::new_users),
    Member<"PublicPosts">(&HistoryRecord::public_posts),
    Member<"PrivateMail">(&HistoryRecord::private_mail),
    Member<"Feedback">(&HistoryRecord::feedback),
    Member<"Errors">(&HistoryRecord::errors),
    Member<"Uploads">(&HistoryRecord::uploads),
    Member<"Downloads">(&HistoryRecord::downloads),
    Member<"UploadKBytes">(&HistoryRecord::upload_kbytes),
    Member<"DownloadKBytes">(&HistoryRecord::download_kbytes),
};

}  // namespace

HistoryRecord HistoryRecord::Decode(const uint8_t* bytes) {
  HistoryRecord r;
  DecodeFields<kLayout>(bytes, r, kMembers);
  // The table cannot supply this, because the date it binds is cut by the length byte: with a
  // length of 0 the date is empty, yet bytes 1 and 2 are still taken here.
  r.stored_month = StoredChars<kLayout, "Date", 2>(bytes);
  return r;
}

void HistoryRecord::EncodeTo(uint8_t* bytes) const {
  EncodeFields<kLayout>(*this, bytes, kMembers);
}

HistoryRecord LoadLatestHistory(FileSystem& fs, const std::string& data_path) {
  std::unique_ptr<File> file = fs.Open(data_path + "History.Dat", OpenMode::kRead);
  std::array<uint8_t, HistoryRecord::kSize> bytes;
  ReadLastRecord(*file, bytes.size(), bytes.data());
  file->Close();
  return HistoryRecord::Decode(bytes.data());
}

double ActivityPercent(uint16_t active_minutes) {
  return static_cast<double>(active_minutes) / 1440.0 * 100.0;
}

std::string ActivityBar(uint16_t active_minutes) {
  // 49 minutes give 0 + 1 = 1 block and 50 give 2. The cap first bites at 12750 minutes, where 255
  // + 1 would be 256.
  size_t blocks = std::min<size_t>(active_minutes / 50 + 1, 255);
  return std::string(blocks, cp437::kBlock);
}

}  // namespace vestran
