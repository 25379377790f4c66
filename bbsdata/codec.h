// Little-endian fields and length-prefixed texts inside record bytes.
//
// Records are read and written field by field at their offsets; nothing is
// ever cast over the bytes.  A text field of capacity c occupies c + 1
// bytes: a length byte n and c character bytes, of which the first n count.
// The BBS never stores n > c, but files from other releases do: such a text
// is read as the c characters the field holds, never beyond.
#ifndef VESTRAN_BBSDATA_CODEC_H_
#define VESTRAN_BBSDATA_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace vestran {

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }

inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

// The text of a field of `capacity` characters at `p` (p[0] the length).
inline std::string GetText(const uint8_t* p, size_t capacity) {
  size_t n = p[0] < capacity ? p[0] : capacity;
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

// Stores a text into a field of `capacity` characters, cut to the capacity.
// The bytes after the text are left as they were.
inline void PutText(uint8_t* p, size_t capacity, const std::string& text) {
  size_t n = text.size() < capacity ? text.size() : capacity;
  p[0] = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) p[1 + i] = static_cast<uint8_t>(text[i]);
}

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_CODEC_H_
