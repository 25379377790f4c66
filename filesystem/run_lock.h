// One run at a time.
//
// A run of either program holds an exclusive advisory lock (flock) for its
// whole length on the things it must not share: its working directory and
// the BBS's Renegade.dat.  The kernel drops the lock when the process ends,
// however it ends, so a lock is never stale and there is no lock file to
// clean up.  The descriptors are opened close-on-exec: a command
// interpreter started by the run does not inherit them, and so cannot keep
// the BBS locked after the run has died.  DOS programs take no notice of
// these locks and keep working beside them.
#ifndef VESTRAN_FILESYSTEM_RUN_LOCK_H_
#define VESTRAN_FILESYSTEM_RUN_LOCK_H_

#include <optional>
#include <string>
#include <vector>

#include "filesystem/posix_file_system.h"

namespace vestran {

struct LockAttempt {
  enum Outcome {
    kLocked,       // held by this process until it ends
    kHeld,         // another process holds it
    kUnavailable,  // could not be taken for another reason (no locks on this file system)
  };
  Outcome outcome = kLocked;
  // What the lock is on, as a Linux path.
  std::string path;
  // kHeld: who holds it, such as "pid 4242, vestran", when the system tells;
  // empty otherwise.
  std::string holder;
  // kUnavailable: the system's error number.
  int error = 0;
};

class RunLocks {
 public:
  virtual ~RunLocks() = default;

  // Takes the exclusive lock on the file or directory that the DOS name
  // `dos_name` of the run's FileSystem names ("" for the working
  // directory) for the rest of the process, without waiting.
  virtual LockAttempt Lock(const std::string& dos_name) = 0;

  // Who else holds the lock on `path` now, in the words of
  // LockAttempt::holder ("pid 4242, vestran"); empty when no other process
  // holds one or the system does not tell.  Takes no lock, not even for a
  // moment.  This one knows of none.
  virtual std::string Holder(const std::string& /*path*/) { return {}; }
};

// The file or directory to lock is walked and opened by `fs`, as every
// other file of the run is (posix_file_system.h): the lock is on the
// working directory and the Renegade.dat that the run works in, whatever
// is renamed meanwhile.  LockAttempt::path is `fs`'s LinuxPath.
class PosixRunLocks : public RunLocks {
 public:
  explicit PosixRunLocks(PosixFileSystem& fs) : fs_(fs) {}
  ~PosixRunLocks() override;
  PosixRunLocks(const PosixRunLocks&) = delete;
  PosixRunLocks& operator=(const PosixRunLocks&) = delete;

  LockAttempt Lock(const std::string& dos_name) override;
  // From /proc/locks, by the device and inode of `path`.
  std::string Holder(const std::string& path) override;

 private:
  PosixFileSystem& fs_;
  std::vector<int> fds_;
};

// Takes the lock on `dos_name` (`what` names it for the sysop, such as "the
// working directory").  When another process holds it, throws Refusal with
// exit status 75 and the line that says who holds it; when it cannot be
// taken at all, adds to `notes` the line that says so and goes on without
// it.  A path too long for the kernel (LongPathCause) is never tried:
// Refusal with exit status 78, for a run must not go on without the lock
// for want of a shorter name.  `program` starts the lines.
// `fs` measures the name's Linux path.
void LockForRun(RunLocks& locks, FileSystem& fs, const std::string& program,
                const std::string& what, const std::string& dos_name,
                std::vector<std::string>& notes);

// Throws that Refusal (78, "PROGRAM: cannot lock WHAT: PATH: CAUSE") when
// `path` is too long for the kernel: for start-up to check a name before
// it knows whether the name can be found at all.
void RefuseLongLockPath(const std::string& program, const std::string& what,
                        const std::string& path);

// Why the kernel takes no Linux path `path`: it has PATH_MAX bytes or more
// (the limit counts the closing NUL), "a path of 5012 bytes, longer than the
// 4095 bytes Linux takes (PATH_MAX)"; nothing for a path it takes.
std::optional<std::string> LongPathCause(const std::string& path);

// Who holds a flock on the file of device `dev` and inode `ino` according to
// the text of /proc/locks (`locks`), leaving out the process `self`: "pid N"
// followed by ", NAME" when `name_of_pid` gives one; empty when no such
// lock is listed.
std::string FlockHolder(const std::string& locks, unsigned long dev_major, unsigned long dev_minor,
                        unsigned long ino, long self, std::string (*name_of_pid)(long pid));

}  // namespace vestran

#endif  // VESTRAN_FILESYSTEM_RUN_LOCK_H_
