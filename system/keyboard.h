// The keyboard of the setup program, one key at a time.
//
// Keys arrive as bytes, from a terminal in raw mode or from whatever stands
// in for standard input (a script piped in).  Both are decoded alike:
//
//   - CR or LF is Enter; an LF right after a CR belongs to the same Enter,
//     so that scripts with DOS line ends type what they show.
//   - 0x08 and 0x7F are Backspace.
//   - A lone ESC is Esc.  ESC "[" and ESC "O" start the sequences of cursor
//     and function keys, which are read to their end and count as one
//     other control key.  On a terminal an ESC that is not followed by
//     another byte within a short wait is a lone one.
//   - Ctrl-C (0x03) is the break key, and so is the end of the input.
//   - Other bytes below 0x20 are other control keys.
//   - Everything else is UTF-8: a character that code page 437 has becomes
//     its byte (the house, U+2302, becomes 0x7F, the byte it is drawn for),
//     one that it lacks (or a malformed sequence) is another control key,
//     so that it is ignored.
#ifndef VESTRAN_SYSTEM_KEYBOARD_H_
#define VESTRAN_SYSTEM_KEYBOARD_H_

#include <cstdint>

namespace vestran {

struct Key {
  enum Kind : uint8_t {
    kCharacter,  // a printable code page 437 character (0x20-0xFF) in `character`
    kEnter,
    kBackspace,
    kEscape,
    kBreak,  // Ctrl-C, SIGINT or the end of the input
    kOther,  // any other control key: ignored by line entry
  };
  Kind kind = kOther;
  uint8_t character = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key.
  virtual Key ReadKey() = 0;
  // Gives the keyboard back as it was found (a terminal's mode); called on
  // every way out of the program.
  virtual void Release() {}
};

// The bytes behind a keyboard.
class KeyBytes {
 public:
  static constexpr int kEnd = -1;      // no more input
  static constexpr int kTimeout = -2;  // nothing arrived within the wait
  static constexpr int kBreak = -3;    // the break signal (SIGINT) arrived

  virtual ~KeyBytes() = default;
  // The next byte (0-255), or one of the values above.  `wait_ms` < 0 waits
  // as long as it takes.
  virtual int Next(int wait_ms) = 0;
};

// Turns bytes into keys by the rules above.
class KeyDecoder {
 public:
  // How long a terminal gets to send the rest of an escape sequence.
  static constexpr int kEscapeWaitMs = 50;

  Key Decode(KeyBytes& bytes);

 private:
  Key DecodeEscape(KeyBytes& bytes);
  Key DecodeUtf8(KeyBytes& bytes, uint8_t lead);

  bool after_cr_ = false;
  int pending_ = KeyBytes::kTimeout;  // a byte read ahead, if not kTimeout
};

// The process ends because a signal asked it to (SIGTERM, SIGHUP, SIGQUIT).  Caught
// in the program's entry, which restores the terminal and then lets the
// signal end the process.
class TerminatedBySignal {
 public:
  explicit TerminatedBySignal(int signal) : signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_KEYBOARD_H_
