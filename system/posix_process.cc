#include "system/posix_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>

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

long long MonotonicMs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

void PauseMs(long long ms) {
  const timespec pause = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  ::nanosleep(&pause, nullptr);
}

// Everything from here to NameAtSignal is async-signal-safe: the handler
// of an exit signal runs it.  It allocates nothing (fixed arrays on the stack)
// and reads /proc with open, read, getdents64 and close.

// A process as /proc/PID/stat shows it.
struct Process {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  // When it started, in clock ticks after boot: with the pid it names one
  // process, also once the pid has been given to another.
  unsigned long long start = 0;
  char name[16] = {};  // its command name, at most 15 bytes (the kernel's comm)
};

// Writes `value` in decimal at `at` (at most 10 bytes); returns the end.
char* PutNumber(char* at, unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *at++ = digits[--n];
  return at;
}

// "/proc/PID/stat", formatted by hand.
void FormatStatPath(pid_t pid, char (&path)[32]) {
  static constexpr char kHead[] = "/proc/";
  static constexpr char kTail[] = "/stat";
  std::memcpy(path, kHead, sizeof kHead - 1);
  char* at = PutNumber(path + sizeof kHead - 1, static_cast<unsigned>(pid));
  std::memcpy(at, kTail, sizeof kTail);
}

// Reads the process `pid`; false when there is none, or it has ended and
// only its parent's wait is left (a zombie).
//
// The line is "PID (NAME) STATE PARENT GROUP ..." with the start time as
// its 22nd field.  The name may hold any byte, ")" and blanks too: it ends
// at the last ")".
bool ReadProcess(pid_t pid, Process& process) {
  char path[32];
  FormatStatPath(pid, path);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  ssize_t got;
  do {
    got = ::read(fd, text, sizeof text - 1);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  const char* name = std::strchr(text, '(');
  const char* name_end = std::strrchr(text, ')');
  if (name == nullptr || name_end == nullptr || name_end < name || name_end[1] != ' ') return false;
  const char* at = name_end + 2;
  if (*at == 'Z' || *at == 'X' || *at == '\0') return false;
  ++at;
  // Fields 4 (the parent) to 22 (the start time).
  long long fields[19];
  for (long long& field : fields) {
    while (*at == ' ') ++at;
    const bool negative = *at == '-';
    if (negative) ++at;
    if (*at < '0' || *at > '9') return false;
    unsigned long long value = 0;
    while (*at >= '0' && *at <= '9') value = value * 10 + static_cast<unsigned>(*at++ - '0');
    field = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  }
  process.pid = pid;
  process.parent = static_cast<pid_t>(fields[0]);
  process.group = static_cast<pid_t>(fields[1]);
  process.start = static_cast<unsigned long long>(fields[18]);
  const size_t length = std::min<size_t>(static_cast<size_t>(name_end - name - 1), 15);
  std::memcpy(process.name, name + 1, length);
  process.name[length] = '\0';
  return true;
}

bool Holds(const Process* processes, int count, pid_t pid) {
  for (int i = 0; i < count; ++i) {
    if (processes[i].pid == pid) return true;
  }
  return false;
}

pid_t ParsePid(const char* name) {
  long value = 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9' || value > 100'000'000) return 0;
    value = value * 10 + (*name - '0');
  }
  return static_cast<pid_t>(value);
}

// Fills `found` with the living descendants of this process, at most
// `capacity`; returns how many (none when /proc cannot be read).  A
// process is one when its parent is this process or one found already.
// /proc lists the processes by pid, which the kernel gives out in rising
// order until it wraps around, so a parent nearly always comes before its
// child; the passes over /proc go on until one finds nothing more.
int FindDescendants(Process* found, int capacity) {
  const pid_t self = ::getpid();
  int count = 0;
  for (int pass = 0; pass < 16; ++pass) {
    const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) break;
    const int before = count;
    alignas(dirent64) char entries[4096];
    ssize_t got;
    while ((got = ::getdents64(dir, entries, sizeof entries)) > 0 && count < capacity) {
      for (ssize_t at = 0; at < got && count < capacity;) {
        dirent64 entry_head;
        std::memcpy(&entry_head, entries + at, offsetof(dirent64, d_name));
        const char* entry_name = entries + at + offsetof(dirent64, d_name);
        at += entry_head.d_reclen;
        const pid_t pid = ParsePid(entry_name);
        if (pid <= 0 || pid == self || Holds(found, count, pid)) continue;
        Process process;
        if (!ReadProcess(pid, process)) continue;
        if (process.parent == self || Holds(found, count, process.parent)) found[count++] = process;
      }
    }
    ::close(dir);
    if (count == before) break;
  }
  return count;
}

