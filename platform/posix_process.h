// The ProcessRunner of the running system.
#ifndef VESTRAN_PLATFORM_POSIX_PROCESS_H_
#define VESTRAN_PLATFORM_POSIX_PROCESS_H_

#include "platform/process.h"

namespace vestran {

// Starts the program with posix_spawnp: a name without "/" is looked for on
// PATH, no shell is involved, the argument reaches the program as it is.
// The child gets the default action for every signal (this program ignores
// SIGXFSZ, which a child must not inherit) and the same standard streams.
class PosixProcessRunner : public ProcessRunner {
 public:
  int Run(const std::string& program, const std::string& argument) override;
};

}  // namespace vestran

#endif  // VESTRAN_PLATFORM_POSIX_PROCESS_H_
