#include "console/exit_signals.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "platform/dos_path.h"

namespace vestran {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler works with, all set up before it is installed: it may
// only make system calls that are safe in a signal handler, so it neither
// allocates nor looks a name up.
const Screen* guarded_screen = nullptr;
std::string dump_path;  // empty: no dump
std::string temp_path;  // beside it, renamed over it once written
int terminal_fd = -1;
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

// The dump as Screen::Dump makes it, through a temporary file and a rename
// as at every other end, so that the file is either the old one or whole.
void WriteDump() {
  uint8_t bytes[kScreenImageSize + 2];
  std::memcpy(bytes, guarded_screen->image().data(), kScreenImageSize);
  bytes[kScreenImageSize] = static_cast<uint8_t>(guarded_screen->cursor_column());
  bytes[kScreenImageSize + 1] = static_cast<uint8_t>(guarded_screen->cursor_row());
  int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  bool written = WriteAll(fd, bytes, sizeof bytes);
  if (::close(fd) != 0) written = false;
  if (!written || ::rename(temp_path.c_str(), dump_path.c_str()) != 0) ::unlink(temp_path.c_str());
}

void OnExitSignal(int signal) {
  const int saved_errno = errno;
  if (!dump_path.empty()) WriteDump();
  if (terminal_fd >= 0) {
    ::ioctl(terminal_fd, KIOCSOUND, 0);  // a tone that was sounding (fails off a console)
    WriteAll(terminal_fd, kTerminalReset, sizeof kTerminalReset - 1);
  }
  errno = saved_errno;
  // The handler was reset on entry and the signal stays blocked until it
  // returns: then the signal takes its default action and ends the process.
  ::raise(signal);
}

}  // namespace

ExitSignalGuard::ExitSignalGuard(const Screen& screen, const Environment& env, int fd) {
  guarded_screen = &screen;
  terminal_fd = fd;
  dump_path.clear();
  std::optional<std::string> name = env.Get("VESTRAN_SCREEN_DUMP");
  if (name && !name->empty()) {
    ResolvedPath path = ResolveDosPath(*name, env);
    if (path.error == 0) {
      dump_path = path.host;
      size_t slash = dump_path.rfind('/');
      std::string dir = slash == std::string::npos ? "." : dump_path.substr(0, slash + 1);
      if (slash == std::string::npos) dir += "/";
      temp_path = dir + ".vestran-tmp-dump-" + std::to_string(::getpid());
    }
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
}

}  // namespace vestran
