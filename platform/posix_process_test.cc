/*
 * Runs real scripts through PosixProcessRunner and compares what comes back with a table, then
 * checks the sentences DescribeFailure makes of such results. The scripts are written to a scratch
 * folder while the first table is built, so they are on disk before the first Run. The second test
 * starts no program: its results are made by hand, which lets it cover a failed wait too.
 */
#include "platform/posix_process.h"
#include "tests/testing/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vestran {
namespace {

class Scripts {
 public:
  // A file `name` holding `text`, with mode `mode`; its path.
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0755) {
    const std::string path = dir_.Path(name);
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // still open for writing (ETXTBSY). A file created this way has no execute bits, hence the
    // chmod.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  const std::string& dir() const { return dir_.path(); }

 private:
  ScratchDir dir_{"proc"};
};

// Every way a program can end, or fail to start, is told apart; an exit
// status above 128 is no signal.
TEST(PosixProcessRunnerTest, TellsHowTheProgramEnded) {
  Scripts scripts;
  ASSERT_FALSE(scripts.dir().empty());
  struct Case {
    const char* what;
    std::string program;
    ProcessResult expected;
  };
  // Exit 137 is 128 + 9, the status a shell reports for a child killed by SIGKILL, so that row
  // fails if the runner turns it into Killed(9). orphan.sh itself exists: its ENOENT is about the
  // interpreter.
  const Case cases[] = {
      {"exit 0", scripts.Write("ok.sh", "#!/bin/sh\nexit 0\n"), ProcessResult::Exited(0)},
      {"exit 1", scripts.Write("one.sh", "#!/bin/sh\nexit 1\n"), ProcessResult::Exited(1)},
      {"exit 137", scripts.Write("high.sh", "#!/bin/sh\nexit 137\n"), ProcessResult::Exited(137)},
      {"SIGKILL", scripts.Write("kill.sh", "#!/bin/sh\nkill -KILL $$\n"),
       ProcessResult::Killed(SIGKILL)},
      {"SIGTERM", scripts.Write("term.sh", "#!/bin/sh\nkill -TERM $$\n"),
       ProcessResult::Killed(SIGTERM)},
      {"missing", scripts.dir() + "/no-such-program", ProcessResult::NotStarted(ENOENT)},
      {"not executable", scripts.Write("plain.sh", "#!/bin/sh\nexit 0\n", 0644),
       ProcessResult::NotStarted(EACCES)},
      {"missing interpreter", scripts.Write("orphan.sh", "#!/no/such/shell\nexit 0\n"),
       ProcessResult::NotStarted(ENOENT)},
      {"directory", scripts.dir(), ProcessResult::NotStarted(EACCES)},
      {"not on PATH", "vestran-no-such-program-on-path", ProcessResult::NotStarted(ENOENT)},
  };
  PosixProcessRunner runner;
  for (const Case& c : cases) {
    const ProcessResult result = runner.Run(c.program, "/C Copy A B");
    EXPECT_EQ(result.outcome, c.expected.outcome) << c.what;
    EXPECT_EQ(result.value, c.expected.value) << c.what;
    EXPECT_EQ(result.succeeded(), c.expected == ProcessResult::Exited(0)) << c.what;
  }
}

TEST(DescribeFailureTest, SaysWhatWentWrong) {
  struct Case {
    ProcessResult result;
    std::string text;
  };
  // The words after each colon are strerror's, so these rows depend on the C library's messages.
  const Case cases[] = {
      {ProcessResult::Exited(0), ""},
      {ProcessResult::Exited(1), "ended with exit status 1"},
      {ProcessResult::Exited(255), "ended with exit status 255"},
      {ProcessResult::NotStarted(ENOENT), "could not be started: No such file or directory"},
      {ProcessResult::NotStarted(EACCES), "could not be started: Permission denied"},
      {{ProcessResult::Outcome::kNotWaited, ECHILD}, "could not be waited for: No child processes"},
      {ProcessResult::Killed(SIGKILL), "was killed by signal 9 (SIGKILL)"},
      {ProcessResult::Killed(SIGSEGV), "was killed by signal 11 (SIGSEGV)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeFailure(c.result), c.text);
}

}  // namespace
}  // namespace vestran
