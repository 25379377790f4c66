/*
 * Reads the list value by value in file order, the path first and then zone and name by turns, and
 * encodes typed fields in that same order.
 */
#include "settings/network_list.h"

#include "settings/value_reader.h"

namespace vestran {

NetworkList ReadNetworkList(FileSystem& fs, const std::string& file_name) {
  ValueReader reader = ValueReader::FromFile(fs, file_name);
  NetworkList list;
  list.front_door_path = TrimTrailingBlanks(reader.ReadText(kNetworkTextCapacity));
  for (NetworkEntry& entry : list.entries) {
    // The cast keeps the 16 bits, so a zone of 65535 is stored as -1.
    entry.zone = static_cast<int16_t>(reader.ReadUnsigned16());
    entry.description = reader.ReadText(kNetworkTextCapacity);
  }
  reader.Close();
  return list;
}

std::string EncodeNetworkListFile(const NetworkListFields& fields) {
  std::string bytes = fields.front_door_path + "\r\n";
  for (int k = 0; k < kNetworkEntryCount; ++k) {
    bytes += fields.zones[static_cast<size_t>(k)] + "\r\n";
    bytes += fields.descriptions[static_cast<size_t>(k)] + "\r\n";
  }
  return bytes;
}

}  // namespace vestran
