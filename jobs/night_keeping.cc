/*
 * Keeps earlier copies of a file as numbered nights beside it: night 1 is the youngest, and night
 * 0 holds the older file while the new one is written. KeptNights reads the setting, opens the
 * folder and passes Begin and Finish on to a NightKeeper. Begin puts the older file at night 0 and
 * records the day in NIGHTS.DAT; Finish then moves the nights up by one. Where Begin deferred,
 * KeepBeforeReplacing has to come before the new file takes the name. A failed step sets stopped_,
 * which ends the keeping, while problems and report lines gather until KeptNights::Finish passes
 * them on.
 */
#include "jobs/night_keeping.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/failure_lines.h"
#include "dosnames/dos_path.h"
#include "jobs/command_interpreter.h"
#include "system/error.h"

namespace vestran {
namespace {

// The last part of a DOS name.
std::string LastPart(const std::string& dos_name) {
  return dos_name.substr(DosDirectoryOf(dos_name).size());
}

// A day as NIGHTS.DAT holds it: printable bytes only, so that a damaged
// history record cannot break the file's lines.
std::string DayText(const std::string& day) {
  std::string text;
  for (char c : day) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte > 0x20 && byte < 0x7F ? c : '?';
  }
  // An empty day becomes "-", so day_ is never empty and cannot equal the "" that Begin takes for
  // a file without a line.
  return text.empty() ? "-" : text;
}

// NIGHTS.DAT: one line "NAME DAY" for each file kept, CR LF or LF ended.
std::vector<std::pair<std::string, std::string>> NightsLines(const std::string& nights_file) {
  std::vector<std::pair<std::string, std::string>> lines;
  size_t start = 0;
  while (start < nights_file.size()) {
    size_t end = nights_file.find('\n', start);
    if (end == std::string::npos) end = nights_file.size();
    std::string line = nights_file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t blank = line.find(' ');
    // A line without a blank is skipped, and as WithDay builds the file anew from these pairs, the
    // next write drops it.
    if (blank != std::string::npos)
      lines.emplace_back(line.substr(0, blank), line.substr(blank + 1));
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> DayOf(const std::string& nights_file, const std::string& name) {
  for (const auto& [kept, day] : NightsLines(nights_file)) {
    if (kept == name) return day;
  }
  return std::nullopt;
}

// NIGHTS.DAT with `name`'s day set to `day`, the other files' as they were.
std::string WithDay(const std::string& nights_file, const std::string& name,
                    const std::string& day) {
  std::string out;
  for (const auto& [kept, kept_day] : NightsLines(nights_file)) {
    // Each older line of `name` goes, duplicates too, so that exactly one is left, at the end.
    if (kept != name) out += kept + " " + kept_day + "\r\n";
  }
  return out + name + " " + day + "\r\n";
}

// The errors that mean a hard link cannot be had for this file here. Only these let Begin rename
// instead or defer; any other error is a failed step.
bool NoHardLinks(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == EXDEV || err == EMLINK || err == ENOSYS;
}

std::string Nights(int n) { return std::to_string(n) + (n == 1 ? " night" : " nights"); }

}  // namespace

NightsSetting NightsToKeep(const std::optional<std::string>& value) {
  NightsSetting setting;
  if (!value || value->empty()) return setting;
  int number = 0;
  bool fine = true;
  for (char c : *value) {
    if (c < '0' || c > '9') {
      fine = false;
      break;
    }
    number = number * 10 + (c - '0');
    // Checked after each digit, so a long row of digits ends here before `number` can overflow.
    // Leading zeros do no harm: "007" gives 7.
    if (number > kMostNights) {
      fine = false;
      break;
    }
  }
  if (fine) {
    setting.nights = number;
    return setting;
  }
  setting.warning = ShownSetting(kKeepNightsVariable, *value) +
                    ": not a number of nights from 0 to " + std::to_string(kMostNights) +
                    "; no earlier night kept";
  return setting;
}

// The index is the night's number, night 0 included, hence one entry more than kMostNights.
std::vector<FolderEntry> LookAtKeptNights(NightFolder& folder, const std::string& dos_name) {
  std::vector<FolderEntry> kept(kMostNights + 1);
  for (int night = 0; night <= kMostNights; ++night) {
    kept[night] = folder.Look(KeptNightName(dos_name, night));
  }
  return kept;
}

std::string KeptNightName(const std::string& dos_name, int night) {
  const std::string last = AsciiUpper(LastPart(dos_name));
  const size_t dot = last.rfind('.');
  const std::string stem = dot == std::string::npos ? last : last.substr(0, dot);
  const char letter = dot == std::string::npos || dot + 1 == last.size() ? 'N' : last[dot + 1];
  const char digits[] = {static_cast<char>('0' + night / 10), static_cast<char>('0' + night % 10),
                         '\0'};
  return stem + "." + letter + digits;
}

// `nights` must be from 1 to kMostNights: Complete moves files up to that number, an index into
// kept_, and with 0 its RemoveBeyond(nights_ - 1) would take night 0 as well.
NightKeeper::NightKeeper(NightFolder& folder, const std::string& dos_name, int nights,
                         std::string day)
    : folder_(folder),
      dos_name_(dos_name),
      key_(AsciiUpper(LastPart(dos_name))),
      nights_(nights),
      day_(DayText(day)) {}

// Looks through all nights even after one is found blocked, so that each gets its own problem
// line.
bool NightKeeper::LookAll() {
  kept_ = LookAtKeptNights(folder_, dos_name_);
  for (int night = 0; night <= kMostNights; ++night) {
    if (kept_[night].kind == FolderEntry::kOther) {
      // Not ours to move or remove: whoever put it there may want it, or
      // may want it moved over a kept night.
      problems_.push_back({Name(night) + " not kept", folder_.PathOf(Name(night)),
                           kept_[night].what + " stands in its place; " + LastPart(dos_name_) +
                               " written without keeping its nights"});
      stopped_ = true;
    }
  }
  return !stopped_;
}

// `err` is an errno value, 0 for success. A failure is noted under `name` and sets stopped_, so
// callers return at once and leave the remaining files where they are.
bool NightKeeper::Step(int err, const std::string& name, const char* doing) {
  if (err == 0) return true;
  problems_.push_back(
      {name + " not kept", folder_.PathOf(name), std::string(doing) + ": " + std::strerror(err)});
  stopped_ = true;
  return false;
}

void NightKeeper::RemoveBeyond(int highest) {
  for (int night = kMostNights; night > highest; --night) {
    if (kept_[night].kind != FolderEntry::kFile) continue;
    if (!Step(folder_.Remove(Name(night)), Name(night), "could not be removed")) return;
    // kept_ has to follow each change in the folder, because later steps decide by it without
    // looking again.
    kept_[night] = FolderEntry{};
    report_.push_back("  Removed: " + Name(night) + ", beyond the " + Nights(nights_) + " kept");
  }
}

void NightKeeper::RecordDay(const std::optional<std::string>& nights_file) {
  Step(folder_.ReplaceSmallFile(kNightsFile, WithDay(nights_file.value_or(""), key_, day_)),
       kNightsFile, "could not be written");
}

void NightKeeper::Begin(Way way) {
  if (!LookAll()) return;
  const std::string& file = folder_.file_name();
  const std::optional<std::string> nights_file = folder_.ReadSmallFile(kNightsFile);
  older_day_ = nights_file ? DayOf(*nights_file, key_).value_or("") : "";
  if (kept_[0].kind == FolderEntry::kFile) {
    // Night 0 at the start is the older file of a run that was stopped
    // before its nights moved up.  While it is still the file itself, that
    // run never wrote its own: it is tonight's older file, kept as it would
    // be now.  Otherwise the nights move up now.
    if (kept_[0].SameFileAs(folder_.Look(file))) {
      // The day already on record tells that the stopped run got as far as RecordDay; Finish then
      // words its report line accordingly.
      pending_ = true;
      left_by_stopped_run_ = older_day_ == day_;
      RemoveBeyond(nights_);
      if (!stopped_ && older_day_ != day_) RecordDay(nights_file);
      return;
    }
    Complete(/*repair=*/true);
    if (stopped_) return;
  }
  RemoveBeyond(nights_);
  // One night is kept for each day: a second run with the same day on record leaves the kept
  // nights alone, and the file it replaces is not kept.
  if (stopped_ || older_day_ == day_) return;
  if (folder_.Look(file).kind == FolderEntry::kFile) {
    int err = way == Way::kRename ? folder_.Rename(file, Name(0)) : folder_.Link(file, Name(0));
    // Nothing has been moved and no day recorded yet; KeepBeforeReplacing does both later, so the
    // file keeps its name until then.
    if (way == Way::kLinkOrLater && NoHardLinks(err)) {
      deferred_ = true;
      return;
    }
    if (way == Way::kLink && NoHardLinks(err)) err = folder_.Rename(file, Name(0));
    if (!Step(err, Name(0), "could not be made")) return;
    kept_[0] = folder_.Look(Name(0));
    pending_ = true;
  }
  // Recorded only after night 0 is made. In the other order, a run stopped in between would leave
  // today's day on record, and the next run would return above without keeping the file.
  RecordDay(nights_file);
}

// Does nothing unless Begin deferred. The rename takes the file's own name away, so the new file
// has to be put in place after it.
void NightKeeper::KeepBeforeReplacing() {
  if (!deferred_ || stopped_) return;
  deferred_ = false;
  if (!Step(folder_.Rename(folder_.file_name(), Name(0)), Name(0), "could not be made")) return;
  kept_[0] = folder_.Look(Name(0));
  pending_ = true;
  // Read anew: another file's keeping may have written it since Begin.
  RecordDay(folder_.ReadSmallFile(kNightsFile));
}

// Acts only when a night 0 is waiting, and once: pending_ is cleared first. With a damaged older
// file, night 0 is removed and the other nights keep their numbers.
void NightKeeper::Finish(bool older_damaged) {
  if (!pending_ || stopped_) return;
  pending_ = false;
  if (older_damaged) {
    // The archiver kept the damaged file apart; it is no night.
    if (Step(folder_.Remove(Name(0)), Name(0), "could not be removed")) {
      report_.push_back("  Not kept: " + LastPart(dos_name_) + " of " + older_day_ +
                        ", which was damaged");
    }
    return;
  }
  Complete(/*repair=*/left_by_stopped_run_);
}

void NightKeeper::Complete(bool repair) {
  // The kept nights close up, in their order, wherever a number is missing.
  int count = 0;
  // Going upwards, each target is already free. Nights 1, 3 and 4 become 1, 2 and 3, with count 3.
  for (int night = 1; night <= kMostNights; ++night) {
    if (kept_[night].kind != FolderEntry::kFile) continue;
    ++count;
    if (night == count) continue;
    if (!Step(folder_.Rename(Name(night), Name(count)), Name(count), "could not be made")) return;
    kept_[count] = kept_[night];
    kept_[night] = FolderEntry{};
  }
  // Room for night 0 as night 1.
  RemoveBeyond(nights_ - 1);
  if (stopped_) return;
  // From the highest down, so that no rename lands on a night still in use. With nights_ 3 and
  // nights 1 to 3 present, night 3 has just been removed; now 2 becomes 3, then 1 becomes 2.
  for (int night = std::min(count, nights_ - 1); night >= 1; --night) {
    if (!Step(folder_.Rename(Name(night), Name(night + 1)), Name(night + 1), "could not be made")) {
      return;
    }
    kept_[night + 1] = kept_[night];
    kept_[night] = FolderEntry{};
  }
  // Night 0 moves last: if the run stops earlier, it is still there for the next Begin to find,
  // and a gap among the others is closed up by the loop above.
  if (!Step(folder_.Rename(Name(0), Name(1)), Name(1), "could not be made")) return;
  kept_[1] = kept_[0];
  kept_[0] = FolderEntry{};
  const std::string of = repair
                             ? " left by a run that was stopped"
                             : (older_day_.empty() ? " of the night before" : " of " + older_day_);
  report_.push_back("  Kept: " + LastPart(dos_name_) + of + " as " + Name(1));
}

int NightsToKeep(RunContext& ctx) {
  // The setting is read once for each context and then held there, so a bad value is noted once
  // however many files are kept.
  if (!ctx.nights_to_keep) {
    const NightsSetting setting = NightsToKeep(ctx.platform.env.Get(kKeepNightsVariable));
    if (!setting.warning.empty()) AddNote(ctx, "vestran: " + EscapeControlBytes(setting.warning));
    ctx.nights_to_keep = setting.nights;
  }
  return *ctx.nights_to_keep;
}

// With 0 nights, or when no folder is opened, keeper_ stays null and Begin and Finish do nothing;
// nights kept earlier are then not removed either.
KeptNights::KeptNights(RunContext& ctx, const std::string& dos_name)
    : ctx_(ctx), dos_name_(dos_name) {
  const int nights = NightsToKeep(ctx);
  if (nights == 0) return;
  folder_ = ctx.fs().OpenNightFolder(dos_name);
  if (folder_) {
    keeper_ = std::make_unique<NightKeeper>(*folder_, dos_name, nights, ctx.latest_history.date);
  }
}

void KeptNights::Begin(NightKeeper::Way way) {
  if (keeper_) keeper_->Begin(way);
}

void KeptNights::Finish(bool older_damaged, const std::string& report) {
  if (!keeper_) return;
  keeper_->Finish(older_damaged);
  // Problems are noted before the report is appended, so they stand in the context whatever comes
  // of the append. A status set by an earlier failure stays.
  for (const NightKeeper::Problem& problem : keeper_->problems()) {
    AddNote(ctx_, DiagnosticLine("vestran", problem.what, EscapeControlBytes(problem.path),
                                 problem.cause));
    if (ctx_.first_failure_status == 0) ctx_.first_failure_status = kExitCantCreate;
  }
  if (keeper_->report().empty()) return;
  std::string text;
  for (const std::string& line : keeper_->report()) text += line + "\r\n";
  AppendReport(ctx_, report, text, "report of the nights of " + EscapeControlBytes(dos_name_));
}

}  // namespace vestran
