/*
 * Finds the file for the final screen in the environment and writes the console's screen to it.
 * WriteScreenDump acts on what FindScreenDumpTarget returns: a refusal to report, a path to write,
 * or neither when the variable is unset or empty. HoldScreenDumpDirectory reads the same variable
 * and has to be called early in the run to be of use to the later write.
 */
#include "console/screen_dump.h"

#include <optional>
#include <string>

#include "filesystem/temporary_file.h"
#include "system/error.h"

namespace vestran {
namespace {

// Who besides root can write into the directory, in the words of root's
// other refusals.  Their remedies are left out: taking the write access
// away from /tmp is not what the sysop wants, another place for the dump is.
std::string OtherWriters(const UntrustedEntry& found) {
  // The owner is named in every case, the other causes where they apply: "owned by games (uid 5),
  // group-writable by staff (gid 50), world-writable".
  const DirectoryWriters& w = found.writers;
  std::string cause =
      "owned by " + found.owner_name + " (uid " + std::to_string(found.facts.owner) + ")";
  if (w.group) {
    cause += ", group-writable by " + found.group_name + " (gid " + std::to_string(*w.group) + ")";
  }
  if (w.world) cause += ", world-writable";
  if (w.acl_grant) {
    const bool user = w.acl_grant->tag == AclEntry::kUser;
    cause += std::string(", writable by ") + (user ? "user " : "group ") + found.acl_name + " (" +
             (user ? "uid " : "gid ") + std::to_string(w.acl_grant->id) + ") through its ACL";
  }
  return cause;
}

}  // namespace

ScreenDumpTarget FindScreenDumpTarget(const Environment& env, DirectoryTrust* trust,
                                      const std::string& program) {
  ScreenDumpTarget target;
  std::optional<std::string> path = env.Get("VESTRAN_SCREEN_DUMP");
  if (!path || path->empty()) return target;
  // Set before the check, so as_root is true for a refused dump as well; the empty path is what
  // stops the write.
  if (trust != nullptr && trust->RunsAsRoot()) {
    target.as_root = true;
    if (std::optional<UntrustedEntry> found = trust->FindWritableByOthers(DirectoryOf(*path))) {
      target.refusal = DiagnosticLine(
          program,
          "will not write the screen dump as root in a directory another account can write",
          found->path, OtherWriters(*found) + "; name a file in a directory only root can write");
      return target;
    }
  }
  target.path = *path;
  return target;
}

void WriteScreenDump(const Environment& env, FileSystem& fs, Console& console,
                     DirectoryTrust* trust, const std::string& program) {
  const ScreenDumpTarget target = FindScreenDumpTarget(env, trust, program);
  if (!target.refusal.empty()) console.ReportDiagnostic(target.refusal);
  if (target.path.empty()) return;
  // A RunError ends here as a line, so a failed write does not change how the run ends; an
  // exception of an unrelated type still reaches the caller.
  try {
    fs.ReplaceHostFile(target.path, console.screen().Dump());
  } catch (const RunError& e) {
    console.ReportLine("screen dump not written: " + e.Report());
  }
}

void HoldScreenDumpDirectory(const Environment& env, FileSystem& fs) {
  std::optional<std::string> path = env.Get("VESTRAN_SCREEN_DUMP");
  if (path && !path->empty()) fs.HoldDirectoryOf(*path);
}

}  // namespace vestran
