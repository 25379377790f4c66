// Starting other programs: the command interpreter named by COMSPEC.
#ifndef VESTRAN_SYSTEM_PROCESS_H_
#define VESTRAN_SYSTEM_PROCESS_H_

#include <functional>
#include <string>

namespace vestran {

// How a started program ended, or why it never ran.
struct ProcessResult {
  enum class Outcome {
    kExited,      // it ended by itself; `value` is its exit status
    kNotStarted,  // it could not be started; `value` is the errno
    kNotWaited,   // it started, but waiting for it failed; `value` is the errno
    kKilled,      // a signal ended it; `value` is the signal's number
  };
  Outcome outcome = Outcome::kExited;
  int value = 0;

  static ProcessResult Exited(int status) { return {Outcome::kExited, status}; }
  static ProcessResult NotStarted(int err) { return {Outcome::kNotStarted, err}; }
  static ProcessResult Killed(int signal) { return {Outcome::kKilled, signal}; }

  // Ended by itself with status 0: the one outcome that is no failure.
  bool succeeded() const { return outcome == Outcome::kExited && value == 0; }
  bool operator==(const ProcessResult&) const = default;
};

// What went wrong, for a line to the sysop: "could not be started: No such
// file or directory", "ended with exit status 1", "was killed by signal 9
// (SIGKILL)".  Empty for a program that succeeded.
std::string DescribeFailure(const ProcessResult& result);

// Takes one line for the sysop (UTF-8, no line end).
using NoteLine = std::function<void(const std::string& utf8_line)>;

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts `program` directly (never through a shell) with exactly one
  // argument and waits for it.  Nothing it started outlives it: whatever it
  // leaves running is ended before Run returns, and `note` gets a line for
  // each such process, "vestran: ended a process the COMSPEC program left
  // behind: pid 4242 (dosbox)".  Those lines are no failure of the program:
  // the result is how the program itself ended.
  virtual ProcessResult Run(const std::string& program, const std::string& argument,
                            const NoteLine& note) = 0;
};

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_PROCESS_H_
