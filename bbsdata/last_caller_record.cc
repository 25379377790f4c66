/*
 * Decodes a caller's record in the layout given and encodes one in the mid-1990s layout. The
 * layout also settles what is optional: invisible is read only where the field exists, and the
 * on-line mark picks the rule for on_line. EncodeTo stores neither of the two.
 */
#include "bbsdata/last_caller_record.h"

#include "bbsdata/stored_forms.h"

namespace vestran {

LastCallerRecord LastCallerRecord::Decode(const uint8_t* bytes, const LastCallerLayout& layout) {
  const RecordLayout& fields = layout.record;
  LastCallerRecord r;
  r.caller_number = static_cast<int32_t>(GetNumber(fields["CallerNumber"], bytes));
  r.name = GetTextField(fields["Name"], bytes);
  r.location = GetTextField(fields["Location"], bytes);
  r.speed = SpeedText(fields["Speed"], bytes);
  r.call_time = CallTimeText(fields["CallTime"], bytes);
  r.highlight_flag = static_cast<uint8_t>(GetNumber(fields["HighlightFlag"], bytes));
  // Find returns null for a layout without the field, where the subscript operator would throw;
  // invisible then stays false.
  if (const FieldSpec* invisible = fields.Find("Invisible")) {
    r.invisible = GetNumber(*invisible, bytes) != 0;
  }
  // LogoffTime is looked up only under the marks that need it, since the mid-1990s layout has no
  // such field.
  switch (layout.on_line) {
    case OnLineMark::kNone:
      break;
    case OnLineMark::kLogoffZero:
      r.on_line = GetNumber(fields["LogoffTime"], bytes) == 0;
      break;
    case OnLineMark::kLogoffAtLogon:
      r.on_line = GetNumber(fields["LogoffTime"], bytes) == GetNumber(fields["CallTime"], bytes);
      break;
  }
  return r;
}

void LastCallerRecord::EncodeTo(uint8_t* bytes) const {
  SetNumber(kLayout["CallerNumber"], bytes, caller_number);
  SetTextField(kLayout["Name"], bytes, name);
  SetTextField(kLayout["Location"], bytes, location);
  SetTextField(kLayout["Speed"], bytes, speed);
  SetTextField(kLayout["CallTime"], bytes, call_time);
  SetNumber(kLayout["HighlightFlag"], bytes, highlight_flag);
}

}  // namespace vestran
