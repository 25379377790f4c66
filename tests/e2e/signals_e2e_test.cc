// Signals that end a run while the program COMSPEC names is running: that
// program and what it started end with the run, and nothing of them is left
// to collide with the next night's run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_harness.h"

extern char** environ;

namespace vestran::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A slow command interpreter: it starts two programs of its own and waits
// for them, after writing its pid and theirs to ../pids (the tree's root;
// the run's current directory is the work folder).  `prologue` comes first.
std::string WriteSlowInterpreter(Tree& tree, const std::string& prologue) {
  tree.Write("slow.sh", "#!/bin/sh\n" + prologue +
                            "\n"
                            "echo $$ > ../pids.part\n"
                            "sleep 300 &\n"
                            "echo $! >> ../pids.part\n"
                            "sleep 301 &\n"
                            "echo $! >> ../pids.part\n"
                            "mv ../pids.part ../pids\n"
                            "wait\n");
  const std::string path = tree.Path("slow.sh");
  if (::chmod(path.c_str(), 0755) != 0) throw std::runtime_error("chmod");
  return path;
}

// vestran started as cron starts it (standard streams on files, no
// terminal), not waited for.
pid_t StartVestran(const Tree& tree, const std::vector<std::string>& args,
                   const std::string& comspec) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("COMSPEC=", 0) != 0 && entry.rfind("VESTRAN_", 0) != 0) env.push_back(entry);
  }
  env.push_back("VESTRAN_DRIVE_C=" + tree.drive_c());
  env.push_back("VESTRAN_SCREEN_DUMP=" + tree.root() + "/screen.dump");
  env.push_back("COMSPEC=" + comspec);
  std::vector<std::string> argv_strings = {VESTRAN_BIN};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string out = tree.root() + "/stdout";
  const std::string err = tree.root() + "/stderr";

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Whatever the test runner ignores, the run is started with the
    // signals at their defaults, as cron starts it.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_DFL);
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || ::chdir(tree.work().c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execve(VESTRAN_BIN, argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// The pids that the slow interpreter wrote, once it has written them all.
std::vector<pid_t> AwaitPids(const Tree& tree, Clock::duration limit) {
  const Clock::time_point until = Clock::now() + limit;
  const std::string path = tree.root() + "/pids";
  while (Clock::now() < until) {
    std::ifstream in(path);
    if (in) {
      std::vector<pid_t> pids;
      for (pid_t pid; in >> pid;) pids.push_back(pid);
      return pids;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// Whether the process has ended: gone, or a zombie that only its (new)
// parent has yet to reap.
bool Ended(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'Z';
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The processes there are whose pid, process group or session is one of
// `ids`, as "PID (NAME)".
std::vector<std::string> ProcessesOf(const std::vector<pid_t>& ids) {
  std::vector<std::string> there;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string line = ReadAll("/proc/" + pid + "/stat");
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(line.substr(name_end + 2));
    std::string state;
    pid_t parent = 0, group = 0, session = 0;
    fields >> state >> parent >> group >> session;
    for (pid_t id : ids) {
      if (std::stoi(pid) == id || group == id || session == id) {
        there.push_back(line.substr(0, name_end + 1));
        break;
      }
    }
  }
  return there;
}

struct SignalCase {
  const char* name;
  int signal;
  const char* prologue;  // the interpreter's first line
  int status;
  int at_least_ms;  // the run ends no sooner than this after the signal
};

// Every case runs at once, each in its own tree: a case whose programs
// ignore the signal takes the full grace period.
TEST(SignalsE2eTest, ComspecProgramAndItsChildrenEndWithTheRun) {
  const SignalCase cases[] = {
      {"SIGTERM", SIGTERM, "", 143, 0},
      {"SIGINT", SIGINT, "", 130, 0},
      {"SIGHUP", SIGHUP, "", 129, 0},
      {"SIGQUIT", SIGQUIT, "", 131, 0},
      {"SIGTERM ignored: killed after five seconds", SIGTERM, "trap '' TERM", 143, 5000},
  };
  struct Running {
    std::unique_ptr<Tree> tree;
    pid_t vestran = -1;
    std::vector<pid_t> pids;
    Clock::time_point signalled;
    int status = -1;
    Clock::duration took{};
  };
  std::vector<Running> runs;
  for (const SignalCase& c : cases) {
    Running run;
    run.tree = std::make_unique<Tree>();
    WriteStandardBbs(*run.tree);
    const std::string comspec = WriteSlowInterpreter(*run.tree, c.prologue);
    run.vestran = StartVestran(*run.tree, {"-BK", "BULL1", "C:\\RG\\"}, comspec);
    runs.push_back(std::move(run));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i].pids = AwaitPids(*runs[i].tree, std::chrono::seconds(10));
    EXPECT_EQ(runs[i].pids.size(), 3u) << cases[i].name << ": the interpreter did not start";
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i].signalled = Clock::now();
    ::kill(runs[i].vestran, cases[i].signal);
  }
  const Clock::time_point until = Clock::now() + std::chrono::seconds(15);
  for (Running& run : runs) {
    int wstatus = 0;
    pid_t got = 0;
    while ((got = ::waitpid(run.vestran, &wstatus, WNOHANG)) == 0 && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (got != run.vestran) {
      ::kill(run.vestran, SIGKILL);
      ::waitpid(run.vestran, nullptr, 0);
      continue;
    }
    run.took = Clock::now() - run.signalled;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  // Gone at once: the run reaped them before it ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  for (size_t i = 0; i < runs.size(); ++i) {
    const SignalCase& c = cases[i];
    Running& run = runs[i];
    EXPECT_EQ(run.status, c.status) << c.name;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(run.took).count();
    EXPECT_GE(ms, c.at_least_ms) << c.name;
    EXPECT_LT(ms, 7000) << c.name << ": five seconds' grace, then SIGKILL";
    for (pid_t pid : run.pids) {
      EXPECT_TRUE(Ended(pid)) << c.name << ": pid " << pid << " left running";
      if (!Ended(pid)) ::kill(pid, SIGKILL);
    }
    // The program's group ended with it: nothing of it was left behind.
    const std::string err = ReadAll(run.tree->root() + "/stderr");
    EXPECT_EQ(err.find("left behind"), std::string::npos) << c.name << ": " << err;
    // The run left as on any other signal: its screen dumped, the run
    // not logged as complete.
    std::ifstream in(run.tree->root() + "/screen.dump", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().size(), 4002u) << c.name;
    const std::string log = run.tree->Read("C:\\RG\\LOGS\\Sysop.log");
    EXPECT_EQ(log.find("Operation Complete!"), std::string::npos) << c.name << ": " << log;
  }
}

struct LeftBehindCase {
  const char* name;
  const char* stray;  // the interpreter's command that leaves a process running
  int signal;         // sent to the run once that process runs; 0: the interpreter exits 0
  int status;
  int at_least_ms;  // the run ends no sooner than this after the process runs
};

// What the program started is ended with it, also what left its process
// group and session, whether a signal ends the run or the program ends by
// itself: each such process gets SIGTERM, then SIGKILL five seconds later,
// and a line on standard error; the run's status is unchanged.  The cases
// run at once, each in its own tree.
TEST(SignalsE2eTest, NothingTheComspecProgramStartedOutlivesTheRun) {
  const char* const kSessionIgnoringTerm = "setsid sh -c 'trap \"\" TERM; exec sleep 300' &";
  const LeftBehindCase cases[] = {
      {"SIGTERM; a grandchild of a session of its own ignores SIGTERM", kSessionIgnoringTerm,
       SIGTERM, 143, 5000},
      {"exit 0; a background child", "sleep 300 &", 0, 0, 0},
      {"exit 0; a grandchild of a session of its own ignores SIGTERM", kSessionIgnoringTerm, 0, 0,
       5000},
  };
  struct Running {
    std::unique_ptr<Tree> tree;
    pid_t vestran = -1;
    std::vector<pid_t> pids;  // the interpreter's, and the one it leaves running
    Clock::time_point stray_runs;
    int status = -1;
    Clock::duration took{};
  };
  std::vector<Running> runs;
  for (const LeftBehindCase& c : cases) {
    Running run;
    run.tree = std::make_unique<Tree>();
    WriteStandardBbs(*run.tree);
    // The first archive's command leaves the process; the pids are written
    // once it runs sleep, so that it has its name and its trap.
    run.tree->Write("leave.sh",
                    std::string("#!/bin/sh\n"
                                "case \"$1\" in *KORVDATA*)\n  ") +
                        c.stray +
                        "\n"
                        "  stray=$!\n"
                        "  until [ \"$(cat /proc/$stray/comm 2>/dev/null)\" = sleep ]; do\n"
                        "    sleep 0.01\n"
                        "  done\n"
                        "  echo $$ $stray > ../pids.part\n"
                        "  mv ../pids.part ../pids\n" +
                        (c.signal != 0 ? "  sleep 300\n" : "") +
                        "esac\n"
                        "exit 0\n");
    ASSERT_EQ(::chmod(run.tree->Path("leave.sh").c_str(), 0755), 0);
    run.vestran = StartVestran(*run.tree, {"-BK", "BULL1", "C:\\RG\\"}, run.tree->Path("leave.sh"));
    runs.push_back(std::move(run));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i].pids = AwaitPids(*runs[i].tree, std::chrono::seconds(10));
    runs[i].stray_runs = Clock::now();
    EXPECT_EQ(runs[i].pids.size(), 2u) << cases[i].name << ": the interpreter did not start";
    if (cases[i].signal != 0) ::kill(runs[i].vestran, cases[i].signal);
  }
  const Clock::time_point until = Clock::now() + std::chrono::seconds(15);
  for (Running& run : runs) {
    int wstatus = 0;
    pid_t got = 0;
    while ((got = ::waitpid(run.vestran, &wstatus, WNOHANG)) == 0 && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (got != run.vestran) {
      ::kill(run.vestran, SIGKILL);
      ::waitpid(run.vestran, nullptr, 0);
      continue;
    }
    run.took = Clock::now() - run.stray_runs;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }

  for (size_t i = 0; i < runs.size(); ++i) {
    const LeftBehindCase& c = cases[i];
    Running& run = runs[i];
    EXPECT_EQ(run.status, c.status) << c.name;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(run.took).count();
    EXPECT_GE(ms, c.at_least_ms) << c.name << ": five seconds' grace";
    EXPECT_LT(ms, 7000) << c.name << ": five seconds' grace, then SIGKILL";
    if (run.pids.size() != 2) continue;
    // Gone already: the run reaped the whole tree before it ended.
    const std::vector<std::string> left = ProcessesOf(run.pids);
    EXPECT_TRUE(left.empty()) << c.name << ": left running: " << testing::PrintToString(left);
    for (pid_t pid : run.pids) {
      if (!Ended(pid)) ::kill(pid, SIGKILL);
    }
    // One line, for the process left behind alone: not for the interpreter,
    // nor for its group's processes that a signal ended with it.
    const std::string err = ReadAll(run.tree->root() + "/stderr");
    const std::string line = "vestran: ended a process the COMSPEC program left behind: pid " +
                             std::to_string(run.pids[1]) + " (sleep)\n";
    const size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(err.find("left behind"), err.find("left behind", at)) << c.name << ": " << err;
    EXPECT_EQ(err.find("left behind", at + line.size()), std::string::npos)
        << c.name << ": " << err;
    if (c.signal == 0) {
      // The work went on and was done: the line is no failure.
      const std::string log = run.tree->Read("C:\\RG\\LOGS\\Sysop.log");
      EXPECT_NE(log.find("Backup of Main data/logs/msgs completed!"), std::string::npos) << c.name;
      EXPECT_NE(log.find("Operation Complete!"), std::string::npos) << c.name;
    }
  }
}

// A failure that the run went on from is reported at its end; a signal
// that ends the run sooner must not lose that line: cron's mail is the one
// place the sysop hears that last night's archive was not written.
TEST(SignalsE2eTest, FailuresMetBeforeTheSignalStillReachStandardError) {
  Tree tree;
  WriteStandardBbs(tree);
  // The first archive fails; the second one hangs until the signal.
  const std::string comspec =
      WriteSlowInterpreter(tree, "case \"$1\" in *KORVDATA*) exit 3;; esac");
  const pid_t vestran = StartVestran(tree, {"-BK", "BULL1", "C:\\RG\\"}, comspec);
  const std::vector<pid_t> pids = AwaitPids(tree, std::chrono::seconds(10));
  ASSERT_EQ(pids.size(), 3u) << "the interpreter did not start for KORVLOGS.ZAR";
  ::kill(vestran, SIGTERM);
  int wstatus = 0;
  ASSERT_EQ(::waitpid(vestran, &wstatus, 0), vestran);
  ASSERT_TRUE(WIFSIGNALED(wstatus));
  EXPECT_EQ(WTERMSIG(wstatus), SIGTERM);

  std::ifstream in(tree.root() + "/stderr", std::ios::binary);
  std::stringstream err;
  err << in.rdbuf();
  const std::string line = "vestran: KORVDATA.ZAR not written: " + tree.work() + "/KORVDATA.ZAR: ";
  const size_t at = err.str().find(line);
  ASSERT_NE(at, std::string::npos) << err.str();
  EXPECT_EQ(err.str().find(line, at + 1), std::string::npos) << "written once: " << err.str();
  EXPECT_NE(err.str().find("exit", at), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("KORVLOGS.ZAR not written"), std::string::npos) << err.str();
}

// On a terminal the program has the terminal while it runs: its process
// group of its own is the foreground, so it can read and set the terminal
// (a background group is stopped by SIGTTOU for `stty tostop`), and the
// run takes the terminal back after it (with tostop set, a run drawing
// from the background would be stopped, and killed by the harness).
TEST(SignalsE2eTest, ComspecProgramHasTheTerminalWhileItRuns) {
  Tree tree;
  WriteStandardBbs(tree);
  tree.Write("tty.sh",
             "#!/bin/sh\n"
             "stty size > ../size\n"
             "read -r stat < /proc/$$/stat\n"
             "set -- $stat\n"
             "echo \"$1 $5 $8\" > ../groups\n"
             "stty tostop\n");
  ASSERT_EQ(::chmod(tree.Path("tty.sh").c_str(), 0755), 0);
  RunResult run = tree.RunOnTerminal(VESTRAN_BIN, {"-BK", "BULL1", "C:\\RG\\"},
                                     {{"COMSPEC", tree.Path("tty.sh")}});

  EXPECT_EQ(run.status, 0);
  std::ifstream size(tree.root() + "/size");
  std::string rows, columns;
  size >> rows >> columns;
  EXPECT_EQ(rows + " " + columns, "25 80");
  std::ifstream groups(tree.root() + "/groups");
  pid_t pid = 0, group = 0, foreground = 0;
  groups >> pid >> group >> foreground;
  EXPECT_NE(pid, 0);
  EXPECT_EQ(group, pid) << "a process group of its own";
  EXPECT_EQ(foreground, group) << "the terminal's foreground";
  const std::string log = tree.Read("C:\\RG\\LOGS\\Sysop.log");
  EXPECT_NE(log.find("Backup of Main data/logs/msgs completed!"), std::string::npos) << log;
}

// With the terminal handed over, its break key, quit key and hang-up reach
// the program only; a program they end ends the run too, as before.
TEST(SignalsE2eTest, TerminalKeyThatEndsTheProgramEndsTheRun) {
  for (int signal : {SIGINT, SIGQUIT, SIGHUP}) {
    Tree tree;
    WriteStandardBbs(tree);
    tree.Write("key.sh", "#!/bin/sh\nkill -" + std::to_string(signal) + " $$\n");
    ASSERT_EQ(::chmod(tree.Path("key.sh").c_str(), 0755), 0);
    RunResult run = tree.RunOnTerminal(VESTRAN_BIN, {"-BK", "BULL1", "C:\\RG\\"},
                                       {{"COMSPEC", tree.Path("key.sh")}});
    EXPECT_EQ(run.status, 128 + signal) << strsignal(signal);
    EXPECT_EQ(run.dump.size(), 4002u) << strsignal(signal);
    EXPECT_EQ(tree.Read("C:\\RG\\LOGS\\Sysop.log").find("Operation Complete!"), std::string::npos)
        << strsignal(signal);
  }
}

}  // namespace
}  // namespace vestran::e2e
