/*
 * Formats the tool's entries for the sysop log. The writers put a whole group together in memory
 * and hand it to Append once, which is what lets a group succeed or fail as a unit. The date comes
 * from the history record in the context, the time from the clock while the group is being built.
 */
#include "core/sysop_log.h"

#include "system/cp437.h"

namespace vestran {

std::string TwoDigits(int value) {
  // 7 becomes "07"; 123 stays "123", since nothing is cut.
  std::string text = std::to_string(value);
  return text.size() == 1 ? "0" + text : text;
}

std::string TimeStamp(const ClockReading& now) {
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

JobFile SysopLogFile(const ConfigRecord& config) {
  JobFile file = TrustedFile(config.LogsPath() + "Sysop.log");
  file.read = file.write = true;
  return file;
}

std::optional<JobFile> SysopLogFile(const JobFileSource& run) {
  if (run.config == nullptr) return std::nullopt;
  return SysopLogFile(*run.config);
}

std::string SysopLog::FileName() const { return SysopLogFile(ctx_.config).dos_name; }

std::string SysopLog::Head() const {
  return std::string("[") + kProductBanner + "]" + " Started on " + ctx_.latest_history.date +
         " @ ";
}

void SysopLog::Append(const std::string& bytes) {
  ctx_.fs().AppendText(FileName(), bytes, /*create_if_missing=*/false);
}

void SysopLog::WriteLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  Append(bytes);
}

void SysopLog::WriteStartLine() {
  Append("|15" + Head() + TimeStamp(ctx_.platform.clock.Now()) + "\r\n");
}

void SysopLog::WriteCompletionLine() {
  WriteLines({std::string(1, cp437::kBlock) + " " + kProductBanner + " Operation Complete!"});
}

void SysopLog::WriteErrorEntry(const std::vector<std::string>& error_lines) {
  // The head and the first error line share a line; the time stands alone.
  std::string bytes;
  // Cleared after the first line, so {"a", "b"} gives head + "a", then "b", then the time. An
  // empty list loses the head and leaves the time alone.
  std::string head = Head();
  for (const std::string& line : error_lines) {
    bytes += head + line + "\r\n";
    head.clear();
  }
  bytes += TimeStamp(ctx_.platform.clock.Now()) + "\r\n";
  Append(bytes);
}

void LogErrorEntryWithFreshDate(RunContext& ctx, const std::vector<std::string>& error_lines) {
  // The order matters: the fresh configuration gives the path of the history, and the history
  // gives the activity. The context keeps the new values, and an error in either read means no
  // entry is written.
  ctx.config = ReadConfigRecord(ctx.fs(), ctx.bbs_directory, ctx.bbs().config);
  ctx.latest_history = LoadLatestHistory(ctx.fs(), ctx.config.DataPath(), ctx.bbs().history);
  ctx.activity_percent = ActivityPercent(ctx.latest_history.active_minutes);
  SysopLog(ctx).WriteErrorEntry(error_lines);
}

}  // namespace vestran
