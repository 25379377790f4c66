/*
 * Turns a thrown RunError into a plain number, either in this process or in a forked child that
 * hands it back as its exit status.
 */
#include "tests/testing/error_probes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include "system/error.h"

namespace vestran {

int ErrorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

int ErrorUnderFileSizeLimit(rlim_t limit, const std::function<void()>& op) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    // 250 comes back as the result when the limit could not be set, so `op` was not run.
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(250);
    int code = 0;
    try {
      code = ErrorOf(op);
    } catch (...) {
      code = 251;
    }
    ::_exit(code);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  return WEXITSTATUS(status);
}

}  // namespace vestran
