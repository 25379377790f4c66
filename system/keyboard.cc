/*
 * Turns a stream of bytes into keys with one value of lookahead. Decode takes what is left in
 * pending_ or waits for a new byte, and passes ESC and UTF-8 lead bytes on to DecodeEscape and
 * DecodeUtf8. Those read on with a short wait and leave in pending_ whatever broke a sequence off,
 * so that the next Decode starts with it. One decoder must therefore serve the whole input.
 */
#include "system/keyboard.h"

#include "system/cp437.h"

namespace vestran {
namespace {

constexpr Key Plain(Key::Kind kind) { return Key{kind, 0}; }

bool EndsInput(int b) { return b == KeyBytes::kEnd || b == KeyBytes::kBreak; }

}  // namespace

Key KeyDecoder::Decode(KeyBytes& bytes) {
  for (;;) {
    int b = pending_;
    pending_ = KeyBytes::kTimeout;
    if (b == KeyBytes::kTimeout) b = bytes.Next(-1);
    if (b == KeyBytes::kTimeout) continue;
    if (EndsInput(b)) return Plain(Key::kBreak);
    const bool after_cr = after_cr_;
    // An LF clears the flag as well, so CR LF LF gives two Enters, not one.
    after_cr_ = b == '\r';
    switch (b) {
      case '\r':
        return Plain(Key::kEnter);
      case '\n':
        if (after_cr) continue;
        return Plain(Key::kEnter);
      case 0x08:
      case 0x7F:
        return Plain(Key::kBackspace);
      case 0x03:
        return Plain(Key::kBreak);
      case 0x1B:
        return DecodeEscape(bytes);
      default:
        break;
    }
    if (b < 0x20) return Plain(Key::kOther);
    if (b < 0x80) return Key{Key::kCharacter, static_cast<uint8_t>(b)};
    return DecodeUtf8(bytes, static_cast<uint8_t>(b));
  }
}

Key KeyDecoder::DecodeEscape(KeyBytes& bytes) {
  int b = bytes.Next(kEscapeWaitMs);
  if (b == '[') {
    // A control sequence: parameter and intermediate bytes, then one final
    // byte.
    for (;;) {
      b = bytes.Next(kEscapeWaitMs);
      if (b >= 0x20 && b <= 0x3F) continue;
      // The negative values of KeyBytes land here too: an end or a break inside the sequence is
      // kept and becomes the next key.
      if (b < 0x40 || b > 0x7E) pending_ = b;
      return Plain(Key::kOther);
    }
  }
  if (b == 'O') {
    b = bytes.Next(kEscapeWaitMs);
    if (b < 0x40 || b > 0x7E) pending_ = b;
    return Plain(Key::kOther);
  }
  pending_ = b;
  return Plain(Key::kEscape);
}

Key KeyDecoder::DecodeUtf8(KeyBytes& bytes, uint8_t lead) {
  int more;
  char32_t c;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return Plain(Key::kOther);
  }
  for (int i = 0; i < more; ++i) {
    int b = bytes.Next(kEscapeWaitMs);
    if (b < 0x80 || b > 0xBF) {
      // Not a continuation byte: the sequence is broken off, and the byte
      // is a key of its own.
      pending_ = b;
      return Plain(Key::kOther);
    }
    c = (c << 6) | static_cast<char32_t>(b & 0x3F);
  }
  // `least` refuses overlong forms: E0 81 81 adds up to 0x41, below 0x800, and must not pass for
  // an "A".
  if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return Plain(Key::kOther);
  std::optional<uint8_t> byte = Cp437FromCodePoint(c);
  if (!byte) return Plain(Key::kOther);
  return Key{Key::kCharacter, *byte};
}

}  // namespace vestran
