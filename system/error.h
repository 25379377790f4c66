// Errors of both programs.
//
// Every failed file operation, and a word read where a number belongs, ends
// the program at once with the run-time error report: one line
// "Runtime error N at WHAT." on standard error and the exit status N.  The
// numbers are those of the DOS run-time library that the BBS's own tools use,
// so a sysop's batch file can tell the failures apart:
//
//   2   file not found
//   3   path not found (a missing directory on the way, an unmapped drive)
//   5   file access denied (no permission, a directory, a read-only file system)
//   100 disk read error; also a read past the end of a file of records
//   101 disk write error (a short write, a full disk, a file-size limit)
//   106 invalid numeric format
//   203 heap overflow: an allocation failed (system/heap_overflow.h)
//
// A run that ends on purpose (an error box, the break key, a finished run)
// leaves through ProgramExit instead.  Both are caught in one place, the
// program's entry, which writes the screen dump and restores the terminal.
#ifndef VESTRAN_SYSTEM_ERROR_H_
#define VESTRAN_SYSTEM_ERROR_H_

#include <string>

namespace vestran {

enum ErrorCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kInvalidNumericFormat = 106,
  kHeapOverflow = 203,
};

// A failed operation: its error number and what failed, such as
// "open C:\RG\DATA\History.Dat".  `where` holds code page 437 bytes.
class RunError {
 public:
  RunError(int code, std::string where) : code_(code), where_(std::move(where)) {}
  // With a line for the sysop that says more than the report can, in the
  // form of DiagnosticLine; it is written after the report.
  RunError(int code, std::string where, std::string detail)
      : code_(code), where_(std::move(where)), detail_(std::move(detail)) {}

  // The errno of the system call that failed, where one did (0 if not).
  RunError& WithSystemError(int err) {
    system_error_ = err;
    return *this;
  }

  int code() const { return code_; }
  const std::string& where() const { return where_; }
  int system_error() const { return system_error_; }
  // UTF-8, no line end; empty when there is nothing to add.
  const std::string& detail() const { return detail_; }

  // "Runtime error 2 at open C:\RG\DATA\History.Dat." (code page 437 bytes,
  // no line end).
  std::string Report() const;

 private:
  int code_;
  std::string where_;
  std::string detail_;
  int system_error_ = 0;
};

// The program ends now with this exit status; everything it had to show or
// log has been shown and logged.
class ProgramExit {
 public:
  explicit ProgramExit(int status) : status_(status) {}
  // With a line for the sysop (DiagnosticLine) about why the run stopped,
  // written after the final screen.
  ProgramExit(int status, std::string detail) : status_(status), detail_(std::move(detail)) {}
  int status() const { return status_; }
  // UTF-8, no line end; empty when there is nothing to add.
  const std::string& detail() const { return detail_; }

 private:
  int status_;
  std::string detail_;
};

// The exit statuses from sysexits.h, so that cron and systemd can tell them
// from the run-time errors.  A command line that asks for no job (64).  A
// run that refuses to start: the BBS's data is
// of a kind the run must not change (65), the run must wait for another one
// (75: try again later), it lacks a permission it needs (77).  A run that
// went on to its end but left work undone that a job promised (an archive
// or Users.Bak that was not made): 73, unless a failure met earlier in the
// run decided the status (RunContext::first_failure_status).
// A check run (vestran --check) ends with 78 when the run would not find
// everything it needs: a file, a directory or a setting is wrong.
enum RefusalStatus : int {
  kExitUsage = 64,
  kExitDataError = 65,
  kExitCantCreate = 73,
  kExitTryLater = 75,
  kExitNoPermission = 77,
  kExitConfig = 78,
};

// The program refuses to start: `line` says what, where and why, in the form
// "vestran: WHAT FAILED: LINUX PATH: CAUSE" (UTF-8, no line end).  Nothing
// has been drawn, sounded, logged or written, and nothing more will be: the
// line goes to standard error and the program ends with `status`.
class Refusal {
 public:
  Refusal(int status, std::string line) : status_(status), line_(std::move(line)) {}
  int status() const { return status_; }
  const std::string& line() const { return line_; }

 private:
  int status_;
  std::string line_;
};

// "verb name", the location part of a run-time error report
// ("open C:\\RG\\DATA\\History.Dat"), `name` as the program spelled it.
std::string Where(const char* verb, const std::string& dos_name);

// "PROGRAM: WHAT: PATH: CAUSE", the form of every line for the sysop beside
// the run-time error reports.  Bytes of `path` below 0x20 and DEL are shown
// as '?': a name in the BBS tree is anybody's to choose, and the line may
// land on a terminal.
std::string DiagnosticLine(const std::string& program, const std::string& what,
                           const std::string& path, const std::string& cause);

// The error number for a failed system call, given errno.  `reading` and
// `writing` pick 100 or 101 for errors that are not about finding or opening
// the file (EIO, ENOSPC, EFBIG, ...).
int ErrorCodeFromErrno(int err, bool writing);

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_ERROR_H_
