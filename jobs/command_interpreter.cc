#include "jobs/command_interpreter.h"

#include <cstring>
#include <optional>

#include "core/failure_lines.h"
#include "system/error.h"

namespace vestran {

bool UsesComspec(RunContext& ctx) {
  const std::optional<std::string> comspec = ctx.platform.env.Get("COMSPEC");
  return comspec && !comspec->empty();
}

CommandResult RunCommand(RunContext& ctx, const std::string& line,
                         const std::function<CommandResult()>& builtin) {
  std::optional<std::string> comspec = ctx.platform.env.Get("COMSPEC");
  if (!comspec || comspec->empty()) return builtin();
  const ProcessResult result = ctx.platform.processes.Run(
      *comspec, line, [&ctx](const std::string& note) { AddNote(ctx, note); });
  if (result.succeeded()) return {};
  return {false, "COMSPEC=" + EscapeControlBytes(*comspec) + " " + DescribeFailure(result)};
}

void ReportWorkNotDone(RunContext& ctx, const std::string& what, const std::string& dos_name,
                       const std::string& cause) {
  AddNote(ctx,
          DiagnosticLine("vestran", what, EscapeControlBytes(ctx.fs().LinuxPath(dos_name)), cause));
  if (ctx.first_failure_status == 0) ctx.first_failure_status = kExitCantCreate;
}

void ReportArchiveNotWritten(RunContext& ctx, const std::string& archive,
                             const std::string& cause) {
  ReportWorkNotDone(ctx, EscapeControlBytes(archive) + " not written", archive, cause);
}

void CopyFileBuiltin(RunContext& ctx, const std::string& from, const std::string& to) {
  ctx.fs().CopyWhole(from, to);
}

void DeleteFileBuiltin(RunContext& ctx, const std::string& name) {
  try {
    if (ctx.fs().CanOpenForReading(name)) ctx.fs().Remove(name);
  } catch (const RunError&) {
  }
}

CommandResult ZipFilesBuiltin(RunContext& ctx, const std::string& archive,
                              const std::string& pattern, const std::string& report) {
  CommandResult outcome;
  std::string text = "Vestran Pkzip: " + EscapeControlBytes(archive) + " <- " +
                     EscapeControlBytes(pattern) + "\r\n";
  try {
    if (ctx.platform.archiver == nullptr) throw RunError(kFileNotFound, "find the archiver");
    ArchiveResult result = ctx.platform.archiver->AddMatching(archive, pattern);
    for (const std::string& warning : result.warnings) {
      AddNote(ctx, "vestran: " + EscapeControlBytes(warning));
    }
    // An older archive that could not be read whole was kept under another
    // name, and a fresh one written: the sysop should look at it.
    if (!result.damaged_cause.empty()) {
      outcome.older_damaged = true;
      const std::string cause = EscapeControlBytes(result.damaged_cause);
      const std::string kept_as = EscapeControlBytes(result.damaged_kept_as);
      text += "  Damaged: " + EscapeControlBytes(archive) + " could not be read whole (" + cause +
              "); kept as " + kept_as + ", a fresh archive written\r\n";
      AddNote(ctx,
              DiagnosticLine("vestran", "the older " + EscapeControlBytes(archive) + " is damaged",
                             EscapeControlBytes(ctx.fs().LinuxPath(archive)),
                             cause + "; kept as " + kept_as + ", a fresh archive written"));
    }
    size_t kept = 0;
    for (const ArchivedFile& file : result.added) {
      const char* form = file.kept ? "  Keeping: " : file.replaced ? "  Updating: " : "  Adding: ";
      text += form + EscapeControlBytes(file.name) + " (" + std::to_string(file.size) + " bytes)" +
              (file.damaged_entry ? ", replacing a damaged entry" : "") + "\r\n";
      if (file.kept) ++kept;
    }
    for (const LeftOutEntry& entry : result.left_out) {
      std::string cause = entry.cause;
      if (entry.reason == LeftOutEntry::Reason::kLinkOfAnotherOwner) {
        cause += "; only links made by you or by the directory's owner are followed";
      }
      if (entry.older_kept) cause += "; " + archive + " keeps its older copy";
      // Someone may be after a file they cannot read, or a file of the
      // night is missing from the archive: the sysop hears of it where
      // cron's mail shows it, not only in the report.
      if (entry.reason != LeftOutEntry::Reason::kNameDosCannotHold &&
          entry.reason != LeftOutEntry::Reason::kDamagedInOlderArchive) {
        AddNote(ctx, DiagnosticLine("vestran", "left out of " + EscapeControlBytes(archive),
                                    EscapeControlBytes(entry.host), EscapeControlBytes(cause)));
      }
      if (entry.removed) cause += "; removed from " + archive;
      text += "  Left out: " + EscapeControlBytes(entry.name) + ": " + EscapeControlBytes(cause) +
              "\r\n";
    }
    // The files written into the archive, and those it already held as
    // they are.
    const size_t written = result.added.size() - kept;
    text += "  " + std::to_string(written) + (written == 1 ? " file" : " files") + " added to " +
            EscapeControlBytes(archive);
    if (kept > 0) text += ", " + std::to_string(kept) + " kept as they were";
    text += "\r\n";
  } catch (const RunError& e) {
    const std::string why = std::to_string(e.code()) + " at " + EscapeControlBytes(e.where()) +
                            "; " + EscapeControlBytes(archive) + " left as it was";
    text += "  Error " + why + "\r\n";
    outcome = {false, "error " + why};
    // Such as the link another account planted in the archive's place.
    if (!e.detail().empty()) AddNote(ctx, e.detail());
  }
  try {
    AppendReport(ctx, report, text, "report of " + EscapeControlBytes(archive));
  } catch (const RunError&) {
    // Refused with a line for the sysop: of the archive that was not
    // written before it, too.
    if (!outcome.done) ReportArchiveNotWritten(ctx, archive, outcome.cause);
    throw;
  }
  return outcome;
}

void AppendReport(RunContext& ctx, const std::string& report, const std::string& text,
                  const std::string& what) {
  try {
    // Whole lines in place of a closing Ctrl-Z, so DOS tools read the report.
    ctx.fs().AppendText(report, text, /*create_if_missing=*/true);
  } catch (const RunError& e) {
    // One refused with a line for the sysop (a link that another account
    // planted in its place) ends the run, so that the sysop hears of it.
    if (!e.detail().empty()) throw;
    // Any other failure loses these lines only, never in silence: the
    // report stays as it was, the work goes on, and the run ends with the
    // write error.
    std::string cause =
        "error " + std::to_string(e.code()) + " at " + EscapeControlBytes(e.where());
    if (e.system_error() != 0) cause += ": " + std::string(std::strerror(e.system_error()));
    AddNote(ctx, DiagnosticLine("vestran", what + " not written",
                                EscapeControlBytes(ctx.fs().LinuxPath(report)),
                                cause + "; " + EscapeControlBytes(report) + " left as it was"));
    if (ctx.first_failure_status == 0) ctx.first_failure_status = e.code();
  }
}

std::string EscapeControlBytes(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace vestran
