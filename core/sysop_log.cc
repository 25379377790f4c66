#include "core/sysop_log.h"

#include "platform/cp437.h"
#include "platform/file_io.h"

namespace vestran {

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() == 1 ? "0" + text : text;
}

std::string TimeStamp(const ClockReading& now) {
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

std::string SysopLog::FileName() const { return ctx_.config.LogsPath() + "Sysop.log"; }

std::string SysopLog::Head() const {
  return std::string("[") + kProductBanner + "]" + " Started on " + ctx_.latest_history.date +
         " @ ";
}

void SysopLog::WriteLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  AppendBuffer log(ctx_.fs().Open(FileName(), OpenMode::kAppend));
  log.Write(bytes);
  log.Close();
}

void SysopLog::WriteStartLine() {
  // The stamp is read once the log is open, as the head has been written.
  AppendBuffer log(ctx_.fs().Open(FileName(), OpenMode::kAppend));
  log.WriteLine("|15" + Head() + TimeStamp(ctx_.platform.clock.Now()));
  log.Close();
}

void SysopLog::WriteCompletionLine() {
  WriteLines({std::string(1, cp437::kBlock) + " " + kProductBanner + " Operation Complete!"});
}

void SysopLog::WriteErrorEntry(const std::vector<std::string>& error_lines) {
  AppendBuffer log(ctx_.fs().Open(FileName(), OpenMode::kAppend));
  std::string text = Head();
  for (const std::string& line : error_lines) {
    text += line;
    log.WriteLine(text);
    text.clear();
  }
  log.WriteLine(TimeStamp(ctx_.platform.clock.Now()));
  log.Close();
}

void LogErrorEntryWithFreshDate(RunContext& ctx, const std::vector<std::string>& error_lines) {
  ctx.config = ReadConfigRecord(ctx.fs(), ctx.bbs_directory);
  ctx.latest_history = LoadLatestHistory(ctx.fs(), ctx.config.DataPath());
  ctx.activity_percent = ActivityPercent(ctx.latest_history.active_minutes);
  SysopLog(ctx).WriteErrorEntry(error_lines);
}

}  // namespace vestran
