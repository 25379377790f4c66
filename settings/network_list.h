// Fdnet.dat, the list of the networks the FrontDoor mail bulletin names,
// and FrontDoor's directory.  The setup program writes it whole; the mail
// bulletin reads it.
//
// A text file of 29 lines, each ended by CR LF:
//
//   line 1            FrontDoor's directory, without a trailing backslash
//                     (the bulletin adds "\Outbound.his" and the like)
//   lines 2, 4 .. 28  the zone of network entry 1, 2 .. 14
//   lines 3, 5 .. 29  the name of network entry 1, 2 .. 14
//
// The setup program stores the fields as typed, zones included (once it has
// checked that each is a zone), and leaves the entries the sysop did not
// fill as empty lines at the end.  The file is read value by value
// (value_reader.h): the path and the names as texts, the zones as numbers
// of 16 bits, 0 to 65535 (-1 for 65535), as FrontDoor's records hold them.
// So the empty entries read as zone 0 with an empty name, a zone line
// holding "1 FidoNet" is the zone 1, and an empty zone line before a name
// that is no number ends the run with error 106 (the number read skips the
// empty line and meets the name); the setup program refuses to write such
// an entry.  The directory loses
// the blanks at its end, which DOS ignores in a name; network names keep
// theirs.
#ifndef VESTRAN_SETTINGS_NETWORK_LIST_H_
#define VESTRAN_SETTINGS_NETWORK_LIST_H_

#include <array>
#include <cstdint>
#include <string>

#include "filesystem/file_system.h"

namespace vestran {

inline constexpr int kNetworkEntryCount = 14;
inline constexpr size_t kNetworkTextCapacity = 255;

struct NetworkEntry {
  int16_t zone = 0;  // the zone's 16 bits, compared unsigned
  std::string description;
};

struct NetworkList {
  std::string front_door_path;
  std::array<NetworkEntry, kNetworkEntryCount> entries;
};

// Reads the list from a file in the current directory.  A missing file is
// error 2, a zone that is no number or does not fit 16 bits error 106.
NetworkList ReadNetworkList(FileSystem& fs, const std::string& file_name);

// The fields as the setup program holds them: texts as typed.
struct NetworkListFields {
  std::string front_door_path;
  std::array<std::string, kNetworkEntryCount> zones;
  std::array<std::string, kNetworkEntryCount> descriptions;
};

// The 29 lines of the file, each ended by CR LF.
std::string EncodeNetworkListFile(const NetworkListFields& fields);

}  // namespace vestran

#endif  // VESTRAN_SETTINGS_NETWORK_LIST_H_
