// The last few callers bulletin ("-L").
//
// Its body is the sysop's template, Vestran.TPL, copied byte for byte with
// two-byte codes replaced by the fields of one of eight callers:
//
//   @C  caller number, padded to 4   colour slots 1-3
//   @N  name, padded to 20           colour slots 4-6 ("|02|10|10" when the
//                                    caller is highlighted)
//   @L  location, padded to 20       colour slots 7-9
//   @B  speed, padded to 5           colour slots 10-12; then moves on to
//                                    the next caller
//   @T  time of call + three blanks  colour slots 13-15
//
// "@" and any other byte writes nothing.  The callers are the eight newest
// calls of Laston.dat, the oldest of them first: records 7 down to 0 where
// the BBS puts the newest call first, the last eight records where it
// appends each call (leaving out the callers who chose to be unseen, as the
// BBS's own list leaves them out).  A call the file lacks shows as
// "Unknown" from "Somewhere" at "Slow" speed, "Never!".  Codes after @B already show the
// next caller, so in a line "@C @N @L @B @T" the time is the next caller's.
// Once @B has moved on past the eighth caller there is no caller left: every
// code after that writes nothing, as an unknown code does (the last time
// field of such a template stays empty rather than show an invented call).
//
// The colours come from Color.dat, loaded into the shared colour set at
// every code.  The file is read once per bulletin, at its first code, and
// its lines are applied again at each later code: the colours are those a
// fresh read at every code would give, and a missing file fails at the
// first code.  A template without codes never needs the file.
#include "bulletins/last_callers.h"

#include <optional>

#include "bbsdata/last_caller_file.h"
#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/sysop_log.h"
#include "filesystem/file_io.h"
#include "system/cp437.h"

namespace vestran {
namespace {

constexpr char kTitle[] = "|10 \xFE |15 Last few callers for : ";
constexpr size_t kSlotCount = 8;

void PadTo(std::string& text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
}

// Gives a slot the placeholder texts of a caller the file does not hold; its
// number and highlight flag stay as they were.
void MakePlaceholder(LastCallerRecord& slot) {
  slot.name = "Unknown";
  slot.location = "Somewhere";
  slot.speed = "Slow";
  slot.call_time = "Never!";
}

void PadFields(LastCallerRecord& slot) {
  PadTo(slot.name, 20);
  PadTo(slot.location, 20);
  PadTo(slot.speed, 5);
}

// Slot 8 receives the newest call, slot 1 the eighth newest.
void LoadSlots(RunContext& ctx, const LastCallersFiles& files) {
  std::vector<LastCallerRecord> records =
      ReadNewestCallers(ctx.fs(), files.callers->dos_name, ctx.bbs().last_callers, kSlotCount);
  for (size_t i = 0; i < kSlotCount; ++i) {
    LastCallerRecord& slot = ctx.last_caller_slots[i];
    size_t record = kSlotCount - 1 - i;
    if (record < records.size()) {
      slot = records[record];
    } else {
      MakePlaceholder(slot);
    }
    PadFields(slot);
  }
}

class TemplateExpander {
 public:
  TemplateExpander(RunContext& ctx, Bulletin& out, const LastCallersFiles& files)
      : ctx_(ctx), out_(out), files_(files) {}

  void Expand(File& template_file) {
    ByteReader bytes(template_file);
    uint8_t byte;
    while (bytes.Next(byte)) {
      if (byte != '@') {
        out_.Write(std::string(1, static_cast<char>(byte)));
        continue;
      }
      ReloadColours();
      WriteCode(static_cast<char>(bytes.NextOrFail()));
    }
  }

 private:
  void ReloadColours() {
    if (!colour_file_) {
      LoadColourSet(ctx_, files_.colours.dos_name, 15);
      colour_file_ = ctx_.colours;
    } else {
      ctx_.colours = *colour_file_;
    }
  }

  const std::string& Colour(int slot) const { return ctx_.colours[static_cast<size_t>(slot - 1)]; }

  void Field(const std::string& text, int first_slot) {
    out_.WriteTricolour(text, Colour(first_slot), Colour(first_slot + 1), Colour(first_slot + 2));
  }

  void WriteCode(char letter) {
    // Past the eighth caller there is no one to show.
    if (current_ == kSlotCount) return;
    const LastCallerRecord& caller = ctx_.last_caller_slots[current_];
    switch (letter) {
      case 'C':
        Field(CounterText(caller.caller_number), 1);
        break;
      case 'N':
        if (caller.highlight_flag == 1) {
          out_.WriteTricolour(caller.name, "|02", "|10", "|10");
        } else {
          Field(caller.name, 4);
        }
        break;
      case 'L':
        Field(caller.location, 7);
        break;
      case 'B':
        Field(caller.speed, 10);
        ++current_;
        break;
      case 'T':
        Field(caller.call_time + "   ", 13);
        break;
      default:
        break;
    }
  }

  RunContext& ctx_;
  Bulletin& out_;
  const LastCallersFiles& files_;
  std::optional<ColourSet> colour_file_;  // Color.dat's lines, once read
  size_t current_ = 0;                    // index of the current slot
};

}  // namespace

JobFiles LastCallersFiles::All() const {
  JobFiles files;
  AddTo(files, callers);
  files.push_back(template_file);
  files.push_back(colours);
  AddTo(files, sysop_log);
  return files;
}

LastCallersFiles LastCallersFilesOf(const JobFileSource& run) {
  LastCallersFiles files;
  if (run.config != nullptr) files.callers = LastCallerFile(*run.bbs, *run.config, 0);
  files.template_file = TextFile("Vestran.TPL", LineUse::kCopied);
  files.colours = TextFile("Color.dat", LineUse::kRead);
  files.sysop_log = SysopLogFile(run);
  return files;
}

void RunLastCallersJob(RunContext& ctx) {
  const LastCallersFiles files = LastCallersFilesOf(SourceOf(ctx));
  Bulletin bulletin(ctx);
  SysopLog(ctx).WriteLines(
      {std::string(1, cp437::kBlock) + " Last few callers Generated!",
       std::string(1, cp437::kBlock) + " FrontDoor 2.00+ Inbound/Outbound <MAIL> Imported"});
  MarkJobStarted(ctx.console(), kRowLastCallers);
  bulletin.Header(kTitle, {.clear_ends_line = false});
  LoadSlots(ctx, files);

  std::unique_ptr<File> template_file =
      ctx.fs().Open(files.template_file.dos_name, OpenMode::kRead);
  TemplateExpander(ctx, bulletin, files).Expand(*template_file);

  bulletin.Footer(/*closing_rule=*/false);
  template_file->Close();
  bulletin.Close();
  MarkJobDone(ctx.console(), kRowLastCallers);
}

}  // namespace vestran
