#include "jobs/command_interpreter.h"

#include <optional>

#include "platform/error.h"

namespace vestran {

void RunCommand(RunContext& ctx, const std::string& line, const std::function<void()>& builtin) {
  std::optional<std::string> comspec = ctx.platform.env.Get("COMSPEC");
  if (comspec && !comspec->empty()) {
    ctx.platform.processes.Run(*comspec, line);
  } else {
    builtin();
  }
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

void ZipFilesBuiltin(RunContext& ctx, const std::string& archive, const std::string& pattern,
                     const std::string& report) {
  std::string text = "Vestran Pkzip: " + archive + " <- " + pattern + "\r\n";
  try {
    if (ctx.platform.archiver == nullptr) throw RunError(kFileNotFound, "find the archiver");
    std::vector<ArchivedFile> added = ctx.platform.archiver->AddMatching(archive, pattern);
    for (const ArchivedFile& file : added) {
      text += std::string(file.replaced ? "  Updating: " : "  Adding: ") + file.name + " (" +
              std::to_string(file.size) + " bytes)\r\n";
    }
    text += "  " + std::to_string(added.size()) + (added.size() == 1 ? " file" : " files") +
            " added to " + archive + "\r\n";
  } catch (const RunError& e) {
    text += "  Error " + std::to_string(e.code()) + " at " + e.where() + "; " + archive +
            " left as it was\r\n";
  }
  try {
    // Whole lines in place of a closing Ctrl-Z, so DOS tools read the report.
    ctx.fs().AppendText(report, text, /*create_if_missing=*/true);
  } catch (const RunError& e) {
    // A report that cannot be written is lost, as an interpreter's would be;
    // but one refused with a line for the sysop (a link that another account
    // planted in its place) ends the run, so that the sysop hears of it.
    if (!e.detail().empty()) throw;
  }
}

}  // namespace vestran
