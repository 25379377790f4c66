#include "console/screen_dump.h"

#include <optional>
#include <string>

#include "platform/error.h"

namespace vestran {

void WriteScreenDump(const Environment& env, FileSystem& fs, Console& console) {
  std::optional<std::string> path = env.Get("VESTRAN_SCREEN_DUMP");
  if (!path || path->empty()) return;
  try {
    fs.ReplaceHostFile(*path, console.screen().Dump());
  } catch (const RunError& e) {
    console.ReportLine("screen dump not written: " + e.Report());
  }
}

void HoldScreenDumpDirectory(const Environment& env, FileSystem& fs) {
  std::optional<std::string> path = env.Get("VESTRAN_SCREEN_DUMP");
  if (path && !path->empty()) fs.HoldDirectoryOf(*path);
}

}  // namespace vestran
