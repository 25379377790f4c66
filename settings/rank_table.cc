/*
 * Reads the six ranking rows, then the user file's path and the two limits, in file order; the
 * path is cut to its capacity before its trailing blanks go.
 */
#include "settings/rank_table.h"

#include "settings/value_reader.h"

namespace vestran {

RankTable ReadRankTable(FileSystem& fs) {
  ValueReader values = ValueReader::FromFile(fs, kRankTableFileName);
  RankTable table;
  for (RankRow& row : table.rows) {
    row.amount_msgs = values.ReadUnsigned16();
    row.level = values.ReadText(RankRow::kLevelCapacity);
    row.new_sl = values.ReadUnsigned8();
  }
  table.user_file_path = TrimTrailingBlanks(values.ReadText(RankTable::kUserFilePathCapacity));
  table.max_sl = values.ReadUnsigned8();
  table.min_sl = values.ReadUnsigned8();
  values.Close();
  return table;
}

}  // namespace vestran
