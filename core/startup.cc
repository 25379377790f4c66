/*
 * Takes one run from the argument list to the exit status. RunVestran holds the RunContext that
 * the steps share and calls Run, which splits the arguments, checks for the needed files, loads
 * the configuration and dispatches the jobs between the log's start and completion lines. Early
 * ends arrive as exceptions and become the status in RunVestran. LoadConfiguration has to come
 * before any SysopLog write, because it supplies the log's path and date.
 */
#include "core/startup.h"

#include "console/screen_dump.h"
#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/sysop_log.h"
#include "platform/error.h"

namespace vestran {
namespace {

constexpr char kTemplateFile[] = "Vestran.tpl";

void LoadConfiguration(RunContext& ctx, const std::string& directory) {
  // The history file lies under the data path of the configuration, and the percentage comes from
  // that history, so this order is fixed.
  ctx.config = ReadConfigRecord(ctx.fs(), directory);
  ctx.latest_history = LoadLatestHistory(ctx.fs(), ctx.config.DataPath());
  ctx.activity_percent = ActivityPercent(ctx.latest_history.active_minutes);
}

// Too few arguments: the sysop gets told, in the log of the BBS whose
// Renegade.dat stands in the current directory if there is one.
[[noreturn]] void NoCommandLine(RunContext& ctx) {
  ctx.console().ClearScreen();
  if (!ctx.fs().CanOpenForReading("Renegade.dat")) {
    ShowErrorBox(ctx.console(), boxes::kMissingRenegadeDatNoArgs);
  }
  LoadConfiguration(ctx, "");
  SysopLog(ctx).WriteErrorEntry({">> Error << - No command line specified"});
  ShowErrorBox(ctx.console(), boxes::kNoCommandLine);
}

void Run(const std::vector<std::string>& args, RunContext& ctx,
         const std::array<JobEntry, 9>& jobs) {
  // SplitCommandLine reads args[n - 2], an unsigned index that would wrap around for fewer than
  // two arguments, so short lists must end here.
  if (args.size() < 3) NoCommandLine(ctx);
  SplitCommandLine(args, ctx);
  Console& console = ctx.console();
  console.ClearScreen();
  if (!ctx.fs().CanOpenForReading(ctx.bbs_directory + "Renegade.dat")) {
    ShowErrorBox(console, boxes::kMissingRenegadeDat);
  }
  if (!ctx.fs().CanOpenForReading(kTemplateFile)) {
    console.ShowScreen(StatusScreen());
    LoadConfiguration(ctx, ctx.bbs_directory);
    SysopLog(ctx).WriteErrorEntry({">> Error << - Vestran.tpl not found"});
    ShowErrorBox(console, boxes::kMissingTemplate);
  }
  console.ShowScreen(StatusScreen());
  LoadConfiguration(ctx, ctx.bbs_directory);
  SysopLog(ctx).WriteStartLine();
  TruncateBulletinFile(ctx);

  Dispatch(ctx, jobs);

  SysopLog(ctx).WriteCompletionLine();
  console.PlaceCursor(1, 23);
  console.Write(" ");
}

}  // namespace

void SplitCommandLine(const std::vector<std::string>& args, RunContext& ctx) {
  const size_t n = args.size();
  for (size_t k = 0; k < ctx.option_slots.size(); ++k) {
    ctx.option_slots[k] = k < n ? args[k] : std::string();
    // Slots hold at most 255 characters, like every text of the tool.
    if (ctx.option_slots[k].size() > 255) ctx.option_slots[k].resize(255);
  }
  // Three arguments give args[1] and args[2]; eleven give args[9] and args[10], and longer lists
  // stay with those two. Both values come from args, so the 255-character cut does not touch them.
  if (n <= 11) {
    ctx.base_name = args[n - 2];
    ctx.bbs_directory = args[n - 1];
  } else {
    ctx.base_name = args[9];
    ctx.bbs_directory = args[10];
  }
}

void WriteScreenDump(Platform& platform) {
  WriteScreenDump(platform.env, platform.fs, platform.console);
}

int RunVestran(const std::vector<std::string>& args, Platform& platform,
               const std::array<JobEntry, 9>& jobs) {
  RunContext ctx(platform);
  int status = 0;
  std::string report;
  try {
    Run(args, ctx, jobs);
  } catch (const ProgramExit& e) {
    status = e.status();
  } catch (const RunError& e) {
    status = e.code();
    report = e.Report();
  }
  // The report waits until the console has finished; the dump follows on success and after either
  // caught exception.
  platform.console.Finish();
  if (!report.empty()) platform.console.ReportLine(report);
  WriteScreenDump(platform);
  return status;
}

}  // namespace vestran
