/*
 * Words a ProcessResult for the sysop, reading `value` as exit status, errno or signal number
 * according to the outcome.
 */
#include "system/process.h"

#include <cstring>

namespace vestran {

std::string DescribeFailure(const ProcessResult& result) {
  switch (result.outcome) {
    case ProcessResult::Outcome::kExited:
      if (result.value == 0) return {};
      return "ended with exit status " + std::to_string(result.value);
    case ProcessResult::Outcome::kNotStarted:
      return std::string("could not be started: ") + std::strerror(result.value);
    case ProcessResult::Outcome::kNotWaited:
      return std::string("could not be waited for: ") + std::strerror(result.value);
    case ProcessResult::Outcome::kKilled: {
      std::string text = "was killed by signal " + std::to_string(result.value);
      // The abbreviation comes without its prefix, "KILL" for 9; a number without one gives null,
      // and the text ends after the number.
      if (const char* name = ::sigabbrev_np(result.value))
        text += std::string(" (SIG") + name + ")";
      return text;
    }
  }
  // Every case above returns, so only an outcome outside the enumerators gets here.
  return {};
}

}  // namespace vestran
