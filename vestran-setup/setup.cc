#include "vestran-setup/setup.h"

#include <new>

#include "console/screen_dump.h"
#include "dosnames/diagnosis.h"
#include "filesystem/error_lines.h"
#include "setup/editors.h"
#include "setup/line_entry.h"
#include "setup/setup_screens.h"
#include "system/error.h"
#include "system/heap_overflow.h"

namespace vestran {
namespace {

constexpr char kProgram[] = "vestran-setup";

void RunMenu(SetupContext& ctx) {
  ctx.console.ClearScreen();
  ctx.console.ShowScreen(MenuScreen());
  // The choice is typed inside the menu box, on its blank row 15.  Only a
  // single letter, exactly, picks an editor.
  const std::string choice = ReadField(ctx.console, ctx.keyboard, 25, 15, 255);
  if (choice == "A" || choice == "a") {
    RunRankSetup(ctx);
  } else if (choice == "B" || choice == "b") {
    RunBonusSetup(ctx);
  } else if (choice == "C" || choice == "c") {
    RunNetListSetup(ctx);
  } else if (choice.empty()) {
    ctx.console.PlaceCursor(1, 24);
  }
}

void Finish(SetupContext& ctx, const std::string& report) {
  ctx.console.Finish();
  ctx.keyboard.Release();
  if (!report.empty()) ctx.console.ReportLine(report);
  WriteScreenDump(ctx.env, ctx.fs, ctx.console, ctx.directories, kProgram);
}

}  // namespace

int RunSetup(SetupContext& ctx) {
  int status = 0;
  std::string report;
  std::vector<std::string> notes;
  try {
    if (ctx.locks != nullptr) {
      LockForRun(*ctx.locks, ctx.fs, kProgram, "the working directory", "", notes);
    }
    // As root, the settings files are written only where no other account
    // could have planted a link in their place, and an existing one only
    // when no other account can write it (dosnames/directory_trust.h).
    if (ctx.directories != nullptr) {
      std::vector<TrustCheck> checks = {{TrustCheck::kDirectory, ctx.fs.LinuxPath("")}};
      for (const char* file : {kRankTableFile, kBonusSettingsFile, kNetworkListFile}) {
        checks.push_back({TrustCheck::kFile, ctx.fs.LinuxPath(file)});
      }
      RefuseRootWhereOthersCanWrite(*ctx.directories, kProgram, StartedBy::kSysop, checks);
    }
  } catch (const Refusal& e) {
    // Nothing has been drawn or asked yet.
    ctx.keyboard.Release();
    ctx.console.ReportDiagnostic(e.line());
    return e.status();
  }
  // What a killed session left beside the settings files.
  ctx.fs.RemoveLeftoverTemporaries();
  // Made now: when memory runs out, the end must not need more.
  std::string heap_overflow_report = HeapOverflowError().Report();
  std::string heap_overflow_line =
      DiagnosticLine(kProgram, std::string("cannot ") + kHeapOverflowWhere,
                     WorkingDirectoryOf(ctx.fs), HeapOverflowCause());
  try {
    RunMenu(ctx);
  } catch (const ProgramExit& e) {
    status = e.status();
  } catch (const SettingsRefused& e) {
    // The screen has said so; the line is for whoever reads the session's
    // output later.
    status = kExitDataError;
    try {
      notes.insert(notes.begin(),
                   DiagnosticLine(kProgram, e.what(), ctx.fs.LinuxPath(e.file_name()), e.reason()));
    } catch (const std::bad_alloc&) {
      // The screen's word, then.
    }
  } catch (const RunError& e) {
    status = e.code();
    report = e.Report();
    try {
      // The line for the sysop after the report.
      notes.insert(notes.begin(), RunErrorLine(kProgram, e, ctx.fs));
    } catch (const std::bad_alloc&) {
      // The report alone, then.
    }
  } catch (const std::bad_alloc&) {
    status = kHeapOverflow;
    report = std::move(heap_overflow_report);
    notes.insert(notes.begin(), std::move(heap_overflow_line));
  } catch (...) {
    // A signal, or anything unforeseen: the terminal is given back before
    // it goes on.
    Finish(ctx, report);
    throw;
  }
  Finish(ctx, report);
  for (const std::string& note : notes) ctx.console.ReportDiagnostic(note);
  return status;
}

}  // namespace vestran