// Reaps this process's children that have ended; false once it has none.
bool HasChildren() {
  for (;;) {
    const pid_t got = ::waitpid(-1, nullptr, WNOHANG);
    if (got > 0) continue;
    if (got == 0) return true;
    if (errno != EINTR) return false;
  }
}

// A process that a sweep has met, by its pid and start time.
struct Met {
  pid_t pid = 0;
  unsigned long long start = 0;
  bool killed = false;  // sent SIGKILL: not waited for again
};

Met* Find(Met* met, int count, const Process& process) {
  for (int i = 0; i < count; ++i) {
    if (met[i].pid == process.pid && met[i].start == process.start) return &met[i];
  }
  return nullptr;
}

// Whether the process is still there and still the one met.
bool StillThere(const Met& met) {
  Process now;
  return ReadProcess(met.pid, now) && now.start == met.start;
}

void Signal(const Met& met, int signal) {
  if (StillThere(met)) ::kill(met.pid, signal);
}

// Called once for each process that a sweep ends, before its first signal
// (but for those of the program's group at a signal's end).
using NameProcess = void (*)(void* context, const Process& process);

constexpr int kMaxFound = 512;
constexpr int kMaxMet = 1024;

// Ends every descendant of this process, in rounds: each process met for
// the first time is named and gets SIGTERM and SIGCONT (a stopped process
// acts on a signal only once continued); what is still there once
// kEndWaitSeconds have passed gets SIGKILL.  A round ends early when all it
// met are gone; the next begins while this process still has a child.
//
// `group`, when not 0, is the program's process group, sent the exit
// signal already: in the first round its processes are waited for with the
// rest, and killed with them, but neither named nor sent SIGTERM.
//
// A process that is still there after SIGKILL (stuck in the kernel, such
// as on a lost network mount) is waited for a second, never again; more
// processes than can be followed are killed at once.
void EndDescendants(pid_t group, NameProcess name, void* context) {
  Met met[kMaxMet];
  int met_count = 0;
  Process found[kMaxFound];
  while (HasChildren()) {
    const long long deadline = MonotonicMs() + kEndWaitSeconds * 1000LL;
    bool met_new = false;
    bool waiting = false;
    int count = 0;
    for (long long pause = 10;; pause = std::min(2 * pause, 50LL)) {
      waiting = group > 0 && !GroupGone(group);
      count = FindDescendants(found, kMaxFound);
      for (int i = 0; i < count; ++i) {
        const Process& process = found[i];
        if (group > 0 && process.group == group) continue;
        Met* known = Find(met, met_count, process);
        if (known == nullptr) {
          name(context, process);
          const Met first = {process.pid, process.start, false};
          if (met_count == kMaxMet) {
            Signal(first, SIGKILL);
            continue;
          }
          known = &(met[met_count++] = first);
          met_new = true;
          Signal(*known, SIGTERM);
          Signal(*known, SIGCONT);
        }
        if (!known->killed) waiting = true;
      }
      const long long left = deadline - MonotonicMs();
      if (!waiting || left <= 0) break;
      PauseMs(std::min(pause, left));
    }
    if (!waiting) {
      // Only what was killed already is left, if anything: nothing more
      // can be done for it.
      if (!met_new) return;
      group = 0;
      continue;
    }

    if (group > 0) ::kill(-group, SIGKILL);
    for (int i = 0; i < count; ++i) {
      const Process& process = found[i];
      Met* known = Find(met, met_count, process);
      if (known == nullptr && met_count < kMaxMet) {
        // One of the program's group: killed with it, and like the rest
        // never waited for again.
        known = &(met[met_count++] = {process.pid, process.start, false});
      }
      if (known == nullptr || known->killed) continue;
      Signal(*known, SIGKILL);
      known->killed = true;
    }
    // SIGKILL cannot be caught; the wait only covers the kernel's work.
    const long long until = MonotonicMs() + 1000;
    for (;;) {
      bool there = group > 0 && !GroupGone(group);
      HasChildren();
      for (int i = 0; i < met_count && !there; ++i) there = met[i].killed && StillThere(met[i]);
      if (!there || MonotonicMs() >= until) break;
      PauseMs(10);
    }
    group = 0;
  }
}

// The line that names a process left behind (no line end): "vestran:
// ended a process the COMSPEC program left behind: pid 4242 (dosbox)",
// control bytes of the name written as "\xNN".  Returns its length.
constexpr char kLeftBehindHead[] = "vestran: ended a process the COMSPEC program left behind: pid ";
constexpr size_t kLineCapacity = sizeof kLeftBehindHead + 10 + 2 + 15 * 4 + 1;

