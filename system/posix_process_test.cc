#include "system/posix_process.h"
#include "tests/testing/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vestran {
namespace {

class Scripts {
 public:
  // A file `name` holding `text`, with mode `mode`; its path.
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0755) {
    const std::string path = dir_.Path(name);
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
    std::vector<std::string> notes;
    const ProcessResult result = runner.Run(
        c.program, "/C Copy A B", [&](const std::string& line) { notes.push_back(line); });
    EXPECT_EQ(result.outcome, c.expected.outcome) << c.what;
    EXPECT_EQ(result.value, c.expected.value) << c.what;
    EXPECT_EQ(result.succeeded(), c.expected == ProcessResult::Exited(0)) << c.what;
    EXPECT_TRUE(notes.empty()) << c.what << ": left nothing behind";
  }
}

// Whatever the program leaves running, in its group or in a session of its
// own, even its own children, is ended before Run returns, each with a
// line; the result stays how the program itself ended.  Each program
// writes the pids it leaves to `left`, once they run what they are named
// for.
TEST(PosixProcessRunnerTest, EndsWhatTheProgramLeftBehind) {
  // Waits until process $1 runs sleep: its name is then the one the line
  // gives.
  const std::string await =
      "await() { until [ \"$(cat /proc/$1/comm 2>/dev/null)\" = sleep ]; do sleep 0.01; done; }\n";
  struct Case {
    const char* what;
    std::string body;                // after `await`; DIR stands for the scratch directory
    std::vector<std::string> names;  // of the pids in `left`, in turn
    ProcessResult expected;
  };
  const Case cases[] = {
      {"a background child, exit 0",
       "sleep 300 &\nawait $!\necho $! > DIR/left\nexit 0\n",
       {"sleep"},
       ProcessResult::Exited(0)},
      {"a child of a session of its own, exit 1",
       "setsid sleep 300 &\nawait $!\necho $! > DIR/left\nexit 1\n",
       {"sleep"},
       ProcessResult::Exited(1)},
      {"a background child of a program killed by SIGKILL",
       "sleep 300 &\nawait $!\necho $! > DIR/left\nkill -KILL $$\n",
       {"sleep"},
       ProcessResult::Killed(SIGKILL)},
      // A control byte of a name is written as in every line for the sysop.
      {"a session of its own with a child",
       "setsid DIR/stray\001.sh &\nuntil [ -e DIR/left ]; do sleep 0.01; done\nexit 0\n",
       {"stray\\x01.sh", "sleep"},
       ProcessResult::Exited(0)},
  };
  PosixProcessRunner runner;
  for (const Case& c : cases) {
    Scripts scripts;
    auto in_dir = [&](std::string text) {
      for (size_t at = 0; (at = text.find("DIR", at)) != std::string::npos;
           at += scripts.dir().size()) {
        text.replace(at, 3, scripts.dir());
      }
      return text;
    };
    scripts.Write("stray\001.sh",
                  in_dir("#!/bin/sh\n" + await +
                         "sleep 300 &\nawait $!\n"
                         "echo $$ $! > DIR/left.part\nmv DIR/left.part DIR/left\nwait\n"));
    const std::string program = scripts.Write("program.sh", in_dir("#!/bin/sh\n" + await + c.body));
    std::vector<std::string> notes;
    const ProcessResult result =
        runner.Run(program, "/C Copy A B", [&](const std::string& line) { notes.push_back(line); });

    EXPECT_EQ(result, c.expected) << c.what;
    std::ifstream left(scripts.dir() + "/left");
    std::vector<std::string> expected;
    for (const std::string& name : c.names) {
      pid_t pid = 0;
      ASSERT_TRUE(left >> pid) << c.what;
      expected.push_back("vestran: ended a process the COMSPEC program left behind: pid " +
                         std::to_string(pid) + " (" + name + ")");
      // Ended, and reaped: this process was made their parent.
      const bool ended = ::kill(pid, 0) != 0 && errno == ESRCH;
      EXPECT_TRUE(ended) << c.what << ": pid " << pid;
      if (!ended) ::kill(pid, SIGKILL);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, expected) << c.what;
  }
}

TEST(DescribeFailureTest, SaysWhatWentWrong) {
  struct Case {
    ProcessResult result;
    std::string text;
  };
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
