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
#ifndef VESTRAN_SETTINGS_VALUE_READER_H_
#define VESTRAN_SETTINGS_VALUE_READER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace vestran {

// The value of a number word: an optional "+" or "-" and decimal digits, or
// "$" and hexadecimal digits, within the 32-bit range (a hexadecimal value
// of up to 32 bits, leading zeros allowed, read as two's complement:
// "$FFFFFFFF" is -1).  Nothing for any other word, a sign before "$"
// included.  The setup program's number entry uses the same rule.
std::optional<int32_t> ParseNumberWord(const std::string& word);

class ValueReader {
 public:
  // `bytes` is the file's content, `file_name` its name as the program
  // spells it (for the error report).
  ValueReader(std::string bytes, std::string file_name);

  // Reads the whole of a file in the current directory.
  static ValueReader FromFile(FileSystem& fs, const std::string& file_name);

  std::string ReadText(size_t capacity);
  uint16_t ReadNumber16();
  uint8_t ReadNumber8();

 private:
  // The number word's value, or 0 at the end of the file.
  int32_t ReadNumber();
  void SkipRestOfLine();

  std::string bytes_;
  std::string file_name_;
  size_t pos_ = 0;
};

}  // namespace vestran

#endif  // VESTRAN_SETTINGS_VALUE_READER_H_
