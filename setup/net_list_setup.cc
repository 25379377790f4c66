// The network-list editor, on the network list screen.
#include "settings/network_list.h"
#include "setup/editors.h"
#include "setup/line_entry.h"
#include "setup/setup_screens.h"

namespace vestran {
namespace {

constexpr int kEntriesPerColumn = 7;
constexpr int kFirstEntryRow = 16;
constexpr size_t kCapacity = 255;

}  // namespace

void RunNetListSetup(SetupContext& ctx) {
  ctx.console.ShowScreen(NetListScreen());
  // Entries not asked stay empty lines of the file.
  NetworkListFields fields;
  fields.front_door_path = ReadField(ctx.console, ctx.keyboard, 4, 11, kCapacity);
  for (int k = 0; k < kNetworkEntryCount; ++k) {
    // Entries 1 to 7 fill the left half of the table, 8 to 14 the right.
    const bool left = k < kEntriesPerColumn;
    const int row = kFirstEntryRow + k % kEntriesPerColumn;
    std::string& zone = fields.zones[static_cast<size_t>(k)];
    std::string& name = fields.descriptions[static_cast<size_t>(k)];
    zone = ReadField(ctx.console, ctx.keyboard, left ? 4 : 45, row, kCapacity);
    name = ReadField(ctx.console, ctx.keyboard, left ? 17 : 57, row, kCapacity);
    // Both fields of an entry are always asked; an entry missing either
    // one is the last.
    if (zone.empty() || name.empty()) break;
  }
  FinishSettingsFile(ctx, kNetworkListFile, EncodeNetworkListFile(fields));
}

}  // namespace vestran
