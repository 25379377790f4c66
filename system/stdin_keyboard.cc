#include "system/stdin_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vestran {
namespace {

// The signal handler only writes the signal's number into this pipe; the
// wait for a key watches it beside standard input, so no signal is lost
// between a check and the wait.
int signal_pipe[2] = {-1, -1};

void HandleSignal(int signal) {
  int saved_errno = errno;
  unsigned char byte = static_cast<unsigned char>(signal);
  if (::write(signal_pipe[1], &byte, 1) != 1) {
    // The pipe is full of earlier signals: that is enough to go on.
  }
  errno = saved_errno;
}

// Moves a descriptor of the signal pipe above the standard ones.  Started
// with standard input closed, the pipe would otherwise get descriptor 0 and
// the wait for a key would watch the pipe twice and never see the input's
// end.
int AboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  // The copy shares the original's O_NONBLOCK.
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

void InstallSignalHandlers() {
  if (signal_pipe[0] >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  fds[0] = AboveStandardDescriptors(fds[0]);
  fds[1] = AboveStandardDescriptors(fds[1]);
  if (fds[0] < 0 || fds[1] < 0) {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
    return;
  }
  signal_pipe[0] = fds[0];
  signal_pipe[1] = fds[1];
  struct sigaction action = {};
  action.sa_handler = HandleSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // interrupt the wait
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

StdinKeyboard::StdinKeyboard() {
  InstallSignalHandlers();
  if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_iflag &= static_cast<tcflag_t>(
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed ahead.
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    raw_ = true;
  }
}

StdinKeyboard::~StdinKeyboard() { Release(); }

void StdinKeyboard::Release() {
  if (!raw_) return;
  raw_ = false;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

Key StdinKeyboard::ReadKey() { return decoder_.Decode(bytes_); }

int StdinKeyboard::Bytes::Next(int wait_ms) {
  for (;;) {
    if (next_ < size_) return buffer_[next_++];
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
    int ready = ::poll(fds, signal_pipe[0] >= 0 ? 2 : 1, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kEnd;
    }
    if (ready == 0) return kTimeout;
    if (fds[1].revents & POLLIN) {
      unsigned char signal = 0;
      if (::read(signal_pipe[0], &signal, 1) == 1) {
        if (signal == SIGINT) return kBreak;
        throw TerminatedBySignal(signal);
      }
      continue;
    }
    ssize_t got = ::read(STDIN_FILENO, buffer_.data(), buffer_.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A read error ends the input like its end does.
    if (got <= 0) return kEnd;
    size_ = static_cast<size_t>(got);
    next_ = 0;
  }
}

}  // namespace vestran
