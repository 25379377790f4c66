// The FrontDoor mail bulletin ("-F"): the latest outbound and inbound mail
// transaction of the FrontDoor mailer that runs beside the BBS, with the
// network each remote address belongs to, and the mailer's counts of mail
// calls, bytes and human callers.
//
// The job reads the network list Fdnet.dat (settings/network_list.h) for
// FrontDoor's directory and the networks' names, and from that directory
// the mailer's Outbound.his, inbound.his and Lastcall.FD
// (bbsdata/front_door_records.h).  A history file that is absent gives a
// "no mail" line instead of its transaction; the colours of the labels come
// from Color.Dat, loaded only while a history file is present.
#ifndef VESTRAN_BULLETINS_FRONT_DOOR_H_
#define VESTRAN_BULLETINS_FRONT_DOOR_H_

#include <cstdint>
#include <optional>
#include <string>

#include "core/job_files.h"
#include "core/run_context.h"
#include "settings/network_list.h"

namespace vestran {

// What the FrontDoor bulletin uses (core/job_files.h): the network list,
// and once it is read the mailer's files in the directory it names.
struct FrontDoorFiles {
  // Fdnet.dat, which names FrontDoor's directory: a file that steers the
  // job.
  SettingsFile network_list;
  // In the directory the list names (none before it is read):
  std::optional<JobFile> directory;
  // The history files, each of whole records, read when they are there.
  std::optional<JobFile> outbound;
  std::optional<JobFile> inbound;
  // Color.Dat, read only while a history file is there.
  std::optional<JobFile> colours;
  std::optional<JobFile> stats;  // Lastcall.FD, up to the record that is read
  JobFiles All() const;
};
// `list` is null before the list is read.
FrontDoorFiles FrontDoorFilesOf(const NetworkList* list);

// The name of the first entry whose zone equals `zone` in 16 bits, or
// "NETWORK NOT KNOWN".  Entries the sysop left empty have the zone 0, so a
// transaction from zone 0 usually finds an empty name.
std::string NetworkName(const NetworkList& list, uint16_t zone);

void RunFrontDoorJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_FRONT_DOOR_H_
