/*
 * Reads and writes record fields chosen at run time, each found by its offset and handled by its
 * kind. The caller passes the start of a whole record, as no length is checked here. Reading or
 * writing a field as the wrong sort, number or text, throws std::logic_error.
 */
#include "bbsdata/record_layout.h"

#include <algorithm>

namespace vestran {

int64_t GetNumber(const FieldSpec& f, const uint8_t* record) {
  const uint8_t* p = record + f.offset;
  switch (f.kind) {
    case FieldKind::kU8:
      return p[0];
    case FieldKind::kU16:
      return GetU16(p);
    case FieldKind::kI32:
      return GetI32(p);
    case FieldKind::kText:
      break;
  }
  throw std::logic_error(std::string("not a number field: ") + f.name);
}

void SetNumber(const FieldSpec& f, uint8_t* record, int64_t value) {
  uint8_t* p = record + f.offset;
  // The conversion keeps the two's complement bits, so -2 is stored in a kI32 field as FE FF FF
  // FF, and 65537 in a kU16 field as 1.
  const auto bits = static_cast<uint64_t>(value);
  switch (f.kind) {
    case FieldKind::kU8:
      p[0] = static_cast<uint8_t>(bits);
      return;
    case FieldKind::kU16:
      PutU16(p, static_cast<uint16_t>(bits));
      return;
    case FieldKind::kI32:
      PutU32(p, static_cast<uint32_t>(bits));
      return;
    case FieldKind::kText:
      break;
  }
  throw std::logic_error(std::string("not a number field: ") + f.name);
}

// A text field gives 0 here rather than an error; SaturatedSum still rejects it through
// HighestNumber.
int64_t LowestNumber(const FieldSpec& f) { return f.kind == FieldKind::kI32 ? INT32_MIN : 0; }

int64_t HighestNumber(const FieldSpec& f) {
  switch (f.kind) {
    case FieldKind::kU8:
      return UINT8_MAX;
    case FieldKind::kU16:
      return UINT16_MAX;
    case FieldKind::kI32:
      return INT32_MAX;
    case FieldKind::kText:
      break;
  }
  throw std::logic_error(std::string("not a number field: ") + f.name);
}

int64_t SaturatedSum(const FieldSpec& f, int64_t value, int64_t addend) {
  // Adding in 64 bits before clamping lets a kU16 field at 65530 plus 10 stop at 65535 instead of
  // wrapping to 4.
  return std::clamp(value + addend, LowestNumber(f), HighestNumber(f));
}

std::string GetTextField(const FieldSpec& f, const uint8_t* record) {
  if (f.kind != FieldKind::kText) {
    throw std::logic_error(std::string("not a text field: ") + f.name);
  }
  return GetText(record + f.offset, f.capacity());
}

void SetTextField(const FieldSpec& f, uint8_t* record, const std::string& text) {
  if (f.kind != FieldKind::kText) {
    throw std::logic_error(std::string("not a text field: ") + f.name);
  }
  PutText(record + f.offset, f.capacity(), text);
}

}  // namespace vestran
