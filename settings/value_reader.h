// Values of the settings files that the setup program writes and the jobs
// read: the network list (Fdnet.dat), the bonus amounts (RandUset.Dat) and
// the ranking table (Plevorin.Cfg).  All three are text files read value by
// value from the start, by the rules the BBS's tools use for text files:
//
//   - A text is the rest of the current line (up to its CR LF), cut to its
//     capacity; reading then moves to the next line.  At the end of the file
//     a text is empty.
//   - A number first skips every byte up to 0x20 (blanks, tabs, line ends,
//     across lines: an empty line is no value), then takes the bytes up to
//     the next such byte.  They must be an optionally signed decimal number
//     or "$" and hexadecimal digits, within 32 bits; anything else is error
//     106.  The rest of that line is skipped.  Only the low 16 (or 8) bits
//     are kept.  At the end of the file a number is 0, without error.
//   - A byte 0x1A ends the file.
//
// The file is read a block at a time, only as far as the values asked for
// go: whatever follows the last value is never read, and the rest of a line
// (beyond a text's capacity, after a number) is read past without being
// stored.  So a settings file followed by any amount of anything reads as it
// would without it, in the same small memory.
#ifndef VESTRAN_SETTINGS_VALUE_READER_H_
#define VESTRAN_SETTINGS_VALUE_READER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/file_system.h"

namespace vestran {

// The value of a number word: an optional "+" or "-" and decimal digits, or
// "$" and hexadecimal digits, within the 32-bit range (a hexadecimal value
// of up to 32 bits, leading zeros allowed, read as two's complement:
// "$FFFFFFFF" is -1).  Nothing for any other word, a sign before "$"
// included.  The setup program's number entry uses the same rule.
std::optional<int32_t> ParseNumberWord(const std::string& word);

// `text` without the blanks (0x20) at its end.  For the values that are DOS
// file or directory names: DOS ignores trailing blanks in a name, and a
// sysop's editor easily leaves some.  Other texts keep theirs.
std::string TrimTrailingBlanks(std::string text);

// The error 106 of a word where a number belongs, with the line that holds
// it (counted from 1 by the line feeds before it), for a check that names
// the line.  Caught as a RunError it is the plain error 106.
class NumberFormatError : public RunError {
 public:
  NumberFormatError(std::string where, int line)
      : RunError(kInvalidNumericFormat, std::move(where)), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

class ValueReader {
 public:
  // `bytes` is the file's content, `file_name` its name as the program
  // spells it (for the error report).
  ValueReader(std::string bytes, std::string file_name);

  // Opens a file in the current directory (a missing one is error 2), to be
  // read as the values are asked for.
  static ValueReader FromFile(FileSystem& fs, const std::string& file_name);

  std::string ReadText(size_t capacity);
  uint16_t ReadNumber16();
  uint8_t ReadNumber8();

  // Closes the file; a failure throws.  Without it the file closes silently
  // when the reader goes.
  void Close() { file_->Close(); }

 private:
  explicit ValueReader(std::unique_ptr<File> file);

  // The next byte, or -1 at the end of the file (its end or a 0x1A).
  int Peek();
  // Moves past the byte Peek gave; the end of the file stays the end.
  void Advance() {
    if (next_ == '\n') ++line_;
    if (next_ >= 0) next_ = kUnread;
  }
  // The number word's value, or 0 at the end of the file.
  int32_t ReadNumber();
  // Reads past the rest of the current line and its end, if a value left
  // one to skip.  Done at the next read, so that nothing after the last
  // value is read.
  void SkipRestOfLine();
  // Reads past the bytes up to 0x20 (blanks, tabs, line ends).
  void SkipBlanks();

  static constexpr int kUnread = -2;

  std::unique_ptr<File> file_;
  ByteReader bytes_;
  int next_ = kUnread;  // the byte Peek gave, until Advance
  bool line_rest_pending_ = false;
  int line_ = 1;  // the line of the next byte
};

}  // namespace vestran

#endif  // VESTRAN_SETTINGS_VALUE_READER_H_
