/*
 * Words the sysop's line for a failed run, mostly by asking the file system for a Diagnosis of the
 * DOS name and then adding or replacing the cause with what the run context knows.
 * LineAfterRunError goes through EmptyFieldOf instead and leaves the look at the file system to
 * RunErrorLine. The functions return the finished line, except AddNote, which stores one in the
 * context for the end of the run.
 */
#include "core/failure_lines.h"

#include <optional>
#include <vector>

#include "bbsdata/last_caller_file.h"
#include "bbsdata/user_file.h"
#include "console/exit_signals.h"
#include "dosnames/diagnosis.h"
#include "dosnames/dos_path.h"
#include "filesystem/error_lines.h"
#include "system/cp437.h"

namespace vestran {
namespace {

constexpr char kProgram[] = "vestran";
constexpr char kConfigFile[] = "Renegade.dat";

// The field of Renegade.dat that `dos_name` was built from when it is
// empty, or nothing.  Only the names the run builds from the fields count:
// a name of the working directory (Vestran.Dat) has no directory part
// either.
std::string EmptyFieldOf(RunContext& ctx, const std::string& dos_name) {
  // Built anew on each call, because the paths and the base name come from the current context.
  const struct {
    const char* field;
    std::string path;
    std::vector<std::string> names;
  } kFields[] = {
      {"DataPath", ctx.config.DataPath(), {"History.Dat", kUserFileName, kLastCallerFileName}},
      {"TextPath", ctx.config.TextPath(), {ctx.base_name + ".ASC"}},
      {"LogsPath", ctx.config.LogsPath(), {"Sysop.log"}},
  };
  for (const auto& field : kFields) {
    // A field that is set cannot be the cause. With DataPath empty, "History.Dat" gives
    // "DataPath"; with DataPath set, the same name gives nothing.
    if (!field.path.empty()) continue;
    for (const std::string& name : field.names) {
      if (EqualsIgnoringAsciiCase(name, dos_name)) return field.field;
    }
  }
  return "";
}

}  // namespace

std::string LineAfterRunError(RunContext& ctx, const RunError& error) {
  std::string known_cause;
  // An error whose place names no file operation leaves known_cause empty.
  if (std::optional<FailedOperation> operation = FailedOperationOf(error.where())) {
    const std::string field = EmptyFieldOf(ctx, operation->dos_name);
    if (!field.empty()) known_cause = field + " in " + kConfigFile + " is empty";
  }
  return RunErrorLine(kProgram, error, ctx.fs(), known_cause);
}

std::string LineAfterUnreadableFile(RunContext& ctx, const std::string& dos_name,
                                    const std::string& hint_when_missing) {
  Diagnosis diagnosis = ctx.fs().Diagnose(dos_name, FileNeed::kRead, 0);
  // The hint to make the file is given only when it is absent, not when it exists and cannot be
  // read.
  if (diagnosis.file_missing && !hint_when_missing.empty()) {
    diagnosis.cause += "; " + hint_when_missing;
  }
  // The box names the DOS program's files; the manual is this one's.
  return DiagnosticLine(kProgram, "cannot read " + Cp437ToUtf8(dos_name), diagnosis.linux_path,
                        diagnosis.cause + "; see man vestran");
}

std::string LineAfterMissingConfig(RunContext& ctx) {
  const std::string& directory = ctx.bbs_directory;
  const std::string name = directory + kConfigFile;
  Diagnosis diagnosis = ctx.fs().Diagnose(name, FileNeed::kRead, 0);
  // An empty directory counts as closed: a backslash added to it would point at the root of the
  // drive. "C:\RG" is not closed and yields the name "C:\RGRenegade.dat", so "C:\RG\Renegade.dat"
  // is tried next.
  const bool closed = directory.empty() || directory.back() == '\\' || directory.back() == '/';
  if (!closed && ctx.fs().CanOpenForReading(directory + "\\" + kConfigFile)) {
    // Only the cause changes; the line still shows the path that was really tried.
    diagnosis.cause = "BBSDIR has no closing backslash: give " + Cp437ToUtf8(directory) + "\\";
  }
  return DiagnosticLine(kProgram, "cannot read " + Cp437ToUtf8(name), diagnosis.linux_path,
                        diagnosis.cause);
}

std::string LineAfterNoCommandLine(RunContext& ctx) {
  return DiagnosticLine(kProgram, "no command line", WorkingDirectoryOf(ctx.fs()),
                        "usage: vestran SWITCH... BASENAME BBSDIR; see man vestran");
}

void AddNote(RunContext& ctx, std::string utf8_line) {
  ctx.notes.push_back(std::move(utf8_line));
  // Passed on after every addition, so that a signal arriving later also writes the newest line.
  SetLinesForSignalEnd(ctx.notes);
}

}  // namespace vestran
