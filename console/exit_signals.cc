#include "console/exit_signals.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "filesystem/temporary_file.h"
#include "system/posix_process.h"

namespace vestran {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler works with, all set up before it is installed: it may
// only make system calls that are safe in a signal handler, so it neither
// allocates nor looks a name up.
const Screen* guarded_screen = nullptr;
std::string dump_path;  // empty: no dump
// The directory that holds it, open from the start, and the names in it
// of the dump and of the file renamed over it once written.
int dump_dir = -1;
std::string dump_name;
std::string temp_name;
bool unnamed_allowed = false;
// Root's dump gets `dump_mode`; anyone else's the mode of the file it
// replaces.
bool dump_is_roots = false;
mode_t dump_mode = 0;
std::string dump_refusal;  // the line, with its line end, of a dump refused
int terminal_fd = -1;
// The lines of SetLinesForSignalEnd, swapped in with the signals blocked.
std::string lines_at_signal;
struct sigaction previous[std::size(kSignals)];
bool caught[std::size(kSignals)];

constexpr char kTerminalReset[] = "\x1b[0m\x1b[25;1H\r\n";

bool WriteAll(int fd, const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t put = ::write(fd, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// "/proc/self/fd/N", the name through which an unnamed file is linked in,
// formatted by hand.
void FormatProcPath(int fd, char (&path)[32]) {
  static constexpr char kHead[] = "/proc/self/fd/";
  std::memcpy(path, kHead, sizeof kHead - 1);
  char digits[12];
  int n = 0;
  unsigned value = static_cast<unsigned>(fd);
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char* at = path + sizeof kHead - 1;
  while (n > 0) *at++ = digits[--n];
  *at = '\0';
}

// The dump as Screen::Dump makes it, made whole before it takes the dump's
// name as at every other end (filesystem/temporary_file.h, here without its
// allocations): unnamed where the file system allows it, so that a second
// signal or a kill in the middle leaves nothing, else under `temp_path`.
void WriteDump() {
  uint8_t bytes[kScreenImageSize + 2];
  std::memcpy(bytes, guarded_screen->image().data(), kScreenImageSize);
  bytes[kScreenImageSize] = static_cast<uint8_t>(guarded_screen->cursor_column());
  bytes[kScreenImageSize + 1] = static_cast<uint8_t>(guarded_screen->cursor_row());
  if (dump_dir < 0) return;
  int fd = -1;
  if (unnamed_allowed) {
    fd = ::openat(dump_dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return;
  }
  const bool unnamed = fd >= 0;
  // A file of this name can only be left by an earlier process of the same
  // id; it is in the way of the link or of the exclusive create.
  ::unlinkat(dump_dir, temp_name.c_str(), 0);
  if (!unnamed) {
    fd = ::openat(dump_dir, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
    if (fd < 0) return;
  }
  bool written = WriteAll(fd, bytes, sizeof bytes);
  struct stat old;
  if (written && dump_is_roots) {
    ::fchmod(fd, dump_mode);
  } else if (written && ::fstatat(dump_dir, dump_name.c_str(), &old, 0) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  }
  bool named = !unnamed;
  if (written && unnamed) {
    char proc_path[32];
    FormatProcPath(fd, proc_path);
    named = ::linkat(AT_FDCWD, proc_path, dump_dir, temp_name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    written = named;
  }
  if (::close(fd) != 0) written = false;
  if (named &&
      (!written || ::renameat(dump_dir, temp_name.c_str(), dump_dir, dump_name.c_str()) != 0)) {
    ::unlinkat(dump_dir, temp_name.c_str(), 0);
  }
}

void RestoreScreenAndTerminal() {
  if (guarded_screen == nullptr) return;
  if (!dump_path.empty()) WriteDump();
  if (terminal_fd >= 0) {
    ::ioctl(terminal_fd, KIOCSOUND, 0);  // a tone that was sounding (fails off a console)
    WriteAll(terminal_fd, kTerminalReset, sizeof kTerminalReset - 1);
  }
  WriteAll(STDERR_FILENO, dump_refusal.data(), dump_refusal.size());
}

void OnExitSignal(int signal) {
  const int saved_errno = errno;
  EndRunningProgram(signal);
  RestoreScreenAndTerminal();
  WriteAll(STDERR_FILENO, lines_at_signal.data(), lines_at_signal.size());
  const std::string_view ended = LinesOfProcessesEndedAtSignal();
  WriteAll(STDERR_FILENO, ended.data(), ended.size());
  errno = saved_errno;
  // The handler was reset on entry and the signal stays blocked until it
  // returns: then the signal takes its default action and ends the process.
  ::raise(signal);
}

}  // namespace

void RestoreAtAbruptEnd() {
  const int saved_errno = errno;
  RestoreScreenAndTerminal();
  errno = saved_errno;
}

void SetLinesForSignalEnd(const std::vector<std::string>& utf8_lines) {
  std::string text;
  for (const std::string& line : utf8_lines) text += line + "\n";
  // The handler reads the lines: it must never see them half replaced.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (int signal : kSignals) sigaddset(&blocked, signal);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  lines_at_signal.swap(text);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ExitSignalGuard::ExitSignalGuard(const Screen& screen, const ScreenDumpTarget& dump, int fd,
                                 const std::string& temporary_prefix) {
  guarded_screen = &screen;
  terminal_fd = fd;
  dump_path = dump.path;
  dump_refusal = dump.refusal.empty() ? std::string() : dump.refusal + "\n";
  dump_is_roots = dump.as_root;
  if (dump_dir >= 0) ::close(dump_dir);
  dump_dir = -1;
  if (!dump_path.empty()) {
    // Held from now on: the dump goes into this directory, whatever is
    // renamed meanwhile.
    dump_dir = ::open(DirectoryOf(dump_path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const size_t slash = dump_path.rfind('/');
    dump_name = slash == std::string::npos ? dump_path : dump_path.substr(slash + 1);
    temp_name = temporary_prefix + "dump-" + std::to_string(::getpid());
    unnamed_allowed = ::access("/proc/self/fd", X_OK) == 0;
    // Read now: the handler may not change the umask to read it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    dump_mode = 0644 & ~mask;
  }

  struct sigaction action = {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits for the first to finish.
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    // A signal that the program was started with ignored (nohup, a
    // background job) stays ignored.
    caught[i] = ::sigaction(kSignals[i], nullptr, &previous[i]) == 0 &&
                previous[i].sa_handler != SIG_IGN &&
                ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

ExitSignalGuard::~ExitSignalGuard() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (caught[i]) ::sigaction(kSignals[i], &previous[i], nullptr);
  }
  guarded_screen = nullptr;
  if (dump_dir >= 0) ::close(dump_dir);
  dump_dir = -1;
  SetLinesForSignalEnd({});
}

}  // namespace vestran
