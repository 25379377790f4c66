#include "bulletins/front_door.h"

#include <array>
#include <memory>

#include "bbsdata/front_door_records.h"
#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/failure_lines.h"
#include "core/sysop_log.h"
#include "platform/cp437.h"
#include "platform/file_io.h"

namespace vestran {
namespace {

// The check names the list "Fdnet.dat", the read "FdNet.dat" and the setup
// program "FDNET.dAT": names are matched without regard to case.
constexpr char kNetworkListCheckName[] = "Fdnet.dat";
constexpr char kNetworkListReadName[] = "FdNet.dat";
constexpr char kColourFile[] = "Color.Dat";
constexpr int kColourCount = 12;

struct Direction {
  const char* file;     // after FrontDoorPath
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
                             const Direction& direction) {
  std::string name = list.front_door_path + direction.file;
  if (!ctx.fs().CanOpenForReading(name)) {
    bulletin.WriteLine(direction.no_mail);
    return;
  }
  std::unique_ptr<File> file = ctx.fs().Open(name, OpenMode::kRead);
  std::array<uint8_t, MailHistoryRecord::kSize> bytes;
  ReadLastRecord(*file, bytes.size(), bytes.data());
  MailHistoryRecord latest = MailHistoryRecord::Decode(bytes.data());
  LoadColourSet(ctx, kColourFile, kColourCount);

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

MailerStatsRecord ReadMailerStats(RunContext& ctx, const NetworkList& list) {
  std::unique_ptr<File> file =
      ctx.fs().Open(list.front_door_path + "\\Lastcall.FD", OpenMode::kRead);
  // Record 6 read at its place gives what reading records 0 to 6 in turn
  // gives, the read error of a file of fewer than seven records included.
  std::array<uint8_t, MailerStatsRecord::kSize> bytes;
  ReadRecord(*file, MailerStatsRecord::kRecordUsed, bytes.size(), bytes.data());
  file->Close();
  return MailerStatsRecord::Decode(bytes.data());
}

}  // namespace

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
  if (!ctx.fs().CanOpenForReading(kNetworkListCheckName)) {
    LogErrorEntryWithFreshDate(
        ctx, {">> Error << - FDset.dat not found", "Run Setup.exe to correct this error."});
    ShowErrorBox(console, boxes::kFrontDoorSettings,
                 LineAfterUnreadableFile(ctx, kNetworkListCheckName, kRunSetupHint));
  }
  const std::string block(1, cp437::kBlock);
  bulletin.Header("|10 " + block + " |15 Last Inbound/Outbound Mail Calls for : ");
  NetworkList list = ReadNetworkList(ctx.fs(), kNetworkListReadName);

  WriteTransactionSection(
      ctx, bulletin, list,
      {"\\Outbound.his", "Outbound from      : ", true, block + " No OutBound Mail"});
  // The pause code in the middle of the bulletin is the BBS's own layout.
  WriteTransactionSection(
      ctx, bulletin, list,
      {"\\inbound.his", "Inbound from       : ", false, "|15" + block + " No InBound Mail%PA"});
  MarkJobDone(console, kRowFrontDoor);
  bulletin.RuleLine();

  MailerStatsRecord stats = ReadMailerStats(ctx, list);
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
