// Starting other programs: the command interpreter named by COMSPEC.
#ifndef VESTRAN_PLATFORM_PROCESS_H_
#define VESTRAN_PLATFORM_PROCESS_H_

#include <string>

namespace vestran {

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts `program` directly (never through a shell) with exactly one
  // argument and waits for it.  Returns its exit status, or -1 when it could
  // not be started.
  virtual int Run(const std::string& program, const std::string& argument) = 0;
};

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_PROCESS_H_
