// The message-rank editor, on the rank screen.
#include <algorithm>
#include <array>
#include <vector>

#include "settings/value_reader.h"
#include "setup/editors.h"
#include "setup/line_entry.h"
#include "setup/setup_screens.h"

namespace vestran {
namespace {

constexpr int kTableRows = 6;
constexpr int kFirstTableRow = 13;
constexpr size_t kLevelCapacity = 30;
constexpr size_t kPathCapacity = 255;
constexpr char kNotSaved[] = "ranking table not saved";

// A row as typed: the amount of messages, the level name, the new level.
using TypedRow = std::array<std::string, 3>;

}  // namespace

void RunRankSetup(SetupContext& ctx) {
  Console& console = ctx.console;
  Keyboard& keyboard = ctx.keyboard;
  console.ShowScreen(RankScreen());
  // Row by row on the columns of the example row; an empty amount ends the
  // rows.
  std::vector<TypedRow> rows;
  for (int k = 0; k < kTableRows; ++k) {
    const int row = kFirstTableRow + k;
    std::string amount = ReadNumberField(console, keyboard, 19, row, kUnsigned16, true);
    if (amount.empty()) break;
    std::string level = ReadField(console, keyboard, 30, row, kLevelCapacity);
    std::string sl = ReadNumberField(console, keyboard, 43, row, kUnsigned8, false);
    rows.push_back({std::move(amount), std::move(level), std::move(sl)});
  }
  if (rows.empty()) RefuseSettings(ctx, kNotSaved, kRankTableFile, "the table has no row");
  // Without the window and the user file the ranking could not work: it
  // would touch no user, or every user above level 0, or stop at the user
  // file.
  const std::string max_sl = ReadNumberField(console, keyboard, 18, 21, kUnsigned8, true);
  if (max_sl.empty()) {
    RefuseSettings(ctx, kNotSaved, kRankTableFile, "Max SL Not to Touch is empty");
  }
  const std::string min_sl = ReadNumberField(console, keyboard, 43, 21, kUnsigned8, true);
  if (min_sl.empty()) {
    RefuseSettings(ctx, kNotSaved, kRankTableFile, "Min SL Not to Touch is empty");
  }
  console.SetColour(kWhite);
  const std::string path = ReadField(console, keyboard, 42, 23, kPathCapacity);
  if (TrimTrailingBlanks(path).empty()) {
    RefuseSettings(ctx, kNotSaved, kRankTableFile, "the path to the USER.DAT file is empty");
  }
  // The rows not given are copies of the last one given: the ranking
  // tests a copy exactly as it tests that row, so the table ranks as a
  // table of only the given rows.  (Rows of zeros would rank every user
  // without posts to level 0.)
  std::string bytes;
  for (size_t k = 0; k < kTableRows; ++k) {
    for (const std::string& value : rows[std::min(k, rows.size() - 1)]) bytes += value + "\r\n";
  }
  // The file keeps the table first, then the user file, Max and Min.
  for (const std::string* value : {&path, &max_sl, &min_sl}) bytes += *value + "\r\n";
  FinishSettingsFile(ctx, kRankTableFile, bytes);
}

}  // namespace vestran
