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
//     or "$" and hexadecimal digits, else error 106; the rest of that line
//     is skipped.  The number must fit its field (NumberField): a value
//     outside the field's range is error 106 too, where the BBS's tools
//     kept its low bits and so turned 40000 credits into -25536.  At the
//     end of the file a number is 0, without error.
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
#include <string>

#include "filesystem/file_io.h"
#include "filesystem/file_system.h"
#include "system/error.h"

namespace vestran {

// A number field of the settings files: its width and whether it is
// signed.  A signed field takes -2^(bits-1) to 2^(bits-1)-1; an unsigned
// one 0 to 2^bits-1, and -1 for its largest value (the same bits, which is
// what -1 has always read as: an amount of -1 catches every count).  A "$"
// value is the field's bit pattern and must fit its width: $FFFF is -1 in
// a signed field, 65535 in an unsigned one.
struct NumberField {
  int bits;  // 8 or 16
  bool is_signed;
};
inline constexpr NumberField kSigned16{16, true};     // the bonus amounts
inline constexpr NumberField kUnsigned16{16, false};  // message amounts, zones
inline constexpr NumberField kUnsigned8{8, false};    // security levels

// The values `field` takes, as the sysop is told them:
// "-32768 to 32767 or $0 to $FFFF", "0 to 255 (-1 for 255) or $0 to $FF".
std::string RangeOf(NumberField field);

// A word taken as the value of a number field.
struct FieldNumber {
  enum Fit { kNoNumber, kOutOfRange, kFits };
  Fit fit = kNoNumber;
  uint16_t bits = 0;  // the field's bits, when it fits
};

// `word` for `field`: an optional "+" or "-" and decimal digits, or "$" and
// hexadecimal digits, with any number of digits (leading zeros change
// nothing); any other word, a sign before "$" included, is no number.  A
// number outside the field's range does not fit, however many digits it
// has.  The setup program's number entry uses the same rule.
FieldNumber ParseFieldNumber(const std::string& word, NumberField field);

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

// The error 106 of a number that does not fit its field.  Its line for the
// sysop (RunError::detail) names the file, the line and the range:
// "vestran: cannot read RandUset.dat: PATH: line 1: 40000 is out of range:
// -32768 to 32767 or $0 to $FFFF".
class NumberRangeError : public RunError {
 public:
  NumberRangeError(std::string where, std::string detail, int line, std::string cause)
      : RunError(kInvalidNumericFormat, std::move(where), std::move(detail)),
        line_(line),
        cause_(std::move(cause)) {}
  int line() const { return line_; }
  // "40000 is out of range: -32768 to 32767 or $0 to $FFFF", without the line.
  const std::string& cause() const { return cause_; }

 private:
  int line_;
  std::string cause_;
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
  // A number of the field's kind; the end of the file reads as 0.  A word
  // that is no number throws NumberFormatError, a number outside the field
  // NumberRangeError: both are error 106.
  int16_t ReadSigned16() { return static_cast<int16_t>(ReadNumber(kSigned16)); }
  uint16_t ReadUnsigned16() { return ReadNumber(kUnsigned16); }
  uint8_t ReadUnsigned8() { return static_cast<uint8_t>(ReadNumber(kUnsigned8)); }

  // Closes the file; a failure throws.  Without it the file closes silently
  // when the reader goes.
  void Close() { file_->Close(); }

 private:
  ValueReader(std::unique_ptr<File> file, FileSystem* fs);

  // The next byte, or -1 at the end of the file (its end or a 0x1A).
  int Peek();
  // Moves past the byte Peek gave; the end of the file stays the end.
  void Advance() {
    if (next_ == '\n') ++line_;
    if (next_ >= 0) next_ = kUnread;
  }
  // The bits of the number word in `field`, or 0 at the end of the file.
  uint16_t ReadNumber(NumberField field);
  // Reads past the rest of the current line and its end, if a value left
  // one to skip.  Done at the next read, so that nothing after the last
  // value is read.
  void SkipRestOfLine();
  // Reads past the bytes up to 0x20 (blanks, tabs, line ends).
  void SkipBlanks();

  static constexpr int kUnread = -2;

  std::unique_ptr<File> file_;
  FileSystem* fs_;  // where the file's Linux path is found, or null
  ByteReader bytes_;
  int next_ = kUnread;  // the byte Peek gave, until Advance
  bool line_rest_pending_ = false;
  int line_ = 1;  // the line of the next byte
};

}  // namespace vestran

#endif  // VESTRAN_SETTINGS_VALUE_READER_H_
