// The number rule against a second reading of it built on std::from_chars:
// an optional sign and decimal digits within the 32-bit range, or "$" and
// hexadecimal digits whose value fits 32 bits (read as two's complement).
#include <charconv>

#include "fuzz/fuzz_support.h"
#include "settings/value_reader.h"

namespace {

std::optional<int32_t> Reference(std::string_view word) {
  bool hex = !word.empty() && word[0] == '$';
  bool negative = false;
  if (hex) {
    word.remove_prefix(1);
  } else if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  uint64_t v = 0;  // unsigned: from_chars takes no sign of its own
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, hex ? 16 : 10);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  if (hex) {
    if (v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  if (v > (negative ? 2147483648u : 2147483647u)) return std::nullopt;
  int64_t signed_value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return static_cast<int32_t>(signed_value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string word(reinterpret_cast<const char*>(data), size);
  vestran::fuzz::Check(vestran::ParseNumberWord(word) == Reference(word),
                       "number word read differently from the rule");
  return 0;
}
