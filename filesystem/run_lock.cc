#include "filesystem/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "system/error.h"

namespace vestran {
namespace {

// The command name of a process (/proc/PID/comm), with anything that is not
// printable ASCII shown as '?': the name is the other program's to choose,
// and it ends up on a terminal.
std::string ProcessName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(comm, name)) return {};
  for (char& c : name) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return name;
}

std::string ReadProcLocks() {
  std::ifstream in("/proc/locks");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

PosixRunLocks::~PosixRunLocks() {
  for (int fd : fds_) ::close(fd);
}

LockAttempt PosixRunLocks::Lock(const std::string& dos_name) {
  LockAttempt attempt;
  attempt.path = fs_.LinuxPath(dos_name);
  // Only a directory or a regular file: opening a FIFO or a device that
  // someone put in the tree could block or act on the device.  The type is
  // looked at before the open, so that a device is never opened, and again
  // on the open file, for one swapped in meanwhile (O_NONBLOCK keeps a FIFO
  // from holding the run, O_NOFOLLOW a link from leading elsewhere).
  const TrustedPlace place = fs_.Walk(dos_name);
  struct stat st = place.st;
  int fd = -1;
  if (place.refused()) {
    errno = EACCES;
  } else if (place.error != 0) {
    errno = place.error;
  } else if (!place.exists) {
    errno = ENOENT;
  } else if (!(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
    errno = EINVAL;
  } else {
    fd = ::openat(place.dir.get(), place.name.c_str(),
                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  }
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))) {
    ::close(fd);
    fd = -1;
    errno = EINVAL;
  }
  if (fd < 0) {
    attempt.outcome = LockAttempt::kUnavailable;
    attempt.error = errno;
    return attempt;
  }
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    fds_.push_back(fd);
    return attempt;
  }
  const int err = errno;
  ::close(fd);
  if (err == EWOULDBLOCK) {
    attempt.outcome = LockAttempt::kHeld;
    attempt.holder = FlockHolder(ReadProcLocks(), major(st.st_dev), minor(st.st_dev), st.st_ino,
                                 static_cast<long>(::getpid()), ProcessName);
  } else {
    attempt.outcome = LockAttempt::kUnavailable;
    attempt.error = err;
  }
  return attempt;
}

std::string PosixRunLocks::Holder(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return FlockHolder(ReadProcLocks(), major(st.st_dev), minor(st.st_dev), st.st_ino,
                     static_cast<long>(::getpid()), ProcessName);
}

std::optional<std::string> LongPathCause(const std::string& path) {
  if (path.size() < PATH_MAX) return std::nullopt;
  return "a path of " + std::to_string(path.size()) + " bytes, longer than the " +
         std::to_string(PATH_MAX - 1) + " bytes Linux takes (PATH_MAX)";
}

void RefuseLongLockPath(const std::string& program, const std::string& what,
                        const std::string& path) {
  if (std::optional<std::string> cause = LongPathCause(path)) {
    throw Refusal(kExitConfig, DiagnosticLine(program, "cannot lock " + what, path,
                                              *cause + "; give it a shorter path"));
  }
}

void LockForRun(RunLocks& locks, FileSystem& fs, const std::string& program,
                const std::string& what, const std::string& dos_name,
                std::vector<std::string>& notes) {
  // Measured as spelled: the walk from held directories would take a name
  // of any length, but the sysop's tools and the lines would not.
  RefuseLongLockPath(program, what, fs.SpelledLinuxPath(dos_name));
  const LockAttempt attempt = locks.Lock(dos_name);
  switch (attempt.outcome) {
    case LockAttempt::kLocked:
      break;
    case LockAttempt::kHeld:
      throw Refusal(kExitTryLater,
                    DiagnosticLine(program, "cannot lock " + what, attempt.path,
                                   "another run holds it" +
                                       (attempt.holder.empty() ? "" : " (" + attempt.holder + ")") +
                                       "; try again when it has finished"));
    case LockAttempt::kUnavailable:
      notes.push_back(
          DiagnosticLine(program, "cannot lock " + what, attempt.path,
                         std::string(std::strerror(attempt.error)) + "; ran without the lock"));
      break;
  }
}

std::string FlockHolder(const std::string& locks, unsigned long dev_major, unsigned long dev_minor,
                        unsigned long ino, long self, std::string (*name_of_pid)(long pid)) {
  // Lines such as "3: FLOCK  ADVISORY  WRITE 4242 fd:01:1311 0 EOF": the
  // device's numbers in hexadecimal, the inode in decimal.  Processes that
  // wait for a lock are listed on lines with "->" after the number.
  std::istringstream lines(locks);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, id;
    long pid = 0;
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> id)) continue;
    unsigned long major_number = 0, minor_number = 0, inode = 0;
    char colon1 = 0, colon2 = 0;
    std::istringstream parts(id);
    parts >> std::hex >> major_number >> colon1 >> minor_number >> colon2 >> std::dec >> inode;
    if (!parts || colon1 != ':' || colon2 != ':') continue;
    if (major_number != dev_major || minor_number != dev_minor || inode != ino) continue;
    if (pid <= 0 || pid == self) continue;
    std::string holder = "pid " + std::to_string(pid);
    std::string name = name_of_pid != nullptr ? name_of_pid(pid) : std::string();
    if (!name.empty()) holder += ", " + name;
    return holder;
  }
  return {};
}

}  // namespace vestran
