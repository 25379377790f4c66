// The message-rank editor, on the rank screen.
#include <array>

#include "setup/editors.h"
#include "setup/line_entry.h"
#include "setup/setup_screens.h"

namespace vestran {
namespace {

struct Field {
  int column;
  int row;
  size_t capacity;
};

constexpr int kTableRows = 6;
constexpr int kFieldCount = kTableRows * 3 + 3;
constexpr size_t kLevelCapacity = 30;

// The fields in the order they are asked: row by row the amount of
// messages, the level name and the new security level (on the columns of
// the example row), then the Max and Min levels not to touch, then the
// user file's name.
constexpr std::array<Field, kFieldCount> MakeFields() {
  std::array<Field, kFieldCount> fields{};
  for (int row = 0; row < kTableRows; ++row) {
    fields[row * 3] = {19, 13 + row, 255};
    fields[row * 3 + 1] = {30, 13 + row, kLevelCapacity};
    fields[row * 3 + 2] = {43, 13 + row, 255};
  }
  fields[18] = {18, 21, 255};
  fields[19] = {43, 21, 255};
  fields[20] = {42, 23, 255};
  return fields;
}
constexpr std::array<Field, kFieldCount> kFields = MakeFields();
constexpr int kMaxField = 18;
constexpr int kMinField = 19;
constexpr int kPathField = 20;

}  // namespace

void RunRankSetup(SetupContext& ctx) {
  ctx.console.ShowScreen(RankScreen());
  std::array<std::string, kFieldCount> typed;
  for (int i = 0; i < kFieldCount; ++i) {
    if (i == kPathField) ctx.console.SetColour(kWhite);
    const Field& f = kFields[i];
    typed[i] = ReadField(ctx.console, ctx.keyboard, f.column, f.row, f.capacity);
    // An empty entry ends the table; the fields after it stay empty.
    if (typed[i].empty()) break;
  }
  // The file keeps the table first, then the user file, Max and Min.
  std::string bytes;
  for (int i = 0; i < kTableRows * 3; ++i) bytes += typed[i] + "\r\n";
  for (int i : {kPathField, kMaxField, kMinField}) bytes += typed[i] + "\r\n";
  FinishSettingsFile(ctx, kRankTableFile, bytes);
}

}  // namespace vestran
