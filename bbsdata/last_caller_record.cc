/*
 * Converts a caller record between file bytes and a plain struct, using one table for both
 * directions.
 */
#include "bbsdata/last_caller_record.h"

namespace vestran {
namespace {

// Each member's type must match its field's kind, or Decode does not compile; the flag therefore
// stays a uint8_t.
constexpr auto kMembers = std::tuple{
    Member<"CallerNumber">(&LastCallerRecord::caller_number),
    Member<"Name">(&LastCallerRecord::name),
    Member<"Location">(&LastCallerRecord::location),
    Member<"Speed">(&LastCallerRecord::speed),
    Member<"CallTime">(&LastCallerRecord::call_time),
    Member<"HighlightFlag">(&LastCallerRecord::highlight_flag),
};

}  // namespace

LastCallerRecord LastCallerRecord::Decode(const uint8_t* bytes) {
  LastCallerRecord r;
  DecodeFields<kLayout>(bytes, r, kMembers);
  return r;
}

void LastCallerRecord::EncodeTo(uint8_t* bytes) const {
  EncodeFields<kLayout>(*this, bytes, kMembers);
}

}  // namespace vestran
