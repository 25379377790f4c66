// The network-list editor, on the network list screen.
#include "settings/network_list.h"
#include "settings/value_reader.h"
#include "setup/editors.h"
#include "setup/line_entry.h"
#include "setup/setup_screens.h"

namespace vestran {
namespace {

constexpr int kEntriesPerColumn = 7;
constexpr int kFirstEntryRow = 16;
constexpr size_t kCapacity = 255;
constexpr char kNotSaved[] = "network list not saved";

}  // namespace

void RunNetListSetup(SetupContext& ctx) {
  Console& console = ctx.console;
  Keyboard& keyboard = ctx.keyboard;
  console.ShowScreen(NetListScreen());
  // Entries not asked stay empty lines of the file.
  NetworkListFields fields;
  fields.front_door_path = ReadField(console, keyboard, 4, 11, kCapacity);
  // The mail bulletin finds FrontDoor's files in this directory only.
  if (TrimTrailingBlanks(fields.front_door_path).empty()) {
    RefuseSettings(ctx, kNotSaved, kNetworkListFile, "the path to Front Door is empty");
  }
  for (int k = 0; k < kNetworkEntryCount; ++k) {
    // Entries 1 to 7 fill the left half of the table, 8 to 14 the right.
    const bool left = k < kEntriesPerColumn;
    const int row = kFirstEntryRow + k % kEntriesPerColumn;
    std::string& zone = fields.zones[static_cast<size_t>(k)];
    std::string& name = fields.descriptions[static_cast<size_t>(k)];
    zone = ReadNumberField(console, keyboard, left ? 4 : 45, row, kUnsigned16, true);
    name = ReadField(console, keyboard, left ? 17 : 57, row, kCapacity);
    // A name without its zone would be read as the zone (settings/
    // network_list.h).
    if (zone.empty() && !name.empty()) {
      RefuseSettings(ctx, kNotSaved, kNetworkListFile,
                     "network " + std::to_string(k + 1) + " has a name but no zone");
    }
    // Both fields of an entry are always asked; an entry missing either
    // one is the last.
    if (zone.empty() || name.empty()) break;
  }
  FinishSettingsFile(ctx, kNetworkListFile, EncodeNetworkListFile(fields));
}

}  // namespace vestran
