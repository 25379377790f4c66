#include "platform/posix_process.h"

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

extern char** environ;

namespace vestran {
namespace {

// What EndRunningProgram reads from a signal handler.  Both are written
// only while the exit signals are blocked, so a handler sees either no
// program or a started one whose group exists.
volatile sig_atomic_t running_group = 0;  // the program's process group, 0: none
volatile sig_atomic_t terminal_lent = 0;  // whether it has the terminal

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The exit signals, and SIGTTOU: a process of a background group that sets
// the terminal's foreground gets SIGTTOU unless it blocks or ignores it.
sigset_t SignalsHeldDuringChanges() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kExitSignals) sigaddset(&set, signal);
  sigaddset(&set, SIGTTOU);
  return set;
}

// Makes `group` the terminal's foreground.  Async-signal-safe.
void GiveTerminalTo(pid_t group) {
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &previous);
  ::tcsetpgrp(STDIN_FILENO, group);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Whether this process may hand the terminal on standard input to a child:
// only when it is itself that terminal's foreground, never from the
// background or when standard input is something else.
bool OwnsTerminal() {
  return ::isatty(STDIN_FILENO) == 1 && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// Reaps the group's processes that are this process's children and have
// ended; true once no process of the group is left.  Async-signal-safe.
bool GroupGone(pid_t group) {
  while (::waitpid(-group, nullptr, WNOHANG) > 0) {
  }
  return ::kill(-group, 0) != 0 && errno == ESRCH;
}

void PauseBriefly() {
  const timespec pause = {0, 10'000'000};  // 10 ms
  ::nanosleep(&pause, nullptr);
}

// Waits up to `ms` milliseconds for the group to be gone.
bool AwaitGroupGone(pid_t group, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (GroupGone(group)) return true;
    PauseBriefly();
  }
  return GroupGone(group);
}

}  // namespace

void EndRunningProgram(int signal) {
  const pid_t group = running_group;
  if (group <= 0) return;
  const int saved_errno = errno;
  ::kill(-group, signal);
  // A stopped process acts on the signal only once it is continued.
  ::kill(-group, SIGCONT);
  if (!AwaitGroupGone(group, kEndWaitSeconds * 1000)) {
    ::kill(-group, SIGKILL);
    // SIGKILL cannot be caught; the wait only covers the kernel's work (a
    // process stuck in the kernel is not waited for longer than this).
    AwaitGroupGone(group, 1000);
  }
  if (terminal_lent) GiveTerminalTo(::getpgrp());
  running_group = 0;
  terminal_lent = 0;
  errno = saved_errno;
}

ProcessResult PosixProcessRunner::Run(const std::string& program, const std::string& argument) {
  // What the program leaves running when it ends becomes this process's
  // child rather than init's: the group can then be reaped to its end.
  static const bool subreaper [[maybe_unused]] = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;

  posix_spawnattr_t attributes;
  if (int err = posix_spawnattr_init(&attributes); err != 0) return ProcessResult::NotStarted(err);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);  // a new group, numbered as the child
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t actions;
  if (int err = posix_spawn_file_actions_init(&actions); err != 0) {
    posix_spawnattr_destroy(&attributes);
    return ProcessResult::NotStarted(err);
  }

  // From here until the group is recorded, an exit signal waits: its
  // handler must find either no program or one it can end.
  const sigset_t held = SignalsHeldDuringChanges();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  const bool lend_terminal = OwnsTerminal();
  // The child takes the terminal before it starts the program, so that the
  // program never reads it from the background (and stops for SIGTTIN);
  // the parent does the same below, whichever comes first.
  if (lend_terminal) posix_spawn_file_actions_addtcsetpgrp_np(&actions, STDIN_FILENO);

  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    // Also what the program's exec met (a missing file, no permission, a
    // script's missing interpreter): posix_spawnp reports it here.
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ProcessResult::NotStarted(failed);
  }
  // The child did the same before it started the program (this fails once
  // it has); done here too, the group exists whatever the order.
  ::setpgid(pid, pid);
  if (lend_terminal) ::tcsetpgrp(STDIN_FILENO, pid);
  running_group = pid;
  terminal_lent = lend_terminal;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);

  int status = 0;
  int wait_error = 0;
  for (;;) {
    if (::waitpid(pid, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      wait_error = errno;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    // Stopped: this process stops too, so that whoever started it sees
    // the run stopped and gets the terminal back.  Continued, it hands the
    // terminal on again if it is in the foreground, and continues the
    // program.
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
    if (terminal_lent) GiveTerminalTo(::getpgrp());
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::raise(SIGSTOP);
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
    terminal_lent = OwnsTerminal();
    if (terminal_lent) GiveTerminalTo(pid);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::kill(-pid, SIGCONT);
  }

  ::sigprocmask(SIG_BLOCK, &held, nullptr);
  const bool had_terminal = terminal_lent;
  if (had_terminal) GiveTerminalTo(::getpgrp());
  running_group = 0;
  terminal_lent = 0;
  // What the program left behind and has ended since.
  while (::waitpid(-pid, nullptr, WNOHANG) > 0) {
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);

  if (wait_error != 0) return {ProcessResult::Outcome::kNotWaited, wait_error};
  if (WIFEXITED(status)) return ProcessResult::Exited(WEXITSTATUS(status));
  const int signal = WTERMSIG(status);
  if (had_terminal && (signal == SIGINT || signal == SIGQUIT || signal == SIGHUP)) {
    // A key of the terminal (or its hang-up) that only the program heard.
    ::raise(signal);
  }
  return ProcessResult::Killed(signal);
}

}  // namespace vestran
