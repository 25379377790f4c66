// Earlier nights of the backup's archives and of Users.Bak, kept under
// names a DOS program can open: KORVDATA.Z01 is last night's KORVDATA.ZAR,
// KORVDATA.Z02 the night's before, and so on up to the number of nights
// VESTRAN_KEEP_NIGHTS asks for (USERS.B01... for Users.Bak).  A night is a
// BBS day, the date of the latest history record: the first run of a new
// day moves every kept night up one and keeps the file as it was before
// tonight's takes its place; later runs of the same day only replace
// tonight's.
//
// The keeping takes two steps around the write of tonight's file.  Before
// it, the older file gets a second name, KORVDATA.Z00 (a hard link, so no
// byte is copied and a file that does not change tonight stays one file
// under both names; a rename where the file system has no hard links, or
// where a program that COMSPEC names will write the file in place), and
// NIGHTS.DAT beside it records the day.  After it, the kept nights move up
// one and KORVDATA.Z00 becomes KORVDATA.Z01.  Every step is one link,
// rename or removal, so a kill at any point leaves whole files under every
// name, older nights under higher numbers and at most one night under two
// names; the next run finishes what a killed one left (a KORVDATA.Z00
// found at the start) and closes any gap in the numbers.
#ifndef VESTRAN_JOBS_NIGHT_KEEPING_H_
#define VESTRAN_JOBS_NIGHT_KEEPING_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "filesystem/night_folder.h"

namespace vestran {

inline constexpr char kKeepNightsVariable[] = "VESTRAN_KEEP_NIGHTS";
// Beside the kept files: the BBS day of each one's last keeping.
inline constexpr char kNightsFile[] = "NIGHTS.DAT";
inline constexpr int kMostNights = 99;

struct NightsSetting {
  int nights = 0;  // 0: nothing is kept
  // A line for the sysop about a value that cannot be used; empty if none.
  std::string warning;
};

// The value of VESTRAN_KEEP_NIGHTS: unset, empty or 0 keep nothing; 1 to 99
// (decimal digits, leading zeros too) that many nights; anything else keeps
// nothing and says so.
NightsSetting NightsToKeep(const std::optional<std::string>& value);

// The name night `night` of `dos_name` is kept under: the DOS name's last
// part in capitals, its extension's first letter and the night in two
// digits ("KORVDATA.ZAR", 1: "KORVDATA.Z01"; "Users.Bak", 2: "USERS.B02").
std::string KeptNightName(const std::string& dos_name, int night);

// What each of the names of `dos_name`'s nights holds in `folder`, nights
// 0 to kMostNights.
std::vector<FolderEntry> LookAtKeptNights(NightFolder& folder, const std::string& dos_name);

// The keeping of one file's nights, in its folder.
class NightKeeper {
 public:
  enum class Way {
    // Tonight's file is written beside the older one and renamed over it;
    // without hard links the older one is renamed to its kept name first.
    kLink,
    // The same, but without hard links the older one is renamed to its kept
    // name only just before tonight's takes its place (KeepBeforeReplacing,
    // which the archiver runs then): until then the archiver reads it.
    kLinkOrLater,
    kRename,  // tonight's file is written in place by another program
  };
  // A kept name that could not be used, or a step that failed: the sysop's
  // line, and the run ends with 73.
  struct Problem {
    std::string what;  // "KORVDATA.Z01 not kept"
    std::string path;  // the Linux path of the name
    std::string cause;
  };

  // `dos_name` is the file's DOS name ("KORVDATA.ZAR"), which the kept
  // names and NIGHTS.DAT's line go by; `day` the BBS day.
  NightKeeper(NightFolder& folder, const std::string& dos_name, int nights, std::string day);

  // Before tonight's file is written.
  void Begin(Way way);
  // For kLinkOrLater on a file system without hard links: Begin left the
  // older file in place, to be renamed by KeepBeforeReplacing.
  bool deferred() const { return deferred_; }
  // Renames the older file to night 0's name and records the day; nothing
  // unless deferred().  Never throws.
  void KeepBeforeReplacing();
  // After it was written, or failed to be: the older file becomes night 1.
  // `older_damaged`: it was found damaged and kept apart by the archiver,
  // so it is no night, and the kept nights stay as they are.
  void Finish(bool older_damaged = false);

  // What was kept and removed, for the backup's report: lines without
  // their line ends.
  const std::vector<std::string>& report() const { return report_; }
  const std::vector<Problem>& problems() const { return problems_; }

 private:
  std::string Name(int night) const { return KeptNightName(dos_name_, night); }
  bool LookAll();
  void Complete(bool repair);
  bool Step(int err, const std::string& name, const char* doing);
  void RemoveBeyond(int highest);
  // Writes NIGHTS.DAT, as it was read (`nights_file`), with today's day
  // for this file.
  void RecordDay(const std::optional<std::string>& nights_file);

  NightFolder& folder_;
  const std::string dos_name_;
  const std::string key_;  // the file's line in NIGHTS.DAT: its last part in capitals
  const int nights_;
  const std::string day_;
  std::vector<FolderEntry> kept_;  // by night, 0 to kMostNights
  std::string older_day_;          // the day NIGHTS.DAT held for the file
  bool pending_ = false;           // night 0 was made by Begin
  bool left_by_stopped_run_ = false;
  bool deferred_ = false;
  bool stopped_ = false;
  std::vector<std::string> report_;
  std::vector<Problem> problems_;
};

// The run's setting, read once: its warning goes to the run's notes the
// first time.
int NightsToKeep(RunContext& ctx);

// The keeping of `dos_name` for the jobs: nothing when no nights are kept
// or the name leads to no folder.  Begin and Finish as NightKeeper's; the
// report lines go to `report` (appended as the backup's report is), the
// problems to the run's notes and status.
class KeptNights {
 public:
  KeptNights(RunContext& ctx, const std::string& dos_name);
  void Begin(NightKeeper::Way way);
  // NightKeeper's, when the older file is to be kept just before tonight's
  // replaces it.
  bool deferred() const { return keeper_ && keeper_->deferred(); }
  void KeepBeforeReplacing() {
    if (keeper_) keeper_->KeepBeforeReplacing();
  }
  void Finish(bool older_damaged, const std::string& report);

 private:
  RunContext& ctx_;
  const std::string dos_name_;
  std::unique_ptr<NightFolder> folder_;
  std::unique_ptr<NightKeeper> keeper_;
};

}  // namespace vestran

#endif  // VESTRAN_JOBS_NIGHT_KEEPING_H_
