// The network-list editor, on the network list screen.
#include "setup/editors.h"
#include "setup/line_entry.h"
#include "setup/setup_screens.h"

namespace vestran {
namespace {

constexpr int kEntries = 14;
constexpr int kEntriesPerColumn = 7;
constexpr int kFirstEntryRow = 16;
constexpr size_t kCapacity = 255;

}  // namespace

void RunNetListSetup(SetupContext& ctx) {
  ctx.console.ShowScreen(NetListScreen());
  // Line 1 the path, then each entry's zone and name; entries not asked
  // stay empty lines.
  std::vector<std::string> lines(1 + 2 * kEntries);
  lines[0] = ReadField(ctx.console, ctx.keyboard, 4, 11, kCapacity);
  for (int k = 0; k < kEntries; ++k) {
    // Entries 1 to 7 fill the left half of the table, 8 to 14 the right.
    const bool left = k < kEntriesPerColumn;
    const int row = kFirstEntryRow + k % kEntriesPerColumn;
    std::string& zone = lines[1 + 2 * k];
    std::string& name = lines[2 + 2 * k];
    zone = ReadField(ctx.console, ctx.keyboard, left ? 4 : 45, row, kCapacity);
    name = ReadField(ctx.console, ctx.keyboard, left ? 17 : 57, row, kCapacity);
    // Both fields of an entry are always asked; an entry missing either
    // one is the last.
    if (zone.empty() || name.empty()) break;
  }
  FinishSettingsFile(ctx, kNetworkListFile, lines);
}

}  // namespace vestran
