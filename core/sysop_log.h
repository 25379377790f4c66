// The BBS's sysop log, LogsPath + "Sysop.log".
//
// The tool only appends, and every group of lines (the start line, a job's
// lines, an error entry) is one append that reaches the log whole or not at
// all (FileSystem::AppendText): a failed write cuts the log back to where
// the group began, so a run that stops anywhere leaves every group written
// so far complete and no piece of the failing one for the BBS's next line to
// be glued to.  A log that ends in Ctrl-Z, as DOS editors leave it, gets the
// lines in place of that 0x1A, where the BBS's DOS readers see them.  The log
// must exist: the BBS creates it, and a missing one is error 2 at the first
// write.  The date of every line is the date of the latest history record,
// copied as stored; the time is read from the clock when the stamp is made.
#ifndef VESTRAN_CORE_SYSOP_LOG_H_
#define VESTRAN_CORE_SYSOP_LOG_H_

#include <optional>
#include <string>
#include <vector>

#include "core/job_files.h"
#include "core/run_context.h"
#include "system/clock.h"

namespace vestran {

// "VESTRAN 1.8" followed by the sharp s and three blanks.
inline constexpr char kProductBanner[] = "VESTRAN 1.8\xE1   ";

std::string TwoDigits(int value);
// HH:MM:SS.
std::string TimeStamp(const ClockReading& now);

// The log, LogsPath + "Sysop.log": appended to, never made.
JobFile SysopLogFile(const ConfigRecord& config);
// The same where the configuration is known.
std::optional<JobFile> SysopLogFile(const JobFileSource& run);

class SysopLog {
 public:
  explicit SysopLog(RunContext& ctx) : ctx_(ctx) {}

  // Appends the lines, each with CR LF, in one append.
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
  void Append(const std::string& bytes);
  std::string Head() const;

  RunContext& ctx_;
};

// For a job that misses its own settings file: reads the configuration record
// and the history file again, so that the entry carries the latest date, then
// writes the error entry.
void LogErrorEntryWithFreshDate(RunContext& ctx, const std::vector<std::string>& error_lines);

}  // namespace vestran

#endif  // VESTRAN_CORE_SYSOP_LOG_H_
