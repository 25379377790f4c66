#include "vestran/startup.h"

#include <new>

#include "bbsdata/user_file.h"
#include "console/exit_signals.h"
#include "console/screen_dump.h"
#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/failure_lines.h"
#include "core/sysop_log.h"
#include "dosnames/diagnosis.h"
#include "dosnames/directory_trust.h"
#include "dosnames/dos_path.h"
#include "filesystem/error_lines.h"
#include "filesystem/run_lock.h"
#include "settings/network_list.h"
#include "settings/rank_table.h"
#include "system/error.h"
#include "system/heap_overflow.h"
#include "vestran/command_line.h"

namespace vestran {
namespace {

constexpr char kTemplateFile[] = "Vestran.tpl";
constexpr char kConfigFile[] = "Renegade.dat";
constexpr char kProgram[] = "vestran";

// One run at a time on a working directory and on a BBS: two runs would mix
// their bulletins, logs, scratch files and archives.  The lock on the BBS
// is on its Renegade.dat, which every run opens; a missing one is left to
// the start-up check that reports it.  A path of either too long for the
// kernel (a deep working directory, a long drive folder) cannot be locked
// and is refused (LockForRun); Renegade.dat's is measured by its spelling
// before the file is looked for, since the kernel would not find it.
void LockRun(RunContext& ctx, const std::string& config_file) {
  RefuseLongLockPath(kProgram, kConfigFile, ctx.fs().SpelledLinuxPath(config_file));
  RunLocks* locks = ctx.platform.locks;
  if (locks == nullptr) return;
  LockForRun(*locks, ctx.fs(), kProgram, "the working directory", "", ctx.notes);
  if (ctx.fs().CanOpenForReading(config_file)) {
    LockForRun(*locks, ctx.fs(), kProgram, kConfigFile, config_file, ctx.notes);
  }
  SetLinesForSignalEnd(ctx.notes);
}

bool Requested(const RunContext& ctx, const char* upper, const char* lower) {
  for (const std::string& slot : ctx.option_slots) {
    if (slot == upper || slot == lower) return true;
  }
  return false;
}

TrustCheck DirectoryCheck(RunContext& ctx, const std::string& dos_directory) {
  return {TrustCheck::kDirectory, ctx.fs().LinuxPath(dos_directory)};
}

TrustCheck FileCheck(RunContext& ctx, const std::string& dos_name) {
  return {TrustCheck::kFile, ctx.fs().LinuxPath(dos_name)};
}

// A run as root works only where no other account can write
// (dosnames/directory_trust.h).  First the working directory and the BBS
// directory with its Renegade.dat, which every run reads; then what that
// file and the requested jobs' settings name, each settings file before
// the directories it names: the data, text and logs directories, the
// message directory of the backup, FrontDoor's directory and its
// Fdnet.dat, the directory of the ranking's user file and its
// Plevorin.Cfg.  Then the files the run writes into (those that exist):
// the sysop log, the bulletin (`whole_command_line`: a run that got its
// base name), the user file and the scratch files of the bonus, the
// ranking's user file, Users.Bak and KEB.DAT, the backup's archives and
// Back.log; and the program COMSPEC names for the two jobs that start it.
// All before anything is shown, logged or written.  The settings that name
// directories are read quietly here: a missing or broken one leaves its
// names unchecked and is reported by the step that needs it, as without
// the check.
void CheckForRoot(RunContext& ctx, const std::string& bbs_directory, bool whole_command_line) {
  DirectoryTrust* trust = ctx.platform.directories;
  if (trust == nullptr || !trust->RunsAsRoot()) return;
  RefuseRootWhereOthersCanWrite(*trust, kProgram, StartedBy::kSchedule,
                                {DirectoryCheck(ctx, ""), DirectoryCheck(ctx, bbs_directory),
                                 FileCheck(ctx, bbs_directory + kConfigFile)});
  const bool bonus = Requested(ctx, "-R", "-r");
  const bool ranking = Requested(ctx, "-M", "-m");
  const bool backup = Requested(ctx, "-BK", "-bk");
  std::vector<TrustCheck> checks;
  std::vector<TrustCheck> written;
  try {
    const ReleaseFinding found = FindRelease(ctx.fs(), bbs_directory);
    // A layout the tool does not read is refused before any of it is used.
    if (found.release != nullptr) {
      const ConfigRecord config = ReadConfigRecord(ctx.fs(), bbs_directory, found.release->config);
      checks.push_back(DirectoryCheck(ctx, config.DataPath()));
      checks.push_back(DirectoryCheck(ctx, config.TextPath()));
      checks.push_back(DirectoryCheck(ctx, config.LogsPath()));
      if (backup) checks.push_back(DirectoryCheck(ctx, config.MsgPath()));
      written.push_back(FileCheck(ctx, config.LogsPath() + "Sysop.log"));
      if (whole_command_line) {
        written.push_back(FileCheck(ctx, BulletinFileName(config, ctx.base_name)));
      }
      if (bonus) written.push_back(FileCheck(ctx, config.DataPath() + kUserFileName));
    }
  } catch (const RunError&) {
    // Start-up reads it again and shows its box or error.
  }
  if (Requested(ctx, "-F", "-f")) {
    checks.push_back(FileCheck(ctx, "FdNet.dat"));
    try {
      const NetworkList list = ReadNetworkList(ctx.fs(), "FdNet.dat");
      checks.push_back(DirectoryCheck(ctx, list.front_door_path + "\\"));
    } catch (const RunError&) {
      // The mail bulletin reads it again and reports it.
    }
  }
  if (ranking) {
    checks.push_back(FileCheck(ctx, kRankTableFileName));
    try {
      const std::string user_file = ReadRankTable(ctx.fs()).user_file_path;
      checks.push_back(DirectoryCheck(ctx, DosDirectoryOf(user_file)));
      written.push_back(FileCheck(ctx, user_file));
    } catch (const RunError&) {
      // The ranking reads it again and reports it.
    }
  }
  if (bonus) {
    for (const char* scratch : {"StoreNam.Dat", "Test.Dat"}) {
      written.push_back(FileCheck(ctx, scratch));
    }
  }
  if (ranking) {
    for (const char* copy : {"Users.Bak", "KEB.DAT"}) written.push_back(FileCheck(ctx, copy));
  }
  if (backup) {
    for (const char* name : {"KORVDATA.ZAR", "KORVLOGS.ZAR", "KORVMSGS.ZAR", "Back.log"}) {
      written.push_back(FileCheck(ctx, name));
    }
  }
  checks.insert(checks.end(), written.begin(), written.end());
  if (ranking || backup) {
    const std::optional<std::string> comspec = ctx.platform.env.Get("COMSPEC");
    if (comspec && !comspec->empty()) checks.push_back({TrustCheck::kProgram, *comspec});
  }
  RefuseRootWhereOthersCanWrite(*trust, kProgram, StartedBy::kSchedule, checks);
}

// Everything before the run touches the BBS: the locks, the checks for a
// run as root, then the clean-up of the work folder.
void StartRun(RunContext& ctx, const std::string& bbs_directory, bool whole_command_line) {
  LockRun(ctx, bbs_directory + kConfigFile);
  CheckForRoot(ctx, bbs_directory, whole_command_line);
  // What a killed run left in the work folder (Users.Bak, the archives).
  ctx.fs().RemoveLeftoverTemporaries();
}

// Tells the BBS release from `directory`'s Renegade.dat (bbsdata/
// bbs_release.h), before anything is shown, logged or written.  A layout
// the tool does not read is refused by every run: its paths and names would
// be read from the wrong places.  One the tool reads but has never seen
// rewritten is refused by the two jobs that rewrite the user file:
// rewriting a user file with another layout's offsets would scramble every
// account.  A missing file is left to the start-up check that reports it.
void FindBbsRelease(RunContext& ctx, const std::string& directory, bool rewrites_users) {
  const std::string name = directory + kConfigFile;
  if (!ctx.fs().CanOpenForReading(name)) return;
  ctx.release = FindRelease(ctx.fs(), directory);
  if (ctx.release.release == nullptr) {
    throw Refusal(kExitDataError, DiagnosticLine(kProgram, "will not read the BBS's files",
                                                 ctx.fs().LinuxPath(name), ctx.release.refusal));
  }
  if (rewrites_users && !ctx.release.rewritable) {
    throw Refusal(kExitDataError,
                  DiagnosticLine(kProgram, "will not rewrite the user file",
                                 ctx.fs().LinuxPath(name), ctx.release.not_rewritable));
  }
}

// A later release's user file whose size is no whole number of its records
// is of a layout nobody has described: the user-file jobs refuse it, as
// they refuse a Renegade.dat of no known release.  (The mid-1990s release's
// tools passed over a partial record at the end, and so does this one.)
// The names are read quietly: a file that cannot be read is reported by the
// job that needs it.
void RefuseUserFileOfAnotherLayout(RunContext& ctx) {
  if (ctx.release.release == &kMid1990sRelease) return;
  std::vector<std::string> user_files;
  if (Requested(ctx, "-R", "-r")) {
    try {
      const ConfigRecord config = ReadConfigRecord(ctx.fs(), ctx.bbs_directory, ctx.bbs().config);
      user_files.push_back(config.DataPath() + kUserFileName);
    } catch (const RunError&) {
      // Start-up reads it again and reports it.
    }
  }
  if (Requested(ctx, "-M", "-m")) {
    try {
      user_files.push_back(ReadRankTable(ctx.fs()).user_file_path);
    } catch (const RunError&) {
      // The ranking reads it again and reports it.
    }
  }
  const size_t record = ctx.bbs().user.record.size;
  for (const std::string& name : user_files) {
    uint64_t size = 0;
    try {
      std::unique_ptr<File> file = ctx.fs().Open(name, OpenMode::kRead);
      size = file->Size();
      file->Close();
    } catch (const RunError&) {
      continue;
    }
    if (size % record == 0) continue;
    throw Refusal(
        kExitDataError,
        DiagnosticLine(kProgram, "will not rewrite the user file", ctx.fs().LinuxPath(name),
                       std::to_string(size) + " bytes, not a whole number of " + ctx.bbs().name +
                           " user records of " + std::to_string(record) +
                           " bytes: a layout of another release"));
  }
}

void LoadConfiguration(RunContext& ctx, const std::string& directory) {
  ctx.config = ReadConfigRecord(ctx.fs(), directory, ctx.bbs().config);
  ctx.latest_history = LoadLatestHistory(ctx.fs(), ctx.config.DataPath(), ctx.bbs().history);
  ctx.activity_percent = ActivityPercent(ctx.latest_history.active_minutes);
}

// Too few arguments: the sysop gets told, in the log of the BBS whose
// Renegade.dat stands in the current directory if there is one.
[[noreturn]] void NoCommandLine(RunContext& ctx) {
  FindBbsRelease(ctx, "", /*rewrites_users=*/false);
  ctx.console().ClearScreen();
  if (!ctx.fs().CanOpenForReading("Renegade.dat")) {
    ShowErrorBox(ctx.console(), boxes::kMissingRenegadeDatNoArgs, LineAfterNoCommandLine(ctx));
  }
  LoadConfiguration(ctx, "");
  SysopLog(ctx).WriteErrorEntry({">> Error << - No command line specified"});
  ShowErrorBox(ctx.console(), boxes::kNoCommandLine, LineAfterNoCommandLine(ctx));
}

void Run(const std::vector<std::string>& args, RunContext& ctx,
         const std::array<JobEntry, 9>& jobs) {
  if (args.size() < 3) {
    StartRun(ctx, "", /*whole_command_line=*/false);
    NoCommandLine(ctx);
  }
  SplitCommandLine(args, ctx);
  for (std::string& line : NotASwitchLines(args, jobs)) AddNote(ctx, std::move(line));
  // A night with nothing to do is a mistyped one: decided from the command
  // line alone, before any file is looked at, and nothing is written.
  if (!AsksForAJob(ctx.option_slots, jobs)) throw Refusal(kExitUsage, NoJobLine(jobs));
  StartRun(ctx, ctx.bbs_directory, /*whole_command_line=*/true);
  FindBbsRelease(ctx, ctx.bbs_directory, RewritesUserFile(ctx));
  RefuseUserFileOfAnotherLayout(ctx);
  Console& console = ctx.console();
  console.ClearScreen();
  if (!ctx.fs().CanOpenForReading(ctx.bbs_directory + "Renegade.dat")) {
    ShowErrorBox(console, boxes::kMissingRenegadeDat, LineAfterMissingConfig(ctx));
  }
  if (!ctx.fs().CanOpenForReading(kTemplateFile)) {
    console.ShowScreen(StatusScreen());
    LoadConfiguration(ctx, ctx.bbs_directory);
    SysopLog(ctx).WriteErrorEntry({">> Error << - Vestran.tpl not found"});
    ShowErrorBox(console, boxes::kMissingTemplate, LineAfterUnreadableFile(ctx, kTemplateFile));
  }
  console.ShowScreen(StatusScreen());
  LoadConfiguration(ctx, ctx.bbs_directory);
  SysopLog(ctx).WriteStartLine();
  // Tonight's bulletin is begun here, so that a text directory that is
  // missing stops the run before any job; a run without a bulletin job
  // leaves the bulletin file as it is.
  if (WritesBulletin(ctx, jobs)) BeginBulletinFile(ctx);

  Dispatch(ctx, jobs);

  SysopLog(ctx).WriteCompletionLine();
  console.PlaceCursor(1, 23);
  console.Write(" ");
}

}  // namespace

bool RewritesUserFile(const RunContext& ctx) {
  return Requested(ctx, "-R", "-r") || Requested(ctx, "-M", "-m");
}

void SplitCommandLine(const std::vector<std::string>& args, RunContext& ctx) {
  const size_t n = args.size();
  for (size_t k = 0; k < ctx.option_slots.size(); ++k) {
    ctx.option_slots[k] = k < n ? args[k] : std::string();
    // Slots hold at most 255 characters, like every text of the tool.
    if (ctx.option_slots[k].size() > 255) ctx.option_slots[k].resize(255);
  }
  if (n <= 11) {
    ctx.base_name = args[n - 2];
    ctx.bbs_directory = args[n - 1];
  } else {
    ctx.base_name = args[9];
    ctx.bbs_directory = args[10];
  }
}

void WriteScreenDump(Platform& platform) {
  WriteScreenDump(platform.env, platform.fs, platform.console, platform.directories, kProgram);
}

int RunVestran(const std::vector<std::string>& args, Platform& platform,
               const std::array<JobEntry, 9>& jobs) {
  RunContext ctx(platform);
  int status = 0;
  std::string report;
  // Made now: when memory runs out, the end must not need more.
  std::string heap_overflow_report = HeapOverflowError().Report();
  std::string heap_overflow_line =
      DiagnosticLine(kProgram, std::string("cannot ") + kHeapOverflowWhere,
                     WorkingDirectoryOf(platform.fs), HeapOverflowCause());
  // The line for the sysop after the report or the box.
  std::string detail;
  try {
    Run(args, ctx, jobs);
  } catch (const Refusal& e) {
    // Nothing was drawn, logged or written: the lines are all there is.
    for (const std::string& note : ctx.notes) platform.console.ReportDiagnostic(note);
    platform.console.ReportDiagnostic(e.line());
    SetLinesForSignalEnd({});
    return e.status();
  } catch (const ProgramExit& e) {
    status = e.status();
    detail = e.detail();
  } catch (const RunError& e) {
    status = e.code();
    report = e.Report();
    try {
      detail = LineAfterRunError(ctx, e);
    } catch (const std::bad_alloc&) {
      // The report alone, then.
    } catch (const RunError&) {
      // Nor does a failed look stop the report.
    }
  } catch (const std::bad_alloc&) {
    status = kHeapOverflow;
    report = std::move(heap_overflow_report);
    detail = std::move(heap_overflow_line);
  }
  // Tonight's bulletin not put in place: dropped here, last night's stays.
  std::string kept;
  try {
    kept = BulletinKeptLine(ctx);
  } catch (const std::bad_alloc&) {
    // The rest of the lines, then.
  }
  ctx.bulletin_file.reset();
  platform.console.Finish();
  if (!report.empty()) platform.console.ReportLine(report);
  if (!detail.empty()) platform.console.ReportDiagnostic(detail);
  if (!kept.empty()) platform.console.ReportDiagnostic(kept);
  for (const std::string& note : ctx.notes) platform.console.ReportDiagnostic(note);
  SetLinesForSignalEnd({});
  WriteScreenDump(platform);
  // The first failure met decides, also over an error that ended the run
  // after it.
  return ctx.first_failure_status != 0 ? ctx.first_failure_status : status;
}

}  // namespace vestran
