// RandUset.Dat, the amounts of the random user bonus, in the current
// directory.  The setup program writes it whole; the bonus job reads it.
//
//   line 1  CreditAward   credits (file points) to add, signed 16-bit
//   line 2  MinutesAward  minutes to add, signed 16-bit
//
// Each line is a number in decimal, a negative one with "-", no leading
// zeros or blanks, ended by CR LF.  Read by the settings-value rules
// (value_reader.h): a missing line reads as 0; a word that is not a number,
// or a number outside -32768 to 32767 ($0 to $FFFF), is error 106.
#ifndef VESTRAN_SETTINGS_BONUS_SETTINGS_H_
#define VESTRAN_SETTINGS_BONUS_SETTINGS_H_

#include <cstdint>
#include <string>

#include "filesystem/file_system.h"

namespace vestran {

// The bonus job tests for the file under this name and reads it under the
// second; the setup program creates the second.  Names match without regard
// to case.
inline constexpr char kBonusSettingsCheckName[] = "RandUset.Dat";
inline constexpr char kBonusSettingsFileName[] = "RandUset.dat";

struct BonusSettings {
  int16_t credit_award = 0;
  int16_t minutes_award = 0;
};

// Reads the file; a missing one is error 2.
BonusSettings ReadBonusSettings(FileSystem& fs);

// The file's bytes as the setup program writes them.
std::string EncodeBonusSettings(const BonusSettings& settings);

}  // namespace vestran

#endif  // VESTRAN_SETTINGS_BONUS_SETTINGS_H_
