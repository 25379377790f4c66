// Plevorin.Cfg, the message-count ranking table, in the current directory.
// The setup program writes it whole (as the sysop typed each value); the
// ranking job reads it.  21 values, one a line, read from the start by the
// settings-value rules (value_reader.h); whatever follows them is ignored:
//
//   lines  1-3   row 1: AmountMsgs (number, 0 to 65535), Level (text, 30),
//                NewSL (number, 0 to 255)
//   lines  4-18  rows 2 to 6, the same three values each
//   line  19     UserFilePath, the full name of the BBS's user file (text, 255)
//   line  20     MaxSL, "Max SL Not to Touch" (number, 0 to 255)
//   line  21     MinSL, "Min SL Not to Touch" (number, 0 to 255)
//
// -1 is the largest value of each number (65535, 255); any other value
// outside the range is error 106.  A number skips blanks and empty lines
// before it; a short file reads as zeros and empty texts from its end on.
// The setup program writes the rows the sysop left out as copies of the
// last row given, which rank as that row does.  The user file's name loses the
// blanks at its end, which DOS ignores in a name (level names keep theirs).
#ifndef VESTRAN_SETTINGS_RANK_TABLE_H_
#define VESTRAN_SETTINGS_RANK_TABLE_H_

#include <array>
#include <cstdint>
#include <string>

#include "filesystem/file_system.h"

namespace vestran {

// The ranking job reads the file under this name, the setup program creates
// it as "Plevorin.cfg"; names match without regard to case.
inline constexpr char kRankTableFileName[] = "Plevorin.Cfg";

struct RankRow {
  static constexpr size_t kLevelCapacity = 30;
  uint16_t amount_msgs = 0;
  std::string level;  // at most 30 characters
  uint8_t new_sl = 0;
};

struct RankTable {
  static constexpr size_t kUserFilePathCapacity = 255;
  std::array<RankRow, 6> rows;  // row 1 first
  std::string user_file_path;
  uint8_t max_sl = 0;
  uint8_t min_sl = 0;
};

// Reads the file; a missing one is error 2, a word where a number belongs
// or a number outside its field error 106.
RankTable ReadRankTable(FileSystem& fs);

}  // namespace vestran

#endif  // VESTRAN_SETTINGS_RANK_TABLE_H_
