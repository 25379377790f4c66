// How a piece of the Linux layer fails: the error number (system/error.h)
// that an operation throws, also under a file-size limit.
#ifndef VESTRAN_TESTS_TESTING_ERROR_PROBES_H_
#define VESTRAN_TESTS_TESTING_ERROR_PROBES_H_

#include <sys/resource.h>

#include <functional>

namespace vestran {

// The error number of the RunError that `op` throws, or 0.
int ErrorOf(const std::function<void()>& op);

// Runs `op` in a child process whose files may not grow past `limit` bytes,
// with SIGXFSZ ignored so that the write fails instead of killing it, and
// returns the error number the child met (0 for none; 251 for another
// exception).  What `op` changes in memory stays in the child.
int ErrorUnderFileSizeLimit(rlim_t limit, const std::function<void()>& op);

}  // namespace vestran

#endif  // VESTRAN_TESTS_TESTING_ERROR_PROBES_H_