size_t FormatLeftBehindLine(const Process& process, char (&line)[kLineCapacity]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::memcpy(line, kLeftBehindHead, sizeof kLeftBehindHead - 1);
  size_t length =
      PutNumber(line + sizeof kLeftBehindHead - 1, static_cast<unsigned>(process.pid)) - line;
  line[length++] = ' ';
  line[length++] = '(';
  for (const char* c = process.name; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte == 0x7F) {
      line[length++] = '\\';
      line[length++] = 'x';
      line[length++] = kHex[byte >> 4];
      line[length++] = kHex[byte & 0xF];
    } else {
      line[length++] = *c;
    }
  }
  line[length++] = ')';
  return length;
}

// The processes whose lines Run has handed to its `note`, so that a
// signal's end, which writes the run's notes, does not name them again.
// Written only while the exit signals are blocked.
Met noted[kMaxMet];
int noted_count = 0;

bool Noted(const Process& process) { return Find(noted, noted_count, process) != nullptr; }

// The lines of LinesOfProcessesEndedAtSignal, with room kept at the end for
// the line that says how many more there were.
constexpr char kMoreHead[] = "vestran: ended ";
constexpr char kMoreTail[] = " more processes the COMSPEC program left behind\n";
constexpr size_t kLinesAtSignalRoom = 16 * 1024;
char lines_at_signal[kLinesAtSignalRoom + sizeof kMoreHead + 10 + sizeof kMoreTail];
size_t lines_at_signal_size = 0;
unsigned lines_not_kept = 0;

void NameAtSignal(void*, const Process& process) {
  if (Noted(process)) return;
  char line[kLineCapacity];
  const size_t length = FormatLeftBehindLine(process, line);
  if (lines_at_signal_size + length + 1 > kLinesAtSignalRoom) {
    ++lines_not_kept;
    return;
  }
  std::memcpy(lines_at_signal + lines_at_signal_size, line, length);
  lines_at_signal_size += length;
  lines_at_signal[lines_at_signal_size++] = '\n';
}

// What Run's sweep hands its lines to.
struct Noting {
  const NoteLine* note = nullptr;
  // What the note threw: the sweep goes on without it, then it is thrown.
  std::exception_ptr failure;
};

void NameInRun(void* context, const Process& process) {
  auto& noting = *static_cast<Noting*>(context);
  char line[kLineCapacity];
  const size_t length = FormatLeftBehindLine(process, line);
  // The note and the record of it change together, for a signal's end
  // that comes in between.
  const sigset_t held = SignalsHeldDuringChanges();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  if (!noting.failure) {
    try {
      (*noting.note)(std::string(line, length));
      if (noted_count < kMaxMet) noted[noted_count++] = {process.pid, process.start, false};
    } catch (...) {
      noting.failure = std::current_exception();
    }
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void EndRunningProgram(int signal) {
  const int saved_errno = errno;
  const pid_t group = running_group;
  if (group > 0) {
    ::kill(-group, signal);
    // A stopped process acts on the signal only once it is continued.
    ::kill(-group, SIGCONT);
  }
  EndDescendants(group, NameAtSignal, nullptr);
  if (terminal_lent) GiveTerminalTo(::getpgrp());
  running_group = 0;
  terminal_lent = 0;
  errno = saved_errno;
}

std::string_view LinesOfProcessesEndedAtSignal() {
  size_t size = lines_at_signal_size;
  if (lines_not_kept > 0) {
    std::memcpy(lines_at_signal + size, kMoreHead, sizeof kMoreHead - 1);
    size += sizeof kMoreHead - 1;
    size = PutNumber(lines_at_signal + size, lines_not_kept) - lines_at_signal;
    std::memcpy(lines_at_signal + size, kMoreTail, sizeof kMoreTail - 1);
    size += sizeof kMoreTail - 1;
  }
  return {lines_at_signal, size};
}

ProcessResult PosixProcessRunner::Run(const std::string& program, const std::string& argument,
                                      const NoteLine& note) {
  // What the program leaves running when it ends becomes this process's
  // child rather than init's: it can then be found and ended.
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
  noted_count = 0;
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
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);

  // Whatever the program left running, in its group or out of it.  An exit
  // signal may come meanwhile: its handler ends what is left.
  Noting noting;
  noting.note = &note;
  EndDescendants(0, NameInRun, &noting);
  if (noting.failure) std::rethrow_exception(noting.failure);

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
