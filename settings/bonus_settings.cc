/*
 * Converts between the two bonus amounts and their lines of text; credits are read before minutes
 * because the values are taken in file order, the order in which encoding writes them.
 */
#include "settings/bonus_settings.h"

#include "settings/value_reader.h"

namespace vestran {

BonusSettings ReadBonusSettings(FileSystem& fs) {
  ValueReader values = ValueReader::FromFile(fs, kBonusSettingsFileName);
  BonusSettings settings;
  settings.credit_award = values.ReadSigned16();
  settings.minutes_award = values.ReadSigned16();
  values.Close();
  return settings;
}

std::string EncodeBonusSettings(const BonusSettings& settings) {
  return std::to_string(settings.credit_award) + "\r\n" + std::to_string(settings.minutes_award) +
         "\r\n";
}

}  // namespace vestran
