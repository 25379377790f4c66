// The settings files' value rules on any bytes: a sequence of reads chosen
// by the input's first bytes, read from the rest of the input.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "settings/value_reader.h"

using vestran::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Byte 0 is the number of reads (up to 31), then one byte a read: modulo
  // 4 the kind, divided by 4 a text's capacity.
  size_t reads = std::min<size_t>(data[0] % 32, size - 1);
  const uint8_t* ops = data + 1;
  std::string bytes(reinterpret_cast<const char*>(data + 1 + reads), size - 1 - reads);
  vestran::ValueReader reader(bytes, "Fuzz.dat");
  try {
    for (size_t i = 0; i < reads; ++i) {
      if (ops[i] % 4 == 0) {
        size_t capacity = ops[i] / 4;
        std::string text = reader.ReadText(capacity);
        Check(text.size() <= capacity, "text longer than its capacity");
        Check(text.find_first_of("\r\n\x1A") == std::string::npos,
              "text holds a line end or the end mark");
        Check(bytes.find(text) != std::string::npos, "text not taken from the file");
      } else if (ops[i] % 4 == 1) {
        reader.ReadUnsigned16();
      } else if (ops[i] % 4 == 2) {
        reader.ReadSigned16();
      } else {
        reader.ReadUnsigned8();
      }
    }
  } catch (const vestran::RunError& e) {
    Check(e.code() == vestran::kInvalidNumericFormat, "a value read failed with another error");
  }
  return 0;
}
