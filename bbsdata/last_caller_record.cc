#include "bbsdata/last_caller_record.h"

#include "bbsdata/codec.h"

namespace vestran {

LastCallerRecord LastCallerRecord::Decode(const uint8_t* b) {
  LastCallerRecord r;
  r.caller_number = GetI32(b);
  r.name = GetText(b + 4, kNameCapacity);
  r.location = GetText(b + 43, kLocationCapacity);
  r.speed = GetText(b + 74, kSpeedCapacity);
  r.call_time = GetText(b + 80, kCallTimeCapacity);
  r.highlight_flag = b[91];
  return r;
}

void LastCallerRecord::EncodeTo(uint8_t* b) const {
  PutI32(b, caller_number);
  PutText(b + 4, kNameCapacity, name);
  PutText(b + 43, kLocationCapacity, location);
  PutText(b + 74, kSpeedCapacity, speed);
  PutText(b + 80, kCallTimeCapacity, call_time);
  b[91] = highlight_flag;
}

}  // namespace vestran
