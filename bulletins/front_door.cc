#include "bulletins/front_door.h"

#include <array>
#include <memory>

#include "bbsdata/front_door_records.h"
#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/failure_lines.h"
#include "core/sysop_log.h"
#include "filesystem/file_io.h"
#include "system/cp437.h"

namespace vestran {
namespace {

constexpr int kColourCount = 12;

struct Direction {
  const JobFile& file;  // its history file
  const char* label;    // the last transaction line
  bool rule_after;      // a rule after the transaction lines
  std::string no_mail;  // the line written when the file is absent
};

// The label in the three colour slots given (counted from 1), then the value.
std::string Labelled(const ColourSet& colours, int first_slot, const char* label,
                     const std::string& value) {
  size_t i = static_cast<size_t>(first_slot - 1);
  return Tricolour(label, colours[i], colours[i + 1], colours[i + 2]) + value;
}

// The section of one history file: its latest transaction, or the line
// saying there is none.
void WriteTransactionSection(RunContext& ctx, Bulletin& bulletin, const NetworkList& list,
                             const FrontDoorFiles& files, const Direction& direction) {
  const std::string& name = direction.file.dos_name;
  if (!ctx.fs().CanOpenForReading(name)) {
    bulletin.WriteLine(direction.no_mail);
    return;
  }
  std::unique_ptr<File> file = ctx.fs().Open(name, OpenMode::kRead);
  std::array<uint8_t, MailHistoryRecord::kSize> bytes;
  ReadLastRecord(*file, bytes.size(), bytes.data());
  MailHistoryRecord latest = MailHistoryRecord::Decode(bytes.data());
  LoadColourSet(ctx, files.colours->dos_name, kColourCount);

  const ColourSet& c = ctx.colours;
  bulletin.WriteLine(Labelled(c, 1, "Network Address    : ",
                              std::to_string(latest.zone) + ":" + std::to_string(latest.net) + "/" +
                                  std::to_string(latest.node)));
  bulletin.WriteLine(Labelled(c, 4, "System Name        : ", latest.system_name));
  bulletin.WriteLine(Labelled(c, 7, "Time of Transaction: ",
                              std::to_string(latest.hour) + ":" + std::to_string(latest.minute)));
  bulletin.WriteLine(Labelled(c, 10, direction.label, NetworkName(list, latest.zone)));
  file->Close();
  if (direction.rule_after) bulletin.RuleLine();
}

MailerStatsRecord ReadMailerStats(RunContext& ctx, const FrontDoorFiles& files) {
  std::unique_ptr<File> file = ctx.fs().Open(files.stats->dos_name, OpenMode::kRead);
  std::array<uint8_t, MailerStatsRecord::kSize> bytes;
  ReadRecord(*file, MailerStatsRecord::kRecordUsed, bytes.size(), bytes.data());
  file->Close();
  return MailerStatsRecord::Decode(bytes.data());
}

}  // namespace

JobFiles FrontDoorFiles::All() const {
  JobFiles files = {network_list.found, network_list.read};
  for (const std::optional<JobFile>* file : {&directory, &outbound, &inbound, &colours, &stats}) {
    AddTo(files, *file);
  }
  return files;
}

FrontDoorFiles FrontDoorFilesOf(const NetworkList* list) {
  // The check names the list "Fdnet.dat", the read "FdNet.dat" and the
  // setup program "FDNET.dAT": names are matched without regard to case.
  FrontDoorFiles files;
  files.network_list = SettingsFileOf("Fdnet.dat", "FdNet.dat");
  files.network_list.found.trusted = true;
  if (list == nullptr) return files;
  const std::string& path = list->front_door_path;
  files.directory = WorkDirectory(path + "\\");
  files.outbound =
      RecordFile(path + "\\Outbound.his", MailHistoryRecord::kSize, 0, WhenMissing::kNotNeeded);
  files.inbound =
      RecordFile(path + "\\inbound.his", MailHistoryRecord::kSize, 0, WhenMissing::kNotNeeded);
  files.colours = TextFile("Color.Dat", LineUse::kRead);
  // Record 6 read at its place gives what reading records 0 to 6 in turn
  // gives, the read error of a file of fewer than seven records included.
  files.stats = ReadFile(path + "\\Lastcall.FD");
  files.stats->min_size = (MailerStatsRecord::kRecordUsed + 1) * MailerStatsRecord::kSize;
  return files;
}

std::string NetworkName(const NetworkList& list, uint16_t zone) {
  for (const NetworkEntry& entry : list.entries) {
    if (static_cast<uint16_t>(entry.zone) == zone) return entry.description;
  }
  return "NETWORK NOT KNOWN";
}

void RunFrontDoorJob(RunContext& ctx) {
  Console& console = ctx.console();
  MarkJobStarted(console, kRowFrontDoor);
  Bulletin bulletin(ctx);
  // The list's names, before it is read.
  const FrontDoorFiles unread = FrontDoorFilesOf(nullptr);
  const std::string& check_name = unread.network_list.found.dos_name;
  if (!ctx.fs().CanOpenForReading(check_name)) {
    LogErrorEntryWithFreshDate(
        ctx, {">> Error << - FDset.dat not found", "Run Setup.exe to correct this error."});
    ShowErrorBox(console, boxes::kFrontDoorSettings,
                 LineAfterUnreadableFile(ctx, check_name, kRunSetupHint));
  }
  const std::string block(1, cp437::kBlock);
  bulletin.Header("|10 " + block + " |15 Last Inbound/Outbound Mail Calls for : ");
  const NetworkList list = ReadNetworkList(ctx.fs(), unread.network_list.read.dos_name);
  const FrontDoorFiles files = FrontDoorFilesOf(&list);

  WriteTransactionSection(
      ctx, bulletin, list, files,
      {*files.outbound, "Outbound from      : ", true, block + " No OutBound Mail"});
  // The pause code in the middle of the bulletin is the BBS's own layout.
  WriteTransactionSection(
      ctx, bulletin, list, files,
      {*files.inbound, "Inbound from       : ", false, "|15" + block + " No InBound Mail%PA"});
  MarkJobDone(console, kRowFrontDoor);
  bulletin.RuleLine();

  MailerStatsRecord stats = ReadMailerStats(ctx, files);
  const ColourSet& c = ctx.colours;
  bulletin.WriteLine(Labelled(c, 1, "Other Front Door Information", ""));
  bulletin.WriteLine(Labelled(
      c, 4, "Number of Outbound Mail Calls/Bytes Sent : ",
      std::to_string(stats.outbound_mail_calls) + " - " + std::to_string(stats.bytes_sent)));
  bulletin.WriteLine(Labelled(
      c, 7, "Number of Inbound Mail Calls/Bytes Rcvd  : ",
      std::to_string(stats.inbound_mail_calls) + " - " + std::to_string(stats.bytes_received)));
  bulletin.WriteLine(
      Labelled(c, 10, "Number of Human -BBS- Calls  : ", std::to_string(stats.human_calls)));
  bulletin.Footer();
  bulletin.Close();
}

}  // namespace vestran
