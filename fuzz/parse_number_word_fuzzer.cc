// The number rule against a second reading of it built on std::from_chars:
// an optional sign and decimal digits, or "$" and hexadecimal digits, of
// any length, taken for each kind of settings field.  A decimal fits when
// it lies in the field's range (an unsigned field also takes -1), a "$"
// value when it fits the field's width.
#include <charconv>

#include "fuzz/fuzz_support.h"
#include "settings/value_reader.h"

namespace {

vestran::FieldNumber Reference(std::string_view word, vestran::NumberField field) {
  bool hex = !word.empty() && word[0] == '$';
  bool negative = false;
  if (hex) {
    word.remove_prefix(1);
  } else if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (word.empty()) return {};
  // Leading zeros out of the way, so that from_chars meets only the digits
  // that count; a number longer than 16 of them is beyond every field.
  while (word.size() > 1 && word[0] == '0') word.remove_prefix(1);
  uint64_t v = 0;  // unsigned: from_chars takes no sign of its own
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, hex ? 16 : 10);
  if (ec == std::errc::invalid_argument || end != word.data() + word.size()) return {};
  const bool huge = ec == std::errc::result_out_of_range || v > 0xFFFFFFFFu;
  const int64_t ones = (int64_t{1} << field.bits) - 1;
  if (huge) return {vestran::FieldNumber::kOutOfRange};
  const int64_t value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  bool fits;
  if (hex) {
    fits = value <= ones;
  } else if (field.is_signed) {
    fits = value >= -(ones + 1) / 2 && value <= ones / 2;
  } else {
    fits = value == -1 || (value >= 0 && value <= ones);
  }
  if (!fits) return {vestran::FieldNumber::kOutOfRange};
  return {vestran::FieldNumber::kFits, static_cast<uint16_t>(value & ones)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string word(reinterpret_cast<const char*>(data), size);
  for (vestran::NumberField field :
       {vestran::kSigned16, vestran::kUnsigned16, vestran::kUnsigned8}) {
    const vestran::FieldNumber got = vestran::ParseFieldNumber(word, field);
    const vestran::FieldNumber want = Reference(word, field);
    vestran::fuzz::Check(got.fit == want.fit && got.bits == want.bits,
                         "number word read differently from the rule");
  }
  return 0;
}
