// The BBS's sysop log, LogsPath + "Sysop.log".
//
// The tool only appends, and every group of lines is one open, one write and
// one close, so a run that stops anywhere leaves every line written so far
// complete in the file.  The log must exist: the BBS creates it, and a
// missing one is error 2 at the first write.  The date of every line is the
// date of the latest history record, copied as stored; the time is read from
// the clock when the stamp is written.
#ifndef VESTRAN_CORE_SYSOP_LOG_H_
#define VESTRAN_CORE_SYSOP_LOG_H_

#include <string>
#include <vector>

#include "core/run_context.h"
#include "platform/clock.h"

namespace vestran {

// "VESTRAN 1.8" followed by the sharp s and three blanks.
inline constexpr char kProductBanner[] = "VESTRAN 1.8\xE1   ";

std::string TwoDigits(int value);
// HH:MM:SS.
std::string TimeStamp(const ClockReading& now);

class SysopLog {
 public:
  explicit SysopLog(RunContext& ctx) : ctx_(ctx) {}

  // Appends the lines, each with CR LF, in one open-write-close.
  void WriteLines(const std::vector<std::string>& lines);

  // "|15[VESTRAN 1.8ß   ] Started on DATE @ HH:MM:SS".
  void WriteStartLine();
  // "■ VESTRAN 1.8ß    Operation Complete!".
  void WriteCompletionLine();
  // The head "[VESTRAN 1.8ß   ] Started on DATE @ " and the first error
  // line, the further error lines, then the time stamp on a line of its own.
  void WriteErrorEntry(const std::vector<std::string>& error_lines);

 private:
  std::string FileName() const;
  std::string Head() const;

  RunContext& ctx_;
};

// For a job that misses its own settings file: reads the configuration record
// and the history file again, so that the entry carries the latest date, then
// writes the error entry.
void LogErrorEntryWithFreshDate(RunContext& ctx, const std::vector<std::string>& error_lines);

}  // namespace vestran

#endif  // VESTRAN_CORE_SYSOP_LOG_H_
