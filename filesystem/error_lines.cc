/*
 * Turns a run-time error into one line for the sysop by taking the failed operation back out of
 * the error's text; text that yields no operation is reported against the working directory.
 */
#include "filesystem/error_lines.h"

#include "dosnames/diagnosis.h"
#include "system/cp437.h"

namespace vestran {

std::string RunErrorLine(const std::string& program, const RunError& error, FileSystem& fs,
                         const std::string& known_cause) {
  if (!error.detail().empty()) return error.detail();
  const std::string what = Cp437ToUtf8(error.where());
  const std::string& where = error.where();
  const size_t onto = where.find(" onto ");
  if (where.starts_with("copy ") && onto != std::string::npos) {
    // "copy FROM onto TO": the copy is made in TO's place.
    const std::string from = where.substr(5, onto - 5);
    // In "copy A onto B" onto is 6, so from is the 1 character at 5 and to starts at 12.
    const std::string to = where.substr(onto + 6);
    const std::string to_path = fs.LinuxPath(to);
    // Paths are compared, not names, since two spellings such as C:\RG\X and c:\rg\x can lead to
    // one file.
    const std::string cause =
        error.code() == kAccessDenied && fs.LinuxPath(from) == to_path
            ? Cp437ToUtf8(from) + " and " + Cp437ToUtf8(to) + " are the same file"
            : ErrorMeaning(error.code());
    return DiagnosticLine(program, "cannot " + what, to_path, cause);
  }
  std::optional<FailedOperation> operation = FailedOperationOf(where);
  if (!operation) {
    return DiagnosticLine(program, what, WorkingDirectoryOf(fs), ErrorMeaning(error.code()));
  }
  Diagnosis diagnosis = fs.Diagnose(operation->dos_name, operation->need, error.code());
  return DiagnosticLine(program, "cannot " + what, diagnosis.linux_path,
                        known_cause.empty() ? diagnosis.cause : known_cause);
}

std::string WorkingDirectoryOf(FileSystem& fs) {
  std::string path = fs.LinuxPath("");
  return path.empty() ? "." : path;
}

}  // namespace vestran
